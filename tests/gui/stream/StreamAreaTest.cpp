// The Stream area headless: the unit table against `zentrave-cli nals`, the
// type filter, the syntax tree and hex view selecting each other's bits, and
// clicks that bring a picture to the window.

#include <QComboBox>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <qwt_plot.h>

#include <functional>
#include <sstream>

#include "app/ErrorsDock.h"
#include "app/PsnrChart.h"
#include "app/Zentrave.h"
#include "report/DecodeRecord.h"
#include "streaminfo/BitSpan.h"
#include "streamview/HexView.h"
#include "streamview/NalTableModel.h"
#include "streamview/PictureSizeChart.h"
#include "streamview/ReferenceGraphView.h"
#include "streamview/StreamArea.h"
#include "streamview/StreamScanJob.h"
#include "streamview/SyntaxTree.h"
#include "support/Corpus.h"
#include "support/WindowWait.h"

namespace {

std::string corpus(const char* name) { return std::string(ZENTRAVE_STREAMS) + "/" + name; }

// A click at plot x on the bottom of a plot's canvas, as its picker takes it.
void clickPlot(QwtPlot& plot, double x)
{
    plot.replot();
    QWidget* canvas = plot.canvas();
    const QPoint at(int(plot.transform(QwtPlot::xBottom, x)), canvas->height() - 5);
    QMouseEvent down(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &down);
    QCoreApplication::sendEvent(canvas, &up);
}

struct ListedUnit {
    long long position;
    unsigned type;
    size_t size;
};

std::vector<ListedUnit> listedUnits(const std::string& path)
{
    const CommandResult result = runCli({ "nals", path });
    std::vector<ListedUnit> units;
    std::stringstream stream(result.output);
    std::string line;
    std::getline(stream, line); // header
    while (std::getline(stream, line)) {
        std::stringstream fields(line);
        int index, layer, tid;
        std::string name;
        size_t epb;
        ListedUnit unit {};
        fields >> index >> unit.position >> unit.type >> name >> layer >> tid >> unit.size >> epb;
        units.push_back(unit);
    }
    return units;
}

TEST(StreamArea, UnitTableMatchesTheNalListingAndFilters)
{
    for (const char* name : { "ra_main.bin", "wpp_slices.bin", "headers_aud_hrd.bin" }) {
        SCOPED_TRACE(name);
        StreamArea area;
        ASSERT_TRUE(area.openFile(corpus(name)));
        area.finishScan();
        const std::vector<ListedUnit> listed = listedUnits(corpus(name));
        NalTableModel& model = area.nalModel();
        ASSERT_EQ(size_t(model.rowCount()), listed.size());
        size_t trailR = 0;
        for (int row = 0; row < model.rowCount(); row++) {
            EXPECT_EQ(model.row(row).type, listed[size_t(row)].type);
            EXPECT_EQ(model.row(row).size, listed[size_t(row)].size);
            trailR += listed[size_t(row)].type == 1;
        }
        // Filter by TRAIL_R through the combo box.
        QComboBox& combo = area.typeCombo();
        const int item = combo.findText(QStringLiteral("TRAIL_R"));
        ASSERT_GE(item, 0);
        combo.setCurrentIndex(item);
        EXPECT_EQ(size_t(area.typeFilter().rowCount()), trailR);
        for (int row = 0; row < area.typeFilter().rowCount(); row++)
            EXPECT_EQ(area.typeFilter().index(row, NalTableModel::Type).data().toString(),
                QStringLiteral("TRAIL_R"));
        combo.setCurrentIndex(0);
        EXPECT_EQ(area.typeFilter().rowCount(), model.rowCount());
    }
}

// Every element of a parameter set and a slice header: selecting its tree
// row highlights its stored bits, clicking each of those bits in the hex view
// selects it again.
TEST(StreamArea, SyntaxTreeAndHexViewSelectEachOther)
{
    StreamArea area;
    ASSERT_TRUE(area.openFile(corpus("headers_aud_hrd.bin")));
    area.finishScan();
    area.resize(1200, 600);
    area.show();
    NalTableModel& model = area.nalModel();
    int checkedUnits = 0;
    for (int unit = 0; unit < model.rowCount(); unit++) {
        const unsigned type = model.row(unit).type;
        if (type != 32 && type != 33 && type != 39 && type != 1)
            continue;
        SCOPED_TRACE("unit " + std::to_string(unit));
        area.selectUnit(unit);
        const SyntaxRecord& record = area.selectedRecord();
        ASSERT_GT(record.size(), 0u);
        const std::vector<uint32_t> epb = emulationPreventionPositions(area.hexView().bytes());
        for (size_t row = 0; row < record.size(); row++) {
            if (record.bits(row).coding == SyntaxCoding::None || record.bits(row).length == 0)
                continue;
            const QModelIndex index = syntaxTreeIndex(area.syntaxModel(), int(row));
            ASSERT_TRUE(index.isValid());
            area.syntaxView().setCurrentIndex(index);
            const StoredSpan span = storedSpan(record.bits(row), epb);
            EXPECT_EQ(area.hexView().highlightBegin(), span.begin);
            EXPECT_EQ(area.hexView().highlightEnd(), span.end);
            area.syntaxView().setCurrentIndex(QModelIndex());
            area.selectBit(span.end - 1);
            EXPECT_EQ(area.syntaxView().currentIndex().data(RecordRowRole).toInt(), int(row))
                << record.name(row);
        }
        checkedUnits++;
    }
    EXPECT_GE(checkedUnits, 4);

    // The hex view's digits: a click on a digit reports its first bit.
    area.selectUnit(1); // from the top of the SPS
    HexView& hex = area.hexView();
    for (uint32_t byte : { 0u, 5u, 17u }) {
        for (int nibble = 0; nibble < 2; nibble++)
            EXPECT_EQ(hex.bitAt(hex.digitRect(byte, nibble).center()), int64_t(byte) * 8 + nibble * 4);
    }
}

class StreamWindow : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<Zentrave>(nullptr, Zentrave::StartNotice::Skip); }
    // Opens a corpus stream in the shown window; true once its first picture
    // is on screen and the stream area has scanned it whole.
    bool open(const char* name)
    {
        window->resize(1400, 1000);
        window->show();
        window->openBitstream(QString::fromStdString(corpus(name)));
        if (!waitForNavigation(*window))
            return false;
        window->streamArea()->finishScan();
        return true;
    }
    std::unique_ptr<Zentrave> window;
};

