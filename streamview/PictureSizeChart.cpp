/*
 * Draws one bar per picture with its byte count, coloured by slice type, plus black triangles on
 * IRAP pictures, a moving-bitrate curve on the right axis and a vertical line at the shown
 * picture. setPictures, setOutputOrder, setShownPicture and the frame-rate box only store state
 * and then call xRebuild, which recomputes every series from the stored copy of the pictures. A
 * click is turned back into a picture by pictureAtX and emitted as pictureRequested. The mouse
 * wheel zooms and the right button pans, both along the x axis only.
 */
#include "streamview/PictureSizeChart.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include <qwt_column_symbol.h>
#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_plot_barchart.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_plot_picker.h>
#include <qwt_symbol.h>

#include "streaminfo/StreamSummary.h"

// Bars with one colour per slice type.
class SizeBars : public QwtPlotBarChart {
public:
    // Slice type of each bar, in the same order as the bar samples; xRebuild refills it in the
    // same loop that builds the bars.
    std::vector<char> types;
    QwtColumnSymbol* specialSymbol(int index, const QPointF&) const override
    {
        auto* symbol = new QwtColumnSymbol(QwtColumnSymbol::Box);
        symbol->setLineWidth(0);
        // An index outside the list falls back to 'I', so the bar is drawn red.
        const char type = index >= 0 && size_t(index) < types.size() ? types[size_t(index)] : 'I';
        symbol->setPalette(QPalette(type == 'I' ? QColor(200, 60, 60)
                : type == 'P'                   ? QColor(60, 140, 220)
                                                : QColor(80, 170, 80)));
        return symbol;
    }
};

PictureSizeChart::PictureSizeChart(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    m_outputOrder = new QCheckBox(tr("Output order"), this);
    m_frameRate = new QDoubleSpinBox(this);
    // Zero is the lowest value and shows the special text; xRebuild then uses the frame rate
    // passed with setPictures.
    m_frameRate->setRange(0, 1000);
    m_frameRate->setDecimals(3);
    m_frameRate->setSpecialValueText(tr("from stream"));
    controls->addWidget(m_outputOrder);
    controls->addWidget(new QLabel(tr("Frame rate"), this));
    controls->addWidget(m_frameRate);
    controls->addWidget(new QLabel(tr("I red, P blue, B green; triangles mark IRAP pictures"), this));
    controls->addStretch();
    layout->addLayout(controls);

    m_plot = new QwtPlot(this);
    m_plot->setCanvasBackground(Qt::white);
    m_plot->setAxisTitle(QwtPlot::xBottom, tr("Picture (decoding order)"));
    m_plot->setAxisTitle(QwtPlot::yLeft, tr("Bytes"));
    // The right axis carries the bitrate curve, which is bound to it below.
    m_plot->enableAxis(QwtPlot::yRight);
    m_plot->setAxisTitle(QwtPlot::yRight, tr("kbit/s over 1 s"));
    layout->addWidget(m_plot, 1);

    m_bars = new SizeBars;
    m_bars->setLayoutPolicy(QwtPlotBarChart::AutoAdjustSamples);
    m_bars->setSpacing(1);
    m_bars->attach(m_plot);
    m_irap = new QwtPlotCurve;
    // Only the symbols are drawn, with no line joining the IRAP points.
    m_irap->setStyle(QwtPlotCurve::NoCurve);
    m_irap->setSymbol(new QwtSymbol(QwtSymbol::DTriangle, QBrush(Qt::black), QPen(Qt::black), QSize(7, 7)));
    m_irap->attach(m_plot);
    m_bitrate = new QwtPlotCurve;
    m_bitrate->setPen(QPen(QColor(240, 140, 0), 2));
    m_bitrate->setYAxis(QwtPlot::yRight);
    m_bitrate->attach(m_plot);
    m_shown = new QwtPlotMarker;
    m_shown->setLineStyle(QwtPlotMarker::VLine);
    m_shown->setLinePen(QPen(QColor(0, 0, 0, 120), 3));
    m_shown->attach(m_plot);

    auto* picker = new QwtPlotPicker(m_plot->canvas());
    // One click selects one point, which is delivered through selected(QPointF).
    picker->setStateMachine(new QwtPickerClickPointMachine);
    connect(picker, qOverload<const QPointF&>(&QwtPlotPicker::selected), this, [this](const QPointF& point) {
        const int index = pictureAtX(point.x());
        if (index >= 0)
            emit pictureRequested(int(m_pictures[size_t(index)].decodeIndex), m_pictures[size_t(index)].poc);
    });
    auto* panner = new QwtPlotPanner(m_plot->canvas());
    panner->setMouseButton(Qt::RightButton);
    panner->setOrientations(Qt::Horizontal);
    auto* magnifier = new QwtPlotMagnifier(m_plot->canvas());
    // With both y axes excluded, the wheel zooms the x axis alone.
    magnifier->setAxisEnabled(QwtPlot::yLeft, false);
    magnifier->setAxisEnabled(QwtPlot::yRight, false);

    connect(m_outputOrder, &QCheckBox::toggled, this, &PictureSizeChart::setOutputOrder);
    // A new frame rate changes the bitrate curve, so everything is rebuilt.
    connect(m_frameRate, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this] { xRebuild(); });
}

