/*
 * Looks for the application icon in three places: the .ico in an image folder beside the
 * executable, then the installed PNG under ../share/icons, then the theme icon named zentrave.
 */
#include "app/AppIcon.h"

#include <QCoreApplication>
#include <QFile>

QIcon applicationIcon()
{
    const QString beside = QCoreApplication::applicationDirPath() + "/image/QRL_F_big.ico";
    if (QFile::exists(beside))
        return QIcon(beside);
    // Installed: the icon of the desktop entry.
    const QString installed
        = QCoreApplication::applicationDirPath() + "/../share/icons/hicolor/64x64/apps/zentrave.png";
    if (QFile::exists(installed))
        return QIcon(installed);
    return QIcon::fromTheme(QStringLiteral("zentrave"));
}
