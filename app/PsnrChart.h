#pragma once
// PSNR of Y, Cb and Cr along the stream (output order) after a comparison
// with the source; identical pictures (infinite PSNR) sit on the top line.
// The shown picture is marked; a click asks for the picture there.

#include <QWidget>

#include <vector>

#include "compare/SourceComparison.h"

class QLabel;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;

class PsnrChart : public QWidget {
    Q_OBJECT

public:
    explicit PsnrChart(QWidget* parent = nullptr);
    void setPictures(const std::vector<ComparedPicture>& pictures, const QString& message);
    void setShownIndex(int64_t outputIndex);
    // The compared picture nearest to an x position in plot coordinates, or -1.
    int pictureAtX(double x) const;
    // The value the top line stands for (infinite PSNR).
    double infiniteLine() const { return m_top; }
    QwtPlot* plot() const { return m_plot; }

signals:
    // A picture by its position in output order, with its POC.
    void pictureRequested(int outputIndex, int poc);

private:
    QwtPlot* m_plot = nullptr;
    QwtPlotCurve* m_curves[3] = {};
    QwtPlotMarker* m_shown = nullptr;
    QLabel* m_message = nullptr;
    std::vector<ComparedPicture> m_pictures;
    double m_top = 100;
};
