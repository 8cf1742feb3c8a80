#include "app/AppIcon.h"

#include <QCoreApplication>

QIcon applicationIcon()
{
    return QIcon(QCoreApplication::applicationDirPath() + "/image/QRL_F_big.ico");
}
