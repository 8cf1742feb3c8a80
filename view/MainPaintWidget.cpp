#include "view/MainPaintWidget.h"

#include <QPalette>

MainPaintWidget::MainPaintWidget(QWidget* parent)
    : QWidget(parent)
{
    QPalette background = palette();
    background.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black, Qt::SolidPattern));
    setPalette(background);
    setAutoFillBackground(true);
    setAcceptDrops(true);
    setMouseTracking(true);
}
