// The window's analysis views on the pan fixture (QP 30 everywhere, motion
// (-16, 0) in picture 1): heat map values, legend and pointer text; the CSV
// and PNG exports; the comparison with a source one off in picture 1's luma.
// With ZENTRAVE_SCREENSHOTS=DIR the window is also saved there (README).

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "app/AnalysisTools.h"
#include "app/CompareDialog.h"
#include "app/PsnrChart.h"
#include "app/StageView.h"
#include "app/WidgetRefs.h"
#include "navigation/NavigationProgress.h"
#include "stats/StatsRanges.h"
#include "support/Corpus.h"
#include "support/SplicedStreams.h"
#include "support/WindowWait.h"
#include "view/HeatMapLegend.h"
#include "view/MainPaintWidget.h"

namespace {

const QString kPan = QStringLiteral(ZENTRAVE_STREAMS "/../tests/fixtures/pan_right4.bin");

// Shows the window at a size with the stream open at a POC.
bool showPicture(Zentrave& window, const QString& stream, int poc, QSize size)
{
    window.resize(size);
    window.show();
    window.openBitstream(stream);
    if (!waitForNavigation(window))
        return false;
    if (poc != 0) {
        window.goToFrame(poc);
        if (!waitForNavigation(window))
            return false;
    }
    return window.analysisTools() && window.frameIndex() == poc;
}

struct PanWindow {
    Zentrave window { nullptr, Zentrave::StartNotice::Skip };
    AnalysisTools* tools = nullptr;
    bool open(int poc)
    {
        const bool shown = showPicture(window, kPan, poc, QSize(1000, 700));
        tools = window.analysisTools();
        return shown;
    }
};

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void saveScreenshot(QWidget& window, const char* name)
{
    const QByteArray dir = qgetenv("ZENTRAVE_SCREENSHOTS");
    if (!dir.isEmpty())
        window.grab().save(QString::fromLocal8Bit(dir) + "/" + name);
}

} // namespace

TEST(AnalysisWindow, HeatMapValuesLegendAndPointer)
{
    PanWindow w;
    ASSERT_TRUE(w.open(1));
    AnalysisTools& tools = *w.tools;
    tools.showHeatMap(true);
    EXPECT_EQ(paintWidget->displayMode(), MainPaintWidget::HeatMapMode);
    tools.setHeatMapKind(HeatMapKind::Qp);
    const HeatMap& qp = tools.heatMapLayer().map();
    ASSERT_EQ(qp.values.size(), 32u * 16u);
    for (float v : qp.values)
        ASSERT_EQ(v, 30.0f);
    EXPECT_EQ(tools.legend()->legend().unit, "QP");
    paintWidget->onPointerMoved(100, 50);
    EXPECT_EQ(tools.heatValueLabel()->text(), QStringLiteral("QP 30"));

    tools.setHeatMapKind(HeatMapKind::MotionMagnitudeL0);
    paintWidget->onPointerMoved(3, 60);
    EXPECT_EQ(tools.heatValueLabel()->text(), QStringLiteral("L0 (-16, 0) 4.00 samples"));
    EXPECT_EQ(tools.legend()->legend().high, 4.0);

    tools.setHeatMapKind(HeatMapKind::MotionDirectionL0);
    tools.setOpacity(0.7);
    EXPECT_DOUBLE_EQ(tools.heatMapLayer().opacity(), 0.7);

    // The Prediction button leaves the mode and the value goes.
    auto* prediction = w.window.findChild<QRadioButton*>(QStringLiteral("radioButtonPrediction"));
    ASSERT_NE(prediction, nullptr);
    prediction->click();
    EXPECT_EQ(paintWidget->displayMode(), MainPaintWidget::PredictionMode);
    EXPECT_FALSE(tools.heatMapShown());
    paintWidget->onPointerMoved(3, 60);
    EXPECT_EQ(tools.heatValueLabel()->text(), QString());
}