TEST_F(StreamWindow, DoubleClickedSliceAndClickedNodesShowTheirPicture)
{
    ASSERT_TRUE(open("ra_main.bin"));
    StreamArea& area = *window->streamArea();
    ASSERT_EQ(window->frameIndex(), 0);

    // A slice unit goes to its picture, forwards and backwards; other units do nothing.
    NalTableModel& model = area.nalModel();
    for (int poc : { 5, 2, 13 }) {
        int row = 0;
        while (row < model.rowCount() && !(model.row(row).slice && model.row(row).poc == poc))
            row++;
        ASSERT_LT(row, model.rowCount());
        area.activateUnit(row);
        ASSERT_TRUE(waitForNavigation(*window));
        EXPECT_EQ(window->frameIndex(), poc);
    }
    area.activateUnit(0); // the VPS
    ASSERT_TRUE(waitForNavigation(*window));
    EXPECT_EQ(window->frameIndex(), 13);

    // The reference graph: a click on a node shows that picture and highlights it.
    ReferenceGraphView& graph = area.referenceGraph();
    area.tabs().setCurrentWidget(&graph);
    graph.resize(1200, 300);
    const auto& pictures = area.job().scanner().pictures();
    const uint32_t target = 3; // decoding order 3, POC 1
    ASSERT_LT(target, graph.windowLast());
    const QPointF centre = graph.nodeCentre(target);
    EXPECT_EQ(graph.pictureAt(centre.toPoint()), int(target));
    QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&graph, &press);
    ASSERT_TRUE(waitForNavigation(*window));
    EXPECT_EQ(window->frameIndex(), pictures[target].poc);

    // The size chart: a click on the bar of decoding-order picture 6 shows it.
    PictureSizeChart& chart = area.sizeChart();
    area.tabs().setCurrentWidget(&chart);
    EXPECT_EQ(chart.pictureAtX(6.2), 6);
    QwtPlot* plot = chart.plot();
    plot->replot();
    QWidget* canvas = plot->canvas();
    const QPoint bar(int(plot->transform(QwtPlot::xBottom, 6.0)), canvas->height() - 5);
    QMouseEvent down(QEvent::MouseButtonPress, bar, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, bar, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas, &down);
    QCoreApplication::sendEvent(canvas, &up);
    ASSERT_TRUE(waitForNavigation(*window));
    EXPECT_EQ(window->frameIndex(), pictures[6].poc);
}

