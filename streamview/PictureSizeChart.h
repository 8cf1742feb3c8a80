#pragma once
// Picture sizes as bars (decoding or output order), coloured by slice type,
// IRAP pictures marked, the moving one-second bitrate on the right axis, the
// shown picture highlighted; a click asks for a picture, the wheel zooms and
// the right button pans along the stream. Drawn with Qwt.

#include <QWidget>

#include <vector>

#include "streaminfo/StreamScan.h"

class QCheckBox;
class QDoubleSpinBox;
class QwtPlot;
class QwtPlotCurve;
class QwtPlotMarker;
class SizeBars;

class PictureSizeChart : public QWidget {
    Q_OBJECT

public:
    explicit PictureSizeChart(QWidget* parent = nullptr);
    ~PictureSizeChart() override;

    void setPictures(const std::vector<PictureInfo>& pictures, double frameRate);
    // The picture on display, by its period (coded video sequence) and POC.
    void setShownPicture(int period, int poc);
    // Decoding-order index of the highlighted picture, or -1.
    int shownPicture() const { return m_shownIndex; }
    void setOutputOrder(bool output);
    // The picture whose bar is nearest to an x position in plot coordinates, or -1.
    int pictureAtX(double x) const;
    QwtPlot* plot() const { return m_plot; }

signals:
    // A picture by its decoding-order position, with its POC.
    void pictureRequested(int decodeIndex, int poc);

private:
    void xRebuild();

    QwtPlot* m_plot = nullptr;
    SizeBars* m_bars = nullptr;
    QwtPlotCurve* m_irap = nullptr;
    QwtPlotCurve* m_bitrate = nullptr;
    QwtPlotMarker* m_shown = nullptr;
    QCheckBox* m_outputOrder = nullptr;
    QDoubleSpinBox* m_frameRate = nullptr;
    std::vector<PictureInfo> m_pictures;
    double m_streamFrameRate = 0;
    int m_shownPeriod = -1;
    int m_shownPoc = -1;
    int m_shownIndex = -1;
};
