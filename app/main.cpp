// Entry: the start-up notice, then the main window. An optional first
// argument is opened as a bitstream, as if chosen in the open dialog.
// ZENTRAVE_NO_NOTICE=1 skips the modal notice for scripted runs. The window
// takes its size and layout from the last run, or from the screen.

#include "app/WindowConventions.h"
#include "app/Zentrave.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Settings (recent files, window layout) live under this name.
    QCoreApplication::setOrganizationName(QStringLiteral("Zentrave"));
    QCoreApplication::setApplicationName(QStringLiteral("Zentrave"));

    const bool skipNotice = qEnvironmentVariableIntValue("ZENTRAVE_NO_NOTICE") == 1;
    Zentrave window(nullptr, skipNotice ? Zentrave::StartNotice::Skip : Zentrave::StartNotice::Show);
    const QStringList arguments = application.arguments();
    if (arguments.size() > 1)
        window.openBitstream(arguments.at(1));

    window.conventions()->restoreLayout();
    window.show();
    return application.exec();
}