// Without the stage view's record the picture is decoded again off the UI
// thread: the call returns before anything is written, the status bar says
// what runs, and Esc cancels it with nothing written.
TEST(AnalysisWindow, DataExportDecodesOffTheUiThreadAndEscCancels)
{
    PanWindow w;
    ASSERT_TRUE(w.open(1));
    w.window.show();
    w.window.activateWindow();
    AnalysisTools& tools = *w.tools;
    ASSERT_EQ(tools.stageView()->analysed(), nullptr);
    QTemporaryDir dir;
    const QString cancelled = dir.filePath("cancelled.csv");
    QSignalSpy exported(&tools, &AnalysisTools::dataExported);
    ASSERT_TRUE(tools.exportData(cancelled));
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_TRUE(tools.stageView()->running());
    QTest::keyClick(&w.window, Qt::Key_Escape);
    EXPECT_FALSE(tools.stageView()->running());
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_TRUE(exported.isEmpty());

    const QString csv = dir.filePath("cus.csv");
    ASSERT_TRUE(tools.exportData(csv));
    EXPECT_FALSE(QFile::exists(csv));
    ASSERT_TRUE(exported.wait(30000));
    EXPECT_EQ(exported.first().at(0).toString(), csv);
    EXPECT_TRUE(exported.first().at(1).toBool());
    EXPECT_GT(lines(readAll(csv.toStdString())).size(), 2u);
    EXPECT_TRUE(w.window.navigationProgress()->text().isEmpty());
}

TEST(AnalysisWindow, ExportsTheTableAndThePicture)
{
    PanWindow w;
    ASSERT_TRUE(w.open(1));
    AnalysisTools& tools = *w.tools;
    QTemporaryDir dir;
    const QString csv = dir.filePath("cus.csv");
    QSignalSpy exported(&tools, &AnalysisTools::dataExported);
    ASSERT_TRUE(tools.exportData(csv));
    if (exported.isEmpty()) {
        ASSERT_TRUE(exported.wait(30000));
    }
    EXPECT_TRUE(exported.first().at(1).toBool());
    const std::vector<std::string> rows = lines(readAll(csv.toStdString()));
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 30), "kind,ctu,x,y,width,height,dept");
    EXPECT_EQ(rows.size(), tools.shownBlocks().size() + 1);
    // The 64x64 AMVP unit at the top left: QP 30, vector (-16, 0) on reference 0.
    EXPECT_EQ(rows[2], "PU,0,0,0,64,64,0,INTER,2Nx2N,30,0,,,AMVP,0,-16,0,,,,,,,,,");
    // Its CU with its bits: prediction data and residual adding up.
    EXPECT_EQ(rows[1].rfind("CU,0,0,0,64,64,0,INTER,2Nx2N,30,0,", 0), 0u) << rows[1];
    size_t at = rows[1].size();
    for (int i = 0; i < 3; i++)
        at = rows[1].rfind(',', at - 1);
    double bits = 0, prediction = 0, residual = 0;
    ASSERT_EQ(std::sscanf(rows[1].c_str() + at + 1, "%lf,%lf,%lf", &bits, &prediction, &residual), 3)
        << rows[1];
    EXPECT_GT(prediction, 0);
    EXPECT_NEAR(bits, prediction + residual, 0.011);

    // The whole picture at 100%: its size, and samples away from the drawn lines as converted.
    const QString whole = dir.filePath("whole.png");
    ASSERT_TRUE(tools.exportPicture(whole, true));
    const QImage image(whole);
    ASSERT_EQ(image.size(), QSize(128, 64));
    const QImage picture = paintWidget->image();
    for (const QPoint p : { QPoint(20, 20), QPoint(100, 10), QPoint(70, 50) })
        EXPECT_EQ(image.pixel(p), picture.pixel(p)) << p.x() << "," << p.y();

    // A heat map at full opacity replaces the samples: QP 30 everywhere is the middle of the scale.
    tools.showHeatMap(true);
    tools.setHeatMapKind(HeatMapKind::Qp);
    tools.setOpacity(1);
    ASSERT_TRUE(tools.exportPicture(whole, true));
    EXPECT_EQ(QImage(whole).pixel(20, 20), rampColour(0.5));

    // The view as shown: the widget's size.
    const QString view = dir.filePath("view.png");
    ASSERT_TRUE(tools.exportPicture(view, false));
    EXPECT_EQ(QImage(view).size(), paintWidget->size());
}

