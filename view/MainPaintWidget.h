#pragma once
// The picture view in the middle of the main window: the reconstructed
// picture in RGB, zoom around the pointer, pan by dragging, the coding
// structure overlays of the chosen display mode and the selection highlight.
// Overlay geometry is computed once per picture and per click by the
// collection pass; painting maps the stored primitives only.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QWidget>

#include <functional>

#include "view/collect/OverlayCollector.h"
#include "view/collect/OverlayLayers.h"

class TComPic;
struct FrameStatistics;

class MainPaintWidget : public QWidget {
    Q_OBJECT

public:
    // HeatMapMode: the picture, paintOverPicture, the CTU grid and CU splits.
    enum DisplayMode { PredictionMode = 0, TransformMode = 1, HeatMapMode = 2 };

    explicit MainPaintWidget(QWidget* parent = nullptr);
    ~MainPaintWidget() override;

    void setStatistics(FrameStatistics* statistics) { m_statistics = statistics; }
    // Converts the picture, rebuilds the grid and runs the collection pass;
    // a selection made by a click stays where it was, its tables refilled
    // from this picture. Null shows no picture and drops the selection. The
    // caller repaints.
    void setPicture(const TComPic* picture);
    const TComPic* picture() const { return m_picture; }
    // While false (the decoder works on another thread) a click reads no
    // picture: it pans only.
    void setPictureReadable(bool readable) { m_pictureReadable = readable; }
    bool pictureReadable() const { return m_pictureReadable; }
    // Forgets the picture but keeps what is drawn of it.
    void releasePicture() { m_picture = nullptr; }
    // Shows a picture converted and collected before (by the picture cache):
    // no decoded picture behind it until attachPicture, so clicks only pan.
    // A selection kept from a click asks for it (onPictureWanted), its
    // tables blank until it comes.
    void setConvertedPicture(const QImage& rgb, const OverlayLayers& layers,
        const FrameStatistics& statistics, const std::string& pictureSizeText);
    // The decoded picture of what is shown, handed over later (readable
    // during the call): a click made before it came, or the selection kept
    // from the picture before, is answered now.
    void attachPicture(const TComPic* picture);
    // Called when a click, the pointer or the selection needs the decoded
    // picture of a picture shown without one.
    std::function<void()> onPictureWanted;

    // Stores the mode; the caller repaints.
    void setDisplayMode(int mode) { m_displayMode = mode; }
    int displayMode() const { return m_displayMode; }

    double scale() const { return m_scale; }
    double offsetX() const { return m_offsetX; }
    double offsetY() const { return m_offsetY; }
    int mouseX() const { return m_mouseX; }
    int mouseY() const { return m_mouseY; }
    const QImage& image() const { return m_image; }
    const OverlayLayers& layers() const { return m_layers; }
    const SelectionInfo& selection() const { return m_selection; }
    const OverlayCollector& collector() const { return m_collector; }

    // Sets zoom and pan at once (zoom to fit, 100%, scroll bars) and repaints.
    void setView(double scale, double offsetX, double offsetY);
    int pictureWidth() const { return int(m_picWidth); }
    int pictureHeight() const { return int(m_picHeight); }
    // Called after the wheel or a drag changed the zoom or the pan.
    std::function<void()> onViewChanged;
    // Called with the picture sample under the pointer as it moves.
    std::function<void(int x, int y)> onPointerMoved;
    // Paints over the picture in picture sample coordinates (heat maps).
    std::function<void(QPainter&)> paintOverPicture;
    // Paints a picture in its place in every mode (decoding stages).
    std::function<void(QPainter&)> paintStage;

    // True when a segment between widget points may show in a w x h widget.
    static bool isLineVisible(const QPoint& p1, const QPoint& p2, int w, int h);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPoint mapPoint(int32_t x, int32_t y) const;
    QRect mapRect(const OverlayRect& r) const;
    void drawLines(const std::vector<OverlayLine>& lines, const QPen& pen, bool tested);
    void drawIntraGroup();
    void drawInterGroup();
    void drawQpGroup();
    void drawHighlight(const SelectionRect& r, double margin, const QColor& colour);
    void drawArrow(const QPoint& p1, const QPoint& p2, bool withHead);
    void fillSelectionTables();
    // The selection rows with m_selection (its lists empty), the other
    // tables blank.
    void blankSelectionTables();

    int m_displayMode = PredictionMode;
    double m_offsetX = 0;
    double m_offsetY = 0;
    double m_scale = 1.0;
    bool m_leftDown = false;
    QPointF m_lastPos;
    int32_t m_mouseX = -1;
    int32_t m_mouseY = -1;
    uint32_t m_picWidth = 0;
    uint32_t m_picHeight = 0;
    QImage m_image;
    const TComPic* m_picture = nullptr;
    bool m_pictureReadable = true;
    bool m_clickPending = false; // at the selected position, for attachPicture
    // Where the last click was: the selection a new picture keeps.
    bool m_selected = false;
    int32_t m_selectX = -1;
    int32_t m_selectY = -1;
    OverlayCollector m_collector;
    OverlayLayers m_layers;
    SelectionInfo m_selection;
    FrameStatistics* m_statistics = nullptr;
    QPainter m_painter;
    QRect m_exposed; // of the paint event under way
};
