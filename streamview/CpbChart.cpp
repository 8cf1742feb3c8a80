/*
 * Shows coded picture buffer fullness for one scanned stream. setScan calls xCompute, which uses
 * cpbFromStream when the stream carries its own buffer parameters and otherwise the leaky bucket
 * from the spin boxes. Both paths fill m_result, and xPlot draws it as a fullness line, underflow
 * crosses, overflow triangles and a dashed buffer-size line. The spin boxes hold kbit/s and kbit
 * while setLeakyBucket takes bits, so callers multiply by 1000.
 */
#include "streamview/CpbChart.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_magnifier.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_panner.h>
#include <qwt_symbol.h>

CpbChart::CpbChart(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    m_source = new QLabel(this);
    m_bitrate = new QDoubleSpinBox(this);
    m_bitrate->setRange(1, 1e6);
    m_bitrate->setValue(1000);
    m_bitrate->setSuffix(tr(" kbit/s"));
    m_bufferSize = new QDoubleSpinBox(this);
    m_bufferSize->setRange(1, 1e6);
    m_bufferSize->setValue(2000);
    m_bufferSize->setSuffix(tr(" kbit"));
    m_frameRate = new QDoubleSpinBox(this);
    // A frame rate of 0 shows as "from stream" and makes setLeakyBucket use the stream's own rate.
    m_frameRate->setRange(0, 1000);
    m_frameRate->setSpecialValueText(tr("from stream"));
    auto* apply = new QPushButton(tr("Leaky bucket"), this);
    controls->addWidget(m_source);
    controls->addStretch();
    controls->addWidget(new QLabel(tr("Bitrate"), this));
    controls->addWidget(m_bitrate);
    controls->addWidget(new QLabel(tr("Buffer"), this));
    controls->addWidget(m_bufferSize);
    controls->addWidget(new QLabel(tr("Frame rate"), this));
    controls->addWidget(m_frameRate);
    controls->addWidget(apply);
    layout->addLayout(controls);

    m_plot = new QwtPlot(this);
    m_plot->setCanvasBackground(Qt::white);
    m_plot->setAxisTitle(QwtPlot::xBottom, tr("Seconds"));
    m_plot->setAxisTitle(QwtPlot::yLeft, tr("kbit in buffer"));
    layout->addWidget(m_plot, 1);
    m_curve = new QwtPlotCurve;
    m_curve->setPen(QPen(QColor(40, 90, 200), 1.5));
    m_curve->attach(m_plot);
    m_under = new QwtPlotCurve;
    m_under->setStyle(QwtPlotCurve::NoCurve);
    m_under->setSymbol(new QwtSymbol(QwtSymbol::XCross, QBrush(), QPen(Qt::red, 2), QSize(10, 10)));
    m_under->attach(m_plot);
    m_over = new QwtPlotCurve;
    m_over->setStyle(QwtPlotCurve::NoCurve);
    m_over->setSymbol(new QwtSymbol(QwtSymbol::Triangle, QBrush(Qt::red), QPen(Qt::red), QSize(9, 9)));
    m_over->attach(m_plot);
    m_size = new QwtPlotMarker;
    m_size->setLineStyle(QwtPlotMarker::HLine);
    m_size->setLinePen(QPen(Qt::darkGray, 1, Qt::DashLine));
    m_size->attach(m_plot);
    // Panning by dragging and zooming both act on the plot canvas.
    new QwtPlotPanner(m_plot->canvas());
    new QwtPlotMagnifier(m_plot->canvas());

    // The button always computes a leaky bucket, even for a stream that has its own buffer
    // parameters.
    connect(apply, &QPushButton::clicked, this,
        [this] { setLeakyBucket(m_bitrate->value() * 1000, m_bufferSize->value() * 1000); });
}

void CpbChart::setScan(const StreamScanner* scan)
{
    m_scan = scan;
    xCompute();
}

void CpbChart::xCompute()
{
    // Without a scan, or when the stream gives no buffer parameters, the leaky bucket from the
    // spin boxes is used instead.
    m_fromStream = m_scan && cpbFromStream(*m_scan, m_result);
    if (m_fromStream) {
        m_source->setText(tr("Stream HRD: %1 kbit/s, buffer %2 kbit, %3")
                              .arg(m_result.bitrate / 1000)
                              .arg(m_result.size / 1000)
                              .arg(m_result.cbr ? QStringLiteral("CBR") : QStringLiteral("VBR")));
        xPlot();
    } else {
        setLeakyBucket(m_bitrate->value() * 1000, m_bufferSize->value() * 1000);
    }
}

void CpbChart::setLeakyBucket(double bitrate, double size)
{
    // Cleared before the scan check, so fromStream() returns false even when nothing gets
    // computed.
    m_fromStream = false;
    // Without a scan, the previous result and plot stay as they are.
    if (!m_scan)
        return;
    double frameRate = m_frameRate->value() > 0 ? m_frameRate->value() : streamFrameRate(*m_scan);
    // 25 frames/s is used when neither the spin box nor the stream gives a positive rate.
    if (frameRate <= 0)
        frameRate = 25;
    m_result = cpbLeakyBucket(*m_scan, bitrate, size, frameRate);
    m_source->setText(tr("Leaky bucket: %1 kbit/s, buffer %2 kbit, %3 frames/s")
                          .arg(bitrate / 1000)
                          .arg(size / 1000)
                          .arg(frameRate));
    xPlot();
}

void CpbChart::xPlot()
{
    QVector<QPointF> points, under, over;
    if (!m_result.curve.empty())
        points << QPointF(0, 0); // arrival starts at time 0
    for (const CpbPoint& p : m_result.curve)
        points << QPointF(p.time, p.bits / 1000);
    // Picture n's underflow or overflow is marked at curve point 2n, so this relies on the curve
    // holding two points per picture with picture n's at the even index.
    for (uint32_t n : m_result.underflows)
        under << QPointF(m_result.curve[2 * n].time, m_result.curve[2 * n].bits / 1000);
    for (uint32_t n : m_result.overflows)
        over << QPointF(m_result.curve[2 * n].time, m_result.curve[2 * n].bits / 1000);
    m_curve->setSamples(points);
    m_under->setSamples(under);
    m_over->setSamples(over);
    // Everything is shown in kbit, so the buffer-size line is divided by 1000 like the curve
    // points.
    m_size->setYValue(m_result.size / 1000);
    // Autoscaling after new samples lets the axis fit the new fullness range.
    m_plot->setAxisAutoScale(QwtPlot::yLeft);
    m_plot->replot();
}
