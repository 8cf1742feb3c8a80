/*
 * Adds zoom and scroll-bar control on top of a MainPaintWidget. Each zoom command computes a scale
 * and offset and passes them to the view through setView, then lays out the two owned scroll bars
 * and calls onZoomChanged. An event filter on the view refits or relays the bars on resize and
 * turns Ctrl+wheel into zoom around the cursor. Moving a bar feeds its value back as an offset,
 * and m_updating stops the bars' own programmatic changes from doing so.
 */
#include "view/ViewZoom.h"

#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "view/MainPaintWidget.h"

ViewZoom::ViewZoom(MainPaintWidget* view)
    : QObject(view)
    , m_view(view)
    , m_horizontal(new QScrollBar(Qt::Horizontal, view))
    , m_vertical(new QScrollBar(Qt::Vertical, view))
{
    m_horizontal->setObjectName(QStringLiteral("viewHorizontalScrollBar"));
    m_vertical->setObjectName(QStringLiteral("viewVerticalScrollBar"));
    m_horizontal->hide();
    m_vertical->hide();
    connect(m_horizontal, &QScrollBar::valueChanged, this, &ViewZoom::scrolled);
    connect(m_vertical, &QScrollBar::valueChanged, this, &ViewZoom::scrolled);
    view->installEventFilter(this);
    // The view's own wheel zoom and drag pan end up here; they end fit mode, so a later resize
    // keeps the user's zoom instead of refitting.
    view->onViewChanged = [this] {
        m_fitMode = false;
        updateBars();
        if (onZoomChanged)
            onZoomChanged();
    };
}

double ViewZoom::fitScale(int w, int h, int viewW, int viewH)
{
    if (w <= 0 || h <= 0 || viewW <= 0 || viewH <= 0)
        return 1.0;
    // The smaller ratio makes both sides fit: a 1920x1080 picture in an 800x600 view gives
    // min(0.4167, 0.5556) = 0.4167.
    return std::min(double(viewW) / w, double(viewH) / h);
}

void ViewZoom::zoomToFit()
{
    m_fitMode = true;
    const int w = m_view->pictureWidth(), h = m_view->pictureHeight();
    // With no picture, fit mode is still recorded, so a resize after a picture arrives fits it.
    if (w <= 0 || h <= 0) {
        updateBars();
        return;
    }
    const double scale = fitScale(w, h, m_view->width(), m_view->height());
    // Centres the picture: in the example above the shown size is 800x450, giving offsets 0 and
    // (600 - 450) / 2 = 75.
    setView(scale, (m_view->width() - w * scale) / 2, (m_view->height() - h * scale) / 2);
}

// Dividing by the current scale makes the next scale exactly 1.
void ViewZoom::zoomActualSize() { zoomAroundCentre(1.0 / m_view->scale()); }

void ViewZoom::zoomAroundCentre(double factor)
{
    zoomAround(factor, m_view->width() / 2.0, m_view->height() / 2.0);
}

void ViewZoom::zoomAround(double factor, double x, double y)
{
    m_fitMode = false;
    const double s = m_view->scale();
    // Example: scale 2, offset 0, x 100 shows picture point 50; factor 1.25 gives scale 2.5 and
    // offset 100 - 100 * 1.25 = -25, and -25 + 50 * 2.5 = 100.
    const double next = s * factor;
    // The picture point under (x, y) stays there.
    setView(next, x - (x - m_view->offsetX()) * next / s, y - (y - m_view->offsetY()) * next / s);
}

void ViewZoom::setView(double scale, double offsetX, double offsetY)
{
    m_view->setView(scale, offsetX, offsetY);
    updateBars();
    if (onZoomChanged)
        onZoomChanged();
}

void ViewZoom::updateBars()
{
    const int viewW = m_view->width(), viewH = m_view->height();
    const double shownW = m_view->pictureWidth() * m_view->scale();
    const double shownH = m_view->pictureHeight() * m_view->scale();
    // The half-pixel slack stops rounding in fit mode from showing a bar for a picture that
    // exactly fits.
    const bool needH = shownW > viewW + 0.5;
    const bool needV = shownH > viewH + 0.5;
    const int extent = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // setRange and setValue emit valueChanged; m_updating makes scrolled() ignore those signals.
    m_updating = true;
    auto place = [](QScrollBar* bar, bool needed, double shown, int view, double offset) {
        bar->setVisible(needed);
        if (!needed)
            return;
        const int value = int(std::lround(-offset));
        // The range is widened to include the value, so a picture panned past its edge is not
        // clamped back by setValue.
        bar->setRange(std::min(0, value), std::max(int(std::ceil(shown)) - view, value));
        bar->setPageStep(view);
        bar->setSingleStep(std::max(1, view / 20));
        bar->setValue(value);
    };
    place(m_horizontal, needH, shownW, viewW, m_view->offsetX());
    place(m_vertical, needV, shownH, viewH, m_view->offsetY());
    m_horizontal->setGeometry(0, viewH - extent, viewW - (needV ? extent : 0), extent);
    m_vertical->setGeometry(viewW - extent, 0, extent, viewH - (needH ? extent : 0));
    m_updating = false;
}

void ViewZoom::scrolled()
{
    if (m_updating)
        return;
    m_fitMode = false;
    // A hidden bar's value means nothing, so that axis keeps the view's current offset.
    const double x = m_horizontal->isVisible() ? -m_horizontal->value() : m_view->offsetX();
    const double y = m_vertical->isVisible() ? -m_vertical->value() : m_view->offsetY();
    m_view->setView(m_view->scale(), x, y);
}

bool ViewZoom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::Resize) {
            if (m_fitMode)
                zoomToFit();
            else
                updateBars();
        } else if (event->type() == QEvent::Wheel) {
            auto* wheel = static_cast<QWheelEvent*>(event);
            if (wheel->modifiers() & Qt::ControlModifier) {
                // One standard notch is 120; two notches zoom by 1.25^2 = 1.5625.
                const double notches = wheel->angleDelta().y() / 120.0;
                if (notches != 0)
                    zoomAround(std::pow(kStep, notches), wheel->position().x(), wheel->position().y());
                // Ctrl+wheel is consumed even for a zero delta, so the view's own wheel zoom never
                // sees it.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
