/*
 * Tests a name/value table that keeps a pool of row items and the record fill built on it. addRows
 * and reserveRows grow the pool without showing rows, setNameText and setValueText write into pool
 * rows, and commitRows shows them, keeping the same items across commits. fillRecordTable takes a
 * SyntaxRecord down that path; the tests cover pool growth, blank rows left by a shorter record,
 * signed display of 32-bit values, marker rows, column widths and the size hint.
 */
#include "tables/TableWidget.h"
#include "common/SyntaxRecord.h"
#include "tables/RecordFill.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableWidgetItem>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Element i gets the name formatName(prefix, i) and the value i; numberedRecord(45, "first[%d]")
// gives first[0] to first[44] with values 0 to 44, as the fill test reads back.
SyntaxRecord numberedRecord(int rows, const char* prefix)
{
    SyntaxRecord record;
    for (int i = 0; i < rows; ++i)
        record.append(formatName(prefix, i), static_cast<uint32_t>(i));
    return record;
}

QString cellText(const TableWidget& table, int row, int column)
{
    const QTableWidgetItem* cell = table.item(row, column);
    // The placeholder tells a missing item apart from an empty one, so a test expecting "" also
    // proves that the item exists.
    return cell ? cell->text() : QStringLiteral("<no item>");
}

} // namespace