TEST(AnalysisWindow, ComparesWithTheSource)
{
    // The decoded pictures with the lowest luma bit flipped in picture 1.
    QTemporaryDir dir;
    const std::string y4m = dir.filePath("pan.y4m").toStdString();
    ASSERT_EQ(runCli({ "decode", kPan.toStdString(), "-o", y4m }).status, 0);
    std::string bytes = readAll(y4m);
    const size_t luma = 128 * 64, picture = luma * 3 / 2;
    const size_t second = bytes.find("FRAME\n") + 6 + picture + 6;
    ASSERT_EQ(bytes.substr(second - 6, 6), "FRAME\n");
    for (size_t i = second; i < second + luma; i++)
        bytes[i] = char(bytes[i] ^ 1);
    std::ofstream(y4m, std::ios::binary) << bytes;

    PanWindow w;
    ASSERT_TRUE(w.open(1));
    AnalysisTools& tools = *w.tools;
    QSignalSpy done(&tools, &AnalysisTools::comparisonFinished);
    tools.startComparison(QString::fromStdString(y4m), SourceFormat { 0, 0, -1, 0 });
    ASSERT_TRUE(done.wait(30000));
    ASSERT_EQ(tools.comparedPictures().size(), 4u);
    EXPECT_EQ(tools.comparisonMessage(), QString());
    // 20 log10(255) = 48.13 for the flipped picture; the rest equal.
    EXPECT_EQ(tools.metricsLabel()->text().left(34), QStringLiteral("PSNR Y 48.13 Cb inf Cr inf dB | SS"));
    EXPECT_TRUE(std::isinf(tools.comparedPictures()[0].metrics.psnr[0]));
    EXPECT_EQ(tools.chart()->pictureAtX(2.2), 2);

    tools.showHeatMap(true);
    tools.setHeatMapKind(HeatMapKind::Difference);
    EXPECT_EQ(tools.heatMapLayer().map().maximum, 1.0);
    paintWidget->onPointerMoved(10, 10);
    EXPECT_EQ(tools.heatValueLabel()->text(), QStringLiteral("|error| 1"));

    // Picture 0 is the source itself.
    w.window.goToFrame(0);
    ASSERT_TRUE(waitForNavigation(w.window));
    EXPECT_EQ(tools.metricsLabel()->text(), QStringLiteral("PSNR Y inf Cb inf Cr inf dB | SSIM 1.0000"));
    EXPECT_EQ(tools.heatMapLayer().map().maximum, 0.0);

    // A source of another size: nothing compared, the reason shown.
    tools.startComparison(QString::fromStdString(y4m), SourceFormat {});
    const std::string raw = dir.filePath("small.yuv").toStdString();
    std::ofstream(raw, std::ios::binary) << std::string(64 * 32 * 3 / 2, '\x10');
    tools.startComparison(QString::fromStdString(raw), SourceFormat { 64, 32, 1, 8 });
    ASSERT_TRUE(done.wait(30000));
    EXPECT_TRUE(tools.comparedPictures().empty());
    EXPECT_EQ(tools.comparisonMessage(),
        QStringLiteral("the source is 64x32 4:2:0 8-bit, the stream's pictures are 128x64 4:2:0 8-bit"));
}

