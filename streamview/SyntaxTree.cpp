/*
 * Turns a SyntaxRecord into a three-column model for a tree view, and finds the item for a record
 * row. fillSyntaxTree walks the rows in order and keeps the last structure marker as the parent
 * for the '_' rows that follow it. syntaxTreeIndex searches the whole tree recursively for the row
 * index stored under RecordRowRole.
 */
#include "streamview/SyntaxTree.h"

#include "common/SyntaxRecord.h"

void fillSyntaxTree(QStandardItemModel& model, const SyntaxRecord& record)
{
    model.clear();
    model.setHorizontalHeaderLabels(
        { QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Bits") });
    QStandardItem* structure = nullptr;
    for (size_t i = 0; i < record.size(); i++) {
        const SyntaxBits& bits = record.bits(i);
        QString name = QString::fromStdString(record.name(i));
        // A marker has no coding and no value, so its Value cell stays empty.
        const bool marker = bits.coding == SyntaxCoding::None && record.value(i) == SyntaxRecord::kNoValue;
        const bool member = name.startsWith(QLatin1Char('_'));
        if (member)
            name.remove(0, 1);
        QList<QStandardItem*> items;
        items << new QStandardItem(name);
        QString value;
        if (!marker)
            value = bits.coding == SyntaxCoding::SignedExpGolomb ? QString::number(int32_t(record.value(i)))
                                                                 : QString::number(record.value(i));
        items << new QStandardItem(value);
        items << new QStandardItem(
            bits.length == 0 ? QString() : QStringLiteral("%1+%2").arg(bits.offset).arg(bits.length));
        for (QStandardItem* item : items) {
            item->setEditable(false);
            item->setData(int(i), RecordRowRole);
        }
        // Any other row, including a '_' row with no open marker, goes to top level and closes the
        // current structure, so later '_' rows also stay at top level.
        if (marker && !member) {
            model.appendRow(items);
            structure = items.first();
        } else if (member && structure) {
            structure->appendRow(items);
        } else {
            model.appendRow(items);
            structure = nullptr;
        }
    }
}

QModelIndex syntaxTreeIndex(const QStandardItemModel& model, int recordRow)
{
    const QModelIndexList found
        = model.match(model.index(0, 0), RecordRowRole, recordRow, 1, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? QModelIndex() : found.first();
}