TEST(TableWidget, StartsAsReadOnlyNameValueTableWithoutRows)
{
    TableWidget table;
    EXPECT_EQ(table.columnCount(), 2);
    EXPECT_EQ(table.horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(table.horizontalHeaderItem(1)->text(), "Value");
    EXPECT_EQ(table.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(table.verticalHeader()->isHidden());
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(table.sizeAdjustPolicy(), QAbstractScrollArea::AdjustToContents);
    EXPECT_EQ(table.rowCount(), 0);
}

TEST(TableWidget, PoolGrowsOnlyWhenCommittedRowsAreShown)
{
    TableWidget table;
    // The pool grows to 30, but no row is shown until a commit.
    table.addRows(30);
    EXPECT_EQ(table.poolSize(), 30);
    EXPECT_EQ(table.rowCount(), 0);

    // reserveRows only grows the pool: 10 below 30 leaves it at 30, 40 raises it to 40, and the
    // commit then shows all 40.
    table.reserveRows(10);
    EXPECT_EQ(table.poolSize(), 30);
    table.reserveRows(40);
    EXPECT_EQ(table.poolSize(), 40);
    EXPECT_EQ(table.rowCount(), 0);

    table.commitRows();
    EXPECT_EQ(table.rowCount(), 40);
}

TEST(TableWidget, CommitPlacesEachPairOnceAndLimitsHeightToRows)
{
    TableWidget table;
    table.reserveRows(3);
    for (int i = 0; i < 3; ++i) {
        table.setNameText(i, QStringLiteral("row%1").arg(i));
        table.setValueText(i, QString::number(i * 10));
    }
    table.commitRows();
    QTableWidgetItem* firstName = table.item(0, 0);
    QTableWidgetItem* lastValue = table.item(2, 1);
    ASSERT_NE(firstName, nullptr);
    EXPECT_EQ(firstName->text(), "row0");
    EXPECT_EQ(lastValue->text(), "20");

    // The height cap is the header height plus every row's height, so the table is never taller
    // than its rows.
    int expectedHeight = table.horizontalHeader()->height();
    for (int i = 0; i < 3; ++i)
        expectedHeight += table.rowHeight(i);
    EXPECT_EQ(table.maximumHeight(), expectedHeight);

    // Reserving 2 of 3 committed rows keeps the same items and keeps row 2, but blanks its value
    // instead of removing the row.
    table.reserveRows(2);
    table.setNameText(0, QStringLiteral("again"));
    table.commitRows();
    EXPECT_EQ(table.item(0, 0), firstName);
    EXPECT_EQ(table.item(2, 1), lastValue);
    EXPECT_EQ(firstName->text(), "again");
    EXPECT_EQ(lastValue->text(), "");
}

TEST(TableWidget, RowsOutsideThePoolAreIgnored)
{
    TableWidget table;
    table.reserveRows(2);
    table.setNameText(0, QStringLiteral("kept"));
    // -1, 2 (one past a pool of 2) and 1000 all fall outside the pool; these writes are dropped,
    // and the pool and rowCount stay at 2.
    for (int row : { -1, 2, 1000 }) {
        table.setNameText(row, QStringLiteral("stray"));
        table.setValueText(row, QStringLiteral("stray"));
    }
    table.commitRows();
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(cellText(table, 0, 0), "kept");
    EXPECT_EQ(cellText(table, 1, 0), "");
    EXPECT_EQ(cellText(table, 1, 1), "");
}

TEST(RecordFill, LongRecordGrowsPoolAndShorterOneLeavesBlankRows)
{
    TableWidget table;
    table.addRows(30);

    // 45 rows exceed the 30 already pooled, so the fill grows the pool to exactly 45.
    fillRecordTable(table, numberedRecord(45, "first[%d]"));
    ASSERT_EQ(table.rowCount(), 45);
    EXPECT_EQ(table.poolSize(), 45);
    EXPECT_EQ(cellText(table, 44, 0), "first[44]");
    EXPECT_EQ(cellText(table, 44, 1), "44");

    // A 12-row record leaves rowCount at 45 and blanks both columns of rows 12 to 44.
    fillRecordTable(table, numberedRecord(12, "second[%d]"));
    ASSERT_EQ(table.rowCount(), 45);
    EXPECT_EQ(cellText(table, 0, 0), "second[0]");
    EXPECT_EQ(cellText(table, 11, 0), "second[11]");
    EXPECT_EQ(cellText(table, 11, 1), "11");
    for (int row = 12; row < 45; ++row) {
        EXPECT_EQ(cellText(table, row, 0), "") << "row " << row;
        EXPECT_EQ(cellText(table, row, 1), "") << "row " << row;
    }
}

TEST(RecordFill, ValuesShowAsSignedDecimalAndMarkersAsEmpty)
{
    // Raw value and expected text: each is shown as a signed 32-bit decimal, for example
    // 0x80000000 as -2147483648 and static_cast<uint32_t>(-26) as -26, except 0xFFFFFFFF, which is
    // shown empty.
    const struct {
        uint32_t value;
        const char* shown;
    } cases[] = {
        { 0xFFFFFFFFu, "" },
        { 0u, "0" },
        { 1u, "1" },
        { static_cast<uint32_t>(-2), "-2" },
        { static_cast<uint32_t>(-26), "-26" },
        { 0x7FFFFFFFu, "2147483647" },
        { 0x80000000u, "-2147483648" },
    };
    SyntaxRecord record;
    for (const auto& c : cases)
        record.append("element", c.value);
    // A marker row has a name and an empty value cell.
    record.appendMarker("structure()");

    TableWidget table;
    fillRecordTable(table, record);
    ASSERT_EQ(table.rowCount(), static_cast<int>(record.size()));
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row)
        EXPECT_EQ(cellText(table, row, 1), cases[row].shown) << "row " << row;
    const int markerRow = static_cast<int>(std::size(cases));
    EXPECT_EQ(cellText(table, markerRow, 0), "structure()");
    EXPECT_EQ(cellText(table, markerRow, 1), "");
}

TEST(RecordFill, NameColumnFitsLongestNameAndValueColumnTakesTheRest)
{
    const QString longName = QStringLiteral("sps_max_dec_pic_buffering_minus1[0]");
    SyntaxRecord longRecord;
    longRecord.append("short", 1);
    longRecord.append(longName.toStdString(), 4);
    SyntaxRecord shortRecord;
    shortRecord.append("short", 1);

    TableWidget table;
    // Showing the table at a fixed size gives it a real viewport width to lay the columns out
    // against.
    table.resize(600, 300);
    table.show();
    fillRecordTable(table, longRecord);
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    EXPECT_EQ(table.horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    // The name column fits its contents, at least the advance of the longest name, and the
    // stretched value column takes the rest, so together they fill the viewport; with only "short"
    // the name column shrinks.
    const int longWidth = table.columnWidth(0);
    EXPECT_GE(longWidth, table.fontMetrics().horizontalAdvance(longName));
    EXPECT_EQ(longWidth + table.columnWidth(1), table.viewport()->width());

    fillRecordTable(table, shortRecord);
    EXPECT_LT(table.columnWidth(0), longWidth);
    EXPECT_EQ(table.columnWidth(0) + table.columnWidth(1), table.viewport()->width());
}

TEST(RecordFill, EmptyRecordBlanksEveryShownRow)
{
    TableWidget table;
    fillRecordTable(table, numberedRecord(5, "x[%d]"));
    // An empty record keeps the 5 shown rows and blanks their names.
    fillRecordTable(table, SyntaxRecord());
    ASSERT_EQ(table.rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(cellText(table, row, 0), "");
}

TEST(TableWidget, SizeHintFollowsTextsNotTheStretchedWidth)
{
    SyntaxRecord record;
    record.append("log2_max_pic_order_cnt_lsb_minus4", 4);

    TableWidget table;
    fillRecordTable(table, record);
    table.resize(300, 200);
    table.show();
    // processEvents lets the resize and layout land before the hint is read.
    QApplication::processEvents();
    const QSize narrowHint = table.sizeHint();

    // Widening to 900 leaves the hint unchanged, so the stretched width does not feed back into
    // it; only a longer name widens it.
    table.resize(900, 200);
    QApplication::processEvents();
    EXPECT_EQ(table.sizeHint(), narrowHint);
    EXPECT_LT(narrowHint.width(), 900);

    record.append("a_much_longer_element_name_than_any_before[12]", 1);
    fillRecordTable(table, record);
    EXPECT_GT(table.sizeHint().width(), narrowHint.width());
}
