/*
 * Plots Y, Cb and Cr PSNR against each compared picture's output index, one Qwt curve per plane,
 * with a vertical marker for the picture on display. setPictures keeps a copy of the pictures
 * because the click picker later maps an x position back to the nearest one and emits its output
 * index and POC. Infinite values are drawn at a computed top value that is also written into the
 * axis title.
 */
#include "app/PsnrChart.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include <qwt_legend.h>
#include <qwt_picker_machine.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_picker.h>

PsnrChart::PsnrChart(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);
    m_plot = new QwtPlot(this);
    m_plot->setCanvasBackground(Qt::white);
    m_plot->setAxisTitle(QwtPlot::xBottom, tr("Output picture"));
    m_plot->setAxisTitle(QwtPlot::yLeft, tr("PSNR (dB)"));
    m_plot->insertLegend(new QwtLegend, QwtPlot::BottomLegend);
    auto* grid = new QwtPlotGrid;
    grid->setMajorPen(QPen(QColor(220, 220, 220)));
    grid->attach(m_plot);
    const char* names[] = { "Y", "Cb", "Cr" };
    const QColor colours[] = { QColor(40, 40, 40), QColor(30, 90, 220), QColor(210, 40, 40) };
    // Y gets a 2-pixel pen; the chroma curves get 1-pixel pens.
    for (int c = 0; c < 3; c++) {
        m_curves[c] = new QwtPlotCurve(tr(names[c]));
        m_curves[c]->setPen(QPen(colours[c], c == 0 ? 2 : 1));
        m_curves[c]->attach(m_plot);
    }
    m_shown = new QwtPlotMarker;
    m_shown->setLineStyle(QwtPlotMarker::VLine);
    m_shown->setLinePen(QPen(QColor(0, 0, 0, 120), 3));
    m_shown->attach(m_plot);
    m_shown->hide();
    layout->addWidget(m_plot, 1);

    auto* picker = new QwtPlotPicker(m_plot->canvas());
    picker->setStateMachine(new QwtPickerClickPointMachine);
    // The click-point machine reports a single click; the nearest compared picture in x is chosen,
    // wherever the click falls vertically.
    connect(picker, qOverload<const QPointF&>(&QwtPlotPicker::selected), this, [this](const QPointF& point) {
        const int i = pictureAtX(point.x());
        // -1 only when no pictures are set.
        if (i >= 0)
            emit pictureRequested(int(m_pictures[size_t(i)].outputIndex), m_pictures[size_t(i)].poc);
    });
}

void PsnrChart::setPictures(const std::vector<ComparedPicture>& pictures, const QString& message)
{
    m_pictures = pictures;
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
    double highest = 0;
    bool infinite = false;
    // Only the planes a picture has count, so a picture with one plane adds no chroma values.
    for (const ComparedPicture& p : pictures)
        for (int c = 0; c < p.metrics.planes; c++) {
            if (std::isinf(p.metrics.psnr[c]))
                infinite = true;
            else
                highest = std::max(highest, p.metrics.psnr[c]);
        }
    // The top line sits at least 10 dB above the highest finite value, rounded up to tens: highest
    // 47.3 gives ceil(5.73) × 10 = 60, highest 40 gives 50, and all-infinite input (highest 0)
    // gives 10.
    m_top = infinite ? std::ceil(highest / 10 + 1) * 10 : highest;
    for (int c = 0; c < 3; c++) {
        QVector<QPointF> points;
        for (const ComparedPicture& p : pictures)
            if (c < p.metrics.planes)
                points.append(QPointF(
                    double(p.outputIndex), std::isinf(p.metrics.psnr[c]) ? m_top : p.metrics.psnr[c]));
        m_curves[c]->setSamples(points);
    }
    // The title states which value stands for identical pictures only when such a picture exists.
    m_plot->setAxisTitle(
        QwtPlot::yLeft, infinite ? tr("PSNR (dB); %1 = identical").arg(m_top) : tr("PSNR (dB)"));
    m_plot->replot();
}

void PsnrChart::setShownIndex(int64_t outputIndex)
{
    // A negative index hides the marker.
    m_shown->setVisible(outputIndex >= 0);
    m_shown->setXValue(double(outputIndex));
    m_plot->replot();
}

int PsnrChart::pictureAtX(double x) const
{
    int best = -1;
    double distance = 0;
    for (size_t i = 0; i < m_pictures.size(); i++) {
        const double d = std::fabs(double(m_pictures[i].outputIndex) - x);
        // With a strict comparison, a tie between two pictures keeps the earlier one.
        if (best < 0 || d < distance) {
            best = int(i);
            distance = d;
        }
    }
    return best;
}