TEST(AnalysisWindow, StatisticsOverRanges)
{
    // temporal_layers.bin: 12 pictures, 1 I, 4 P, 7 B; 8 at TemporalId 0, 4 at 1 (zentrave-cli sizes).
    Zentrave window(nullptr, Zentrave::StartNotice::Skip);
    window.show();
    window.openBitstream(QStringLiteral(ZENTRAVE_STREAMS "/temporal_layers.bin"));
    ASSERT_TRUE(waitForNavigation(window));
    auto* stats = window.findChild<QRadioButton*>(QStringLiteral("radioButtonStats"));
    ASSERT_NE(stats, nullptr);
    stats->click();
    StatsRanges* ranges = window.analysisTools()->statsRanges();
    ASSERT_NE(ranges->rangeBox(), nullptr);
    EXPECT_EQ(ranges->rangeBox()->currentText(), QStringLiteral("Shown picture"));

    QSignalSpy finished(ranges, &StatsRanges::passFinished);
    ranges->setRange(StatsRanges::WholeStream);
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(ranges->totalPictures(), 12);
    // The same sums as zentrave-cli stats --aggregate.
    const nlohmann::json all = nlohmann::json::parse(
        runCli({ "stats", ZENTRAVE_STREAMS "/temporal_layers.bin", "--aggregate", "all", "--json" }).output);
    for (int i = 0; i < StatsEntry::kCount; i++)
        ASSERT_EQ(ranges->totals().counts[i], all["groups"][0]["counts"][i].get<int>()) << i;

    const std::pair<int, int> expected[] = { { StatsRanges::IPictures, 1 }, { StatsRanges::PPictures, 4 },
        { StatsRanges::BPictures, 7 }, { StatsRanges::FirstTemporalId, 8 },
        { StatsRanges::FirstTemporalId + 1, 4 }, { StatsRanges::ShownGop, 12 } };
    for (const auto& [range, pictures] : expected) {
        ranges->setRange(range);
        EXPECT_EQ(ranges->totalPictures(), pictures) << range;
    }
    // Back to the shown picture: the window's own counters again.
    ranges->setRange(StatsRanges::ShownPicture);
    EXPECT_EQ(ranges->totalPictures(), 0);
}

namespace {

// With the range "GOP of the shown picture", the window shows the pictures
// at these output indices (all with one POC) and sums what zentrave-cli stats
// prints for the GOP given with each.
void expectShownGopSums(
    const std::string& stream, size_t groups, int poc, std::vector<std::pair<int, int>> shown)
{
    const nlohmann::json gops
        = nlohmann::json::parse(runCli({ "stats", stream, "--aggregate", "gop", "--json" }).output);
    ASSERT_EQ(gops["groups"].size(), groups);
    Zentrave window(nullptr, Zentrave::StartNotice::Skip);
    window.show();
    window.openBitstream(QString::fromStdString(stream));
    ASSERT_TRUE(waitForNavigation(window));
    window.findChild<QRadioButton*>(QStringLiteral("radioButtonStats"))->click();
    StatsRanges* ranges = window.analysisTools()->statsRanges();
    QSignalSpy finished(ranges, &StatsRanges::passFinished);
    ranges->setRange(StatsRanges::ShownGop);
    ASSERT_TRUE(finished.wait(60000));
    for (const auto& [output, gop] : shown) {
        ASSERT_TRUE(window.goToOutputIndex(output));
        ASSERT_TRUE(waitForNavigation(window));
        ASSERT_EQ(window.frameIndex(), poc);
        EXPECT_EQ(ranges->totalPictures(), gops["groups"][gop]["pictures"].get<int>()) << output;
        for (int i = 0; i < StatsEntry::kCount; i++)
            ASSERT_EQ(ranges->totals().counts[i], gops["groups"][gop]["counts"][i].get<int>())
                << output << " " << i;
    }
}

} // namespace

// The shown picture's own period where POCs repeat (idr_periodic.bin: an
// IDR every five pictures): POC 3 of periods 2, 0 and 3.
TEST(AnalysisWindow, ShownGopRangeFollowsThePeriod)
{
    expectShownGopSums(ZENTRAVE_STREAMS "/idr_periodic.bin", 4, 3, { { 13, 2 }, { 3, 0 }, { 18, 3 } });
}

