// The statistics dialog: its form and slots, and the pie chart drawn from
// the counters, with zoom and drag.
#include <gtest/gtest.h>

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include "stats/StatsDialog.h"
#include "stats/StatsPaintWidget.h"
#include "stats/gather/FrameStatistics.h"

namespace {

// Every chart is rendered at this fixed size, so colourAt can take the pie centre to be the widget
// centre, (200, 150).
constexpr int kWidth = 400;
constexpr int kHeight = 300;
// Pie radius at zoom 1: (height - 40) / 2.
constexpr int kRadius = (kHeight - 40) / 2;
constexpr double kPi = 3.141592653589793;

// The resize comes before the grab so the pie's radius matches kRadius when it is painted.
QImage render(StatsPaintWidget& chart)
{
    chart.resize(kWidth, kHeight);
    return chart.grab().toImage();
}

// Colour at distance r from the centre, at clock angle degrees (0 = twelve
// o'clock, clockwise), offset by (dx, dy).
QColor colourAt(const QImage& image, double r, double degrees, int dx = 0, int dy = 0)
{
    // The sine goes to x and the cosine is subtracted from y because image rows grow downward: at
    // 90 degrees and r 65 the pixel is (265, 150), right of the centre.
    const double a = degrees * kPi / 180.0;
    const int x = kWidth / 2 + dx + static_cast<int>(std::lround(r * std::sin(a)));
    const int y = kHeight / 2 + dy - static_cast<int>(std::lround(r * std::cos(a)));
    return image.pixelColor(x, y);
}

// Both the background outside the pie and an empty chart are expected to read exactly this colour.
const QColor kBlack(0, 0, 0);

void wheel(StatsPaintWidget& chart, int delta)
{
    QWheelEvent event(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers synchronously, so zoom() can be read as soon as this returns.
    QCoreApplication::sendEvent(&chart, &event);
}

void mouse(StatsPaintWidget& chart, QEvent::Type type, int x, int y)
{
    // A release reports no buttons held, and every other event reports the left button held; only
    // moves with it held should pan.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(x, y), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&chart, &event);
}

} // namespace

TEST(StatsDialog, FormControlsWriteTheSettingsOfTheBlock)
{
    FrameStatistics statistics;
    StatsDialog dialog;
    dialog.setStatistics(&statistics);
    EXPECT_EQ(dialog.windowTitle(), "Stats");
    EXPECT_EQ(dialog.objectName(), "StatsDialog");
    EXPECT_EQ(dialog.chart()->statistics(), &statistics);

    auto* type = dialog.findChild<QComboBox*>("statsTypeComboBox");
    auto* mode = dialog.findChild<QComboBox*>("statsModeComboBox");
    auto* percent = dialog.findChild<QCheckBox*>("statsPercentCheckBox");
    ASSERT_TRUE(type && mode && percent);
    ASSERT_EQ(type->count(), 2);
    EXPECT_EQ(type->itemText(0), "Raw Value");
    EXPECT_EQ(type->itemText(1), "Area Normalized");
    const char* groups[] = { "Prediction Mode", "CU Size", "Intra Luma Mode", "Intra Chroma Mode",
        "Inter PU Type", "Partition Type" };
    ASSERT_EQ(mode->count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mode->itemText(i), groups[i]);
    EXPECT_FALSE(percent->isChecked());
    EXPECT_EQ(percent->text(), "%");

    type->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, which Qt raises only for user choices, so the
    // signal is emitted by hand to reach the dialog's slot.
    emit type->activated(1);
    EXPECT_EQ(statistics.valueType, 1);
    type->setCurrentIndex(0);
    emit type->activated(0);
    EXPECT_EQ(statistics.valueType, 0);
    // The indices are out of order, so each check follows a real change of category.
    for (int i : { 4, 2, 5, 0 }) {
        mode->setCurrentIndex(i);
        emit mode->activated(i);
        EXPECT_EQ(statistics.category, i);
    }
    percent->click();
    EXPECT_TRUE(statistics.showPercent);
    percent->click();
    EXPECT_FALSE(statistics.showPercent);
}

TEST(StatsChart, AGroupWithOneNonZeroEntryIsAFullDiscInItsPaletteColour)
{
    struct Case {
        int category;
        int valueType;
        int entry;
        QColor colour;
    };
    const Case cases[] = {
        { 0, 0, 1, QColor(102, 204, 41) }, // only intra coding units
        { 3, 1, 42 + 36, QColor(255, 192, 203) }, // "DM", position 36 -> colour 16
        { 1, 0, 3 + 2, QColor(102, 153, 204) }, // "16x16", position 2
    };
    for (const Case& c : cases) {
        FrameStatistics statistics;
        statistics.category = c.category;
        statistics.valueType = c.valueType;
        // Counts and areas are both set, so whichever one the value type selects, a single entry
        // is non-zero.
        statistics.counts[c.entry] = 7;
        statistics.areas[c.entry] = 700;
        if (c.valueType == 1)
            statistics.counts[42] = 7; // counts are not what is charted
        StatsPaintWidget chart;
        chart.setStatistics(&statistics);
        const QImage image = render(chart);
        // These half-radius samples fall in all four quadrants, so a disc short of full would show
        // black or another colour in one of them.
        for (double degrees : { 20.0, 90.0, 135.0, 250.0, 300.0, 350.0 })
            EXPECT_EQ(colourAt(image, kRadius * 0.5, degrees), c.colour) << c.entry << " at " << degrees;
        EXPECT_EQ(colourAt(image, kRadius * 0.95, 90.0), c.colour) << c.entry;
        // Here 1.3 times the radius is 169 pixels, outside the disc but still inside the 400x300
        // image.
        EXPECT_EQ(colourAt(image, kRadius * 1.3, 60.0), kBlack) << c.entry;
    }
}

TEST(StatsChart, SectorsStartAtTwelveOClockAndRunClockwiseInEntryOrder)
{
    FrameStatistics statistics;
    statistics.counts[0] = 1; // SKIP, red
    statistics.counts[2] = 3; // INTER, blue; INTRA (0) gets nothing
    StatsPaintWidget chart;
    chart.setStatistics(&statistics);
    const QImage image = render(chart);
    const QColor red(255, 41, 41);
    const QColor blue(102, 153, 204);
    // With counts 1 and 3 out of 4, red spans 0 to 90 degrees and blue spans 90 to 360, so samples
    // at 80 and 100 lie on either side of the boundary.
    EXPECT_EQ(colourAt(image, kRadius * 0.6, 10), red);
    EXPECT_EQ(colourAt(image, kRadius * 0.6, 80), red);
    EXPECT_EQ(colourAt(image, kRadius * 0.6, 100), blue);
    EXPECT_EQ(colourAt(image, kRadius * 0.6, 200), blue);
    EXPECT_EQ(colourAt(image, kRadius * 0.6, 350), blue);
}

TEST(StatsChart, NothingIsDrawnWithoutCountsWithoutBlockOrWhenTooLow)
{
    FrameStatistics empty;
    FrameStatistics outOfRange;
    outOfRange.counts[0] = 5;
    outOfRange.category = 6;
    FrameStatistics low;
    low.counts[0] = 5;
    struct Case {
        FrameStatistics* statistics;
        int height;
    };
    // The cases are no statistics, all-zero counts, category 6 (past the six groups of the mode
    // box), and heights where (height - 40) / 2 is not positive: 39 gives 0 and 10 gives -15.
    for (const Case& c : { Case { nullptr, kHeight }, Case { &empty, kHeight }, Case { &outOfRange, kHeight },
             Case { &low, 39 }, Case { &low, 10 } }) {
        StatsPaintWidget chart;
        chart.setStatistics(c.statistics);
        chart.resize(kWidth, c.height);
        const QImage image = chart.grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(image.pixelColor(x, y), kBlack) << x << "," << y << " height " << c.height;
    }
}

TEST(StatsChart, WheelZoomStepsByTwelveHundredthsAndRefusesHalfOrLess)
{
    FrameStatistics statistics;
    statistics.counts[1] = 1;
    StatsPaintWidget chart;
    chart.setStatistics(&statistics);
    chart.resize(kWidth, kHeight);
    // Each -120 notch subtracts 0.12 from 1. After 0.52 the next step would give 0.40, which is
    // half or less, so the zoom stays at 0.52.
    for (double expected : { 0.88, 0.76, 0.64, 0.52, 0.52 }) {
        wheel(chart, -120);
        EXPECT_NEAR(chart.zoom(), expected, 1e-9);
    }
    // The pie shrank with the zoom: radius trunc(130 * 0.52) = 67.
    const QImage small = chart.grab().toImage();
    EXPECT_EQ(colourAt(small, 60, 90), QColor(102, 204, 41));
    EXPECT_EQ(colourAt(small, 75, 90), kBlack);
    // A +240 delta adds 0.24, the worth of two notches, taking 0.52 to 0.76.
    wheel(chart, 240);
    EXPECT_NEAR(chart.zoom(), 0.76, 1e-9);
}

TEST(StatsChart, DraggingMovesThePieUntilTheButtonIsReleased)
{
    FrameStatistics statistics;
    statistics.counts[1] = 1;
    StatsPaintWidget chart;
    chart.setStatistics(&statistics);
    chart.resize(kWidth, kHeight);
    mouse(chart, QEvent::MouseMove, 50, 50); // no button held: no pan
    mouse(chart, QEvent::MouseButtonPress, 10, 10);
    mouse(chart, QEvent::MouseMove, 40, 20);
    mouse(chart, QEvent::MouseMove, 60, 15);
    mouse(chart, QEvent::MouseButtonRelease, 60, 15);
    mouse(chart, QEvent::MouseMove, 100, 100);
    // The pan is the movement from the press to the last held move: (60 - 10, 15 - 10). The moves
    // before the press and after the release add nothing.
    EXPECT_DOUBLE_EQ(chart.panX(), 50);
    EXPECT_DOUBLE_EQ(chart.panY(), 5);
    const QImage image = chart.grab().toImage();
    // Just right of the unmoved disc lies inside the moved one.
    EXPECT_EQ(colourAt(image, kRadius + 20, 90), QColor(102, 204, 41));
    EXPECT_EQ(colourAt(image, kRadius - 20, 270), kBlack);
}
