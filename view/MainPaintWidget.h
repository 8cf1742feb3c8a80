#pragma once
// The picture view in the middle of the main window. For now it only paints
// its black background and remembers the display mode.

#include <QWidget>

class MainPaintWidget : public QWidget {
    Q_OBJECT

public:
    enum DisplayMode { PredictionMode = 0, TransformMode = 1 };

    explicit MainPaintWidget(QWidget* parent = nullptr);

    // Stores the mode; the caller repaints.
    void setDisplayMode(int mode) { m_displayMode = mode; }
    int displayMode() const { return m_displayMode; }

private:
    int m_displayMode = PredictionMode;
};