// A CRA picture after an end of sequence starts a period: its POC 16 (output
// index 24) is not the first run's (16), whose GOP also holds leading pictures.
TEST(AnalysisWindow, ShownGopRangeCountsAPeriodAfterAnEndOfSequence)
{
    QTemporaryDir dir;
    const std::string stream = dir.filePath("cra_after_eos.bin").toStdString();
    const std::string bytes = craAfterEndOfSequence();
    std::ofstream(stream, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    expectShownGopSums(stream, 4, 16, { { 24, 3 }, { 16, 2 } });
}

TEST(AnalysisWindow, CorpusStreamMotionMapAndComparisonChart)
{
    const std::string stream = ZENTRAVE_STREAMS "/ra_main.bin";
    Zentrave window(nullptr, Zentrave::StartNotice::Skip);
    // POC 3: a B picture predicting from POC 5 in list 1.
    ASSERT_TRUE(showPicture(window, QString::fromStdString(stream), 3, QSize(1280, 860)));
    AnalysisTools& tools = *window.analysisTools();
    tools.showHeatMap(true);
    tools.setHeatMapKind(HeatMapKind::MotionDirectionL1);
    // The map covers exactly the PUs that use list 1.
    int l1Area = 0;
    for (const BlockRow& r : tools.shownBlocks())
        if (r.kind == BlockKind::Pu && r.refIdx[1] >= 0)
            l1Area += r.width * r.height;
    int covered = 0;
    for (float v : tools.heatMapLayer().map().values)
        covered += std::isnan(v) ? 0 : 16;
    EXPECT_GT(l1Area, 0);
    EXPECT_EQ(covered, l1Area);

    // A source with noise added (ffmpeg): the window shows what zentrave-cli compare prints.
    QTemporaryDir dir;
    const std::string decoded = dir.filePath("ra.yuv").toStdString();
    const std::string noisy = dir.filePath("ra_noisy.yuv").toStdString();
    ASSERT_EQ(runCli({ "decode", stream, "-o", decoded }).status, 0);
    const std::string ffmpeg = "ffmpeg -v error -y -f rawvideo -s 416x240 -pix_fmt yuv420p -i "
        + shellQuote(decoded) + " -vf noise=alls=12:allf=t -f rawvideo " + shellQuote(noisy);
    if (std::system(ffmpeg.c_str()) != 0)
        GTEST_SKIP() << "ffmpeg is needed for the noisy source";
    QSignalSpy done(&tools, &AnalysisTools::comparisonFinished);
    tools.startComparison(QString::fromStdString(noisy), SourceFormat { 0, 0, -1, 0 });
    ASSERT_TRUE(done.wait(60000));
    ASSERT_EQ(tools.comparedPictures().size(), 17u);
    const std::vector<std::string> cli = lines(runCli({ "compare", stream, noisy }).output);
    ASSERT_EQ(cli.size(), 19u);
    // Output picture 3 is POC 3: "3 3 PSNR_Y ...".
    const ComparedPicture* shown = tools.shownComparison();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->outputIndex, 3);
    EXPECT_EQ(cli[4].rfind("3 3 " + formatPsnr(shown->metrics.psnr[0]) + " ", 0), 0u) << cli[4];
    EXPECT_TRUE(tools.metricsLabel()->text().startsWith(
        QStringLiteral("PSNR Y %1").arg(QString::fromStdString(formatPsnr(shown->metrics.psnr[0], 2)))));
    tools.setHeatMapKind(HeatMapKind::Difference);
    EXPECT_GT(tools.heatMapLayer().map().maximum, 0.0);
    saveScreenshot(window, "comparison.png");
}

