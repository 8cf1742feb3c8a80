// Entry: the start-up notice, then the main window. An optional first
// argument is opened as a bitstream, as if chosen in the open dialog.
// ZENTRAVE_NO_NOTICE=1 skips the modal notice for scripted runs.

#include "app/Zentrave.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);

    const bool skipNotice = qEnvironmentVariableIntValue("ZENTRAVE_NO_NOTICE") == 1;
    Zentrave window(nullptr, skipNotice ? Zentrave::StartNotice::Skip : Zentrave::StartNotice::Show);
    const QStringList arguments = application.arguments();
    if (arguments.size() > 1)
        window.openBitstream(arguments.at(1));

    window.show();
    return application.exec();
}
