#pragma once
// The picture view in the middle of the main window. For now it only paints
// its black background and remembers the display mode.

#include <QWidget>

class TComPic;

class MainPaintWidget : public QWidget {
    Q_OBJECT

public:
    enum DisplayMode { PredictionMode = 0, TransformMode = 1 };

    explicit MainPaintWidget(QWidget* parent = nullptr);

    // Stores the mode; the caller repaints.
    void setDisplayMode(int mode) { m_displayMode = mode; }
    int displayMode() const { return m_displayMode; }

    // The picture to show (owned by the decoder), or none.
    void setPicture(const TComPic* picture) { m_picture = picture; }
    const TComPic* picture() const { return m_picture; }

private:
    int m_displayMode = PredictionMode;
    const TComPic* m_picture = nullptr;
};