TEST(AnalysisWindow, DecodingStagesAndTheBitsMap)
{
    const std::string stream = ZENTRAVE_STREAMS "/ra_main.bin";
    Zentrave window(nullptr, Zentrave::StartNotice::Skip);
    ASSERT_TRUE(showPicture(window, QString::fromStdString(stream), 3, QSize(1280, 860)));
    AnalysisTools& tools = *window.analysisTools();
    StageView& stages = *tools.stageView();
    EXPECT_EQ(stages.analysed(), nullptr); // nothing decoded while nothing asks

    // The final stage is the decoded picture: the same pixels as the view's own conversion.
    QSignalSpy ready(&stages, &StageView::analysisReady);
    stages.setStage(int(DecodingStage::Final));
    ASSERT_TRUE(ready.wait(30000));
    ASSERT_NE(stages.analysed(), nullptr);
    EXPECT_EQ(stages.analysed()->poc, 3);
    const QImage decoded = paintWidget->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(stages.image().size(), QSize(416, 240));
    EXPECT_EQ(stages.image(), decoded.copy(0, 0, 416, 240));

    // Residual at a gain around mid-grey, and a stage less itself flat grey.
    stages.setStage(int(DecodingStage::Residual));
    stages.setGain(8);
    EXPECT_NE(stages.image(), decoded.copy(0, 0, 416, 240));
    const QRgb grey = stages.image().pixel(0, 0);
    int away = 0;
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 416; x++)
            away += stages.image().pixel(x, y) != grey;
    EXPECT_GT(away, 0);
    saveScreenshot(window, "stages.png");
    stages.setStage(int(DecodingStage::AfterDeblocking));
    stages.setDifference(DecodingStage::AfterDeblocking);
    for (int y = 0; y < 240; y += 7)
        for (int x = 0; x < 416; x += 7)
            ASSERT_EQ(stages.image().pixel(x, y), stages.image().pixel(0, 0));
    // Deblocking, amplified: small changes along some edges.
    stages.setDifference(DecodingStage::BeforeDeblocking);
    EXPECT_NE(stages.image().pixel(0, 0), 0u);

    // The Bits map reads the same record: a value under the pointer, a log legend.
    tools.showHeatMap(true);
    tools.setHeatMapKind(HeatMapKind::Bits);
    EXPECT_FALSE(tools.heatMapLayer().isEmpty());
    EXPECT_TRUE(tools.legend()->legend().logScale);
    paintWidget->onPointerMoved(100, 100);
    EXPECT_TRUE(tools.heatValueLabel()->text().endsWith(QStringLiteral(" bits/pixel")))
        << tools.heatValueLabel()->text().toStdString();

    // Another picture: counted afresh; back to the decoded picture: nothing drawn in its place.
    stages.setStage(-1);
    window.goToFrame(4);
    ASSERT_TRUE(waitForNavigation(window));
    EXPECT_EQ(stages.analysed(), nullptr);
    ASSERT_TRUE(ready.wait(30000));
    ASSERT_NE(stages.analysed(), nullptr);
    EXPECT_EQ(stages.analysed()->poc, 4);
    EXPECT_FALSE(tools.heatMapLayer().isEmpty());
    EXPECT_TRUE(stages.image().isNull());
    tools.setOpacity(0.8);
    saveScreenshot(window, "heatmap.png");
}

TEST(AnalysisWindow, CompareDialogStartsFromTheStreamFormat)
{
    CompareDialog dialog(SourceFormat { 416, 240, 2, 10 });
    const SourceFormat raw = dialog.rawFormat();
    EXPECT_EQ(raw.width, 416);
    EXPECT_EQ(raw.height, 240);
    EXPECT_EQ(raw.chromaFormat, 2);
    EXPECT_EQ(raw.bitDepth, 10);
    // A Y4M header says everything: the raw fields are not editable then.
    auto* chroma = dialog.findChild<QComboBox*>();
    ASSERT_NE(chroma, nullptr);
    dialog.setSourcePath(QStringLiteral("/tmp/source.yuv"));
    EXPECT_TRUE(chroma->isEnabled());
    chroma->setCurrentIndex(3);
    EXPECT_EQ(dialog.rawFormat().chromaFormat, 3);
    dialog.setSourcePath(QStringLiteral("/tmp/source.Y4M"));
    EXPECT_FALSE(chroma->isEnabled());
    EXPECT_EQ(dialog.sourcePath(), QStringLiteral("/tmp/source.Y4M"));
}
