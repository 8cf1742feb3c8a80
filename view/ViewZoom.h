#pragma once
// Zoom commands of the picture view: zoom to fit (kept while the view is
// resized until the user zooms or pans), 100%, zoom in and out by steps,
// Ctrl+wheel, and scroll bars when the picture is larger than the view. The
// plain wheel zoom and the drag pan of the view itself stay as they are.

#include <QObject>

#include <functional>

class MainPaintWidget;
class QScrollBar;

class ViewZoom : public QObject {
    Q_OBJECT

public:
    static constexpr double kStep = 1.25;

    explicit ViewZoom(MainPaintWidget* view);

    // The scale that shows a whole picture of w x h in a view of viewW x viewH.
    static double fitScale(int w, int h, int viewW, int viewH);

    void zoomToFit();
    void zoomActualSize();
    void zoomIn() { zoomAroundCentre(kStep); }
    void zoomOut() { zoomAroundCentre(1 / kStep); }
    bool fitMode() const { return m_fitMode; }

    QScrollBar* horizontalBar() const { return m_horizontal; }
    QScrollBar* verticalBar() const { return m_vertical; }

    // Called after every change of zoom (status bar).
    std::function<void()> onZoomChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void zoomAround(double factor, double x, double y);
    void zoomAroundCentre(double factor);
    void setView(double scale, double offsetX, double offsetY);
    void updateBars();
    void scrolled();

    MainPaintWidget* m_view;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
    bool m_fitMode = false;
    bool m_updating = false;
};