PictureSizeChart::~PictureSizeChart() = default;

void PictureSizeChart::setPictures(const std::vector<PictureInfo>& pictures, double frameRate)
{
    // The chart keeps its own copy, so later changes to the caller's vector are not seen until the
    // next call.
    m_pictures = pictures;
    m_streamFrameRate = frameRate;
    xRebuild();
}

void PictureSizeChart::setOutputOrder(bool output)
{
    // When this runs from the checkbox's toggled signal the state already matches; the check makes
    // the method usable from outside as well.
    if (m_outputOrder->isChecked() != output)
        m_outputOrder->setChecked(output);
    m_plot->setAxisTitle(
        QwtPlot::xBottom, output ? tr("Picture (output order)") : tr("Picture (decoding order)"));
    xRebuild();
}

void PictureSizeChart::setShownPicture(int period, int poc)
{
    m_shownPeriod = period;
    m_shownPoc = poc;
    xRebuild();
}

int PictureSizeChart::pictureAtX(double x) const
{
    const bool output = m_outputOrder->isChecked();
    // Rounds to the nearest column, so x from 2.5 up to just under 3.5 selects the picture drawn
    // at 3.
    const long position = lround(x);
    for (size_t i = 0; i < m_pictures.size(); i++) {
        // In output order the column is the picture's output index; otherwise it is the decoding
        // position. The first match in decoding order wins.
        const long at = output ? m_pictures[i].outputIndex : long(i);
        if (at == position)
            return int(i);
    }
    return -1;
}

void PictureSizeChart::xRebuild()
{
    const bool output = m_outputOrder->isChecked();
    // A spin value of 0 means the rate reported by the stream.
    const double frameRate = m_frameRate->value() > 0 ? m_frameRate->value() : m_streamFrameRate;
    // A negative period means no picture is shown.
    m_shownIndex = m_shownPeriod >= 0 ? pictureIndexOf(m_pictures, uint32_t(m_shownPeriod), m_shownPoc) : -1;
    QVector<QPointF> bars, iraps, rate;
    m_bars->types.clear();
    // The moving bitrate runs over the pictures in the order shown.
    std::vector<PictureInfo> ordered;
    std::vector<double> rates;
    if (output) {
        ordered = m_pictures;
        // Stable, so pictures with equal output indices, such as several -1s, keep their decoding
        // order.
        std::stable_sort(ordered.begin(), ordered.end(),
            [](const PictureInfo& a, const PictureInfo& b) { return a.outputIndex < b.outputIndex; });
        const std::vector<double> byOutput = movingBitrate(ordered, frameRate);
        rates.assign(m_pictures.size(), 0.0);
        for (const PictureInfo& p : ordered) {
            if (p.outputIndex >= 0 && size_t(p.outputIndex) < byOutput.size())
                rates[p.decodeIndex] = byOutput[size_t(p.outputIndex)];
        }
    } else {
        rates = movingBitrate(m_pictures, frameRate);
    }
    for (size_t i = 0; i < m_pictures.size(); i++) {
        const PictureInfo& p = m_pictures[i];
        // In output order a picture without an output index (negative) is placed at its decoding
        // position.
        const double x = output && p.outputIndex >= 0 ? p.outputIndex : double(i);
        bars << QPointF(x, double(p.bytes));
        m_bars->types.push_back(p.mainSliceType());
        if (p.isIrap())
            iraps << QPointF(x, double(p.bytes));
        // No bitrate point without a frame rate, and none in output order for pictures without an
        // output index.
        if (frameRate > 0 && (!output || p.outputIndex >= 0))
            rate << QPointF(x, rates[i] / 1000);
        if (int(i) == m_shownIndex)
            m_shown->setXValue(x);
    }
    m_bars->setSamples(bars);
    m_irap->setSamples(iraps);
    // The loop visits pictures in decoding order, so in output order the x values are not
    // ascending; the curve is joined in sample order and needs them sorted.
    std::sort(rate.begin(), rate.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); });
    m_bitrate->setSamples(rate);
    // Hidden when the shown picture is not found among the pictures.
    m_shown->setVisible(m_shownIndex >= 0);
    m_plot->replot();
}
