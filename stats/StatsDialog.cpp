#include "stats/StatsDialog.h"

#include "app/AppIcon.h"

StatsDialog::StatsDialog(QWidget* parent)
    : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("StatsDialog"));
    resize(592, 543);
    setWindowFlags(Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Stats"));
    setWindowIcon(applicationIcon());
}