// POCs count afresh at each IDR picture (four periods of five): a picture
// asked for by any view that lists pictures is the one it shows, not the one
// of the shown period with the same POC.
TEST_F(StreamWindow, PicturesAskedForByTheViewsKeepTheirPeriod)
{
    ASSERT_TRUE(open("idr_periodic.bin"));
    StreamArea& area = *window->streamArea();
    const auto& pictures = area.job().scanner().pictures();
    constexpr int kTarget = 13; // decoding and output order 13: period 2, POC 3
    ASSERT_GT(pictures.size(), size_t(kTarget));
    ASSERT_EQ(pictures[kTarget].poc, 3);
    NalTableModel& model = area.nalModel();
    int targetRow = 0;
    while (targetRow < model.rowCount()
        && !(model.row(targetRow).slice && model.row(targetRow).picture == kTarget))
        targetRow++;
    ASSERT_LT(targetRow, model.rowCount());

    auto* errors = window->findChild<ErrorsDock*>();
    auto* psnr = window->findChild<PsnrChart*>();
    ASSERT_TRUE(errors && psnr);
    struct Sender {
        const char* name;
        std::function<void()> ask;
    };
    const Sender senders[] = {
        { "units table", [&] { area.activateUnit(targetRow); } },
        { "reference graph",
            [&] {
                ReferenceGraphView& graph = area.referenceGraph();
                area.tabs().setCurrentWidget(&graph);
                graph.resize(1200, 300);
                graph.setShownPicture(window->shownKey().period, window->frameIndex());
                ASSERT_LT(uint32_t(kTarget), graph.windowLast());
                QMouseEvent press(QEvent::MouseButtonPress, graph.nodeCentre(kTarget), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&graph, &press);
            } },
        { "size chart",
            [&] {
                area.tabs().setCurrentWidget(&area.sizeChart());
                clickPlot(*area.sizeChart().plot(), kTarget);
            } },
        { "errors list",
            [&] {
                DecodeRecord record;
                record.byteOffset = int64_t(model.row(targetRow).offset);
                record.pocKnown = true;
                record.poc = 3;
                record.message = "made up for the test";
                errors->update(std::vector<DecodeRecord> { record });
                QTableWidget* table = errors->table();
                emit table->cellDoubleClicked(table->rowCount() - 1, 0);
            } },
        { "comparison chart",
            [&] {
                std::vector<ComparedPicture> compared(20);
                for (size_t i = 0; i < compared.size(); i++) {
                    compared[i].outputIndex = int64_t(i);
                    compared[i].poc = int(i % 5);
                    compared[i].metrics.planes = 1;
                    compared[i].metrics.psnr[0] = 40;
                }
                psnr->setPictures(compared, QString());
                if (auto* dock = qobject_cast<QWidget*>(psnr->parent()))
                    dock->show();
                psnr->resize(800, 300);
                QCoreApplication::processEvents();
                clickPlot(*psnr->plot(), kTarget);
            } },
    };
    for (const Sender& sender : senders) {
        // From period 0, where POC 3 is output index 3.
        ASSERT_TRUE(window->goToOutputIndex(2));
        ASSERT_TRUE(waitForNavigation(*window));
        ASSERT_EQ(window->shownIndex(), 2);
        sender.ask();
        ASSERT_TRUE(waitForNavigation(*window));
        EXPECT_EQ(window->shownIndex(), kTarget) << sender.name;
        EXPECT_EQ(window->shownKey(), (PictureKey { 2, 3 })) << sender.name;
    }
}

// The charts and the graph highlight the shown picture of its own period,
// not every picture with its POC.
TEST_F(StreamWindow, TheShownPictureIsHighlightedInItsPeriod)
{
    ASSERT_TRUE(open("idr_periodic.bin"));
    StreamArea& area = *window->streamArea();
    ReferenceGraphView& graph = area.referenceGraph();
    area.tabs().setCurrentWidget(&graph);
    graph.resize(1200, 300);
    // POC 3 of periods 2, 0, 1 and 3: output index, decoding index.
    const std::pair<int, int> shown[] = { { 13, 13 }, { 3, 3 }, { 8, 6 }, { 18, 16 } };
    for (const auto& [output, decode] : shown) {
        ASSERT_TRUE(window->goToOutputIndex(output));
        ASSERT_TRUE(waitForNavigation(*window));
        ASSERT_EQ(window->frameIndex(), 3);
        ASSERT_EQ(area.job().scanner().pictures()[size_t(decode)].poc, 3);
        EXPECT_EQ(area.sizeChart().shownPicture(), decode) << output;
        EXPECT_EQ(graph.shownPicture(), decode) << output;
    }
}

} // namespace
