#pragma once
// Coded picture buffer fullness over time with the buffer size, underflows
// and overflows marked; from the stream's HRD and timing SEI, or a leaky
// bucket of the bitrate and size the user enters. Drawn with Qwt.

#include <QWidget>

#include "streaminfo/CpbModel.h"

class QDoubleSpinBox;
class QLabel;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;

class CpbChart : public QWidget {
    Q_OBJECT

public:
    explicit CpbChart(QWidget* parent = nullptr);

    // Uses the stream's HRD when it has one, else the entered leaky bucket.
    void setScan(const StreamScanner* scan);
    const CpbResult& result() const { return m_result; }
    bool fromStream() const { return m_fromStream; }
    void setLeakyBucket(double bitrate, double size);

private:
    void xCompute();
    void xPlot();

    const StreamScanner* m_scan = nullptr;
    QwtPlot* m_plot = nullptr;
    QwtPlotCurve* m_curve = nullptr;
    QwtPlotCurve* m_under = nullptr;
    QwtPlotCurve* m_over = nullptr;
    QwtPlotMarker* m_size = nullptr;
    QDoubleSpinBox* m_bitrate = nullptr;
    QDoubleSpinBox* m_bufferSize = nullptr;
    QDoubleSpinBox* m_frameRate = nullptr;
    QLabel* m_source = nullptr;
    CpbResult m_result;
    bool m_fromStream = false;
};
