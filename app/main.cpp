// Entry: the start-up notice, then the main window. An optional first
// argument is opened as a bitstream, as if chosen in the open dialog.
// ZENTRAVE_NO_NOTICE=1 skips the modal notice for scripted runs. The window
// takes its size and layout from the last run, or from the screen.

#include "app/WindowConventions.h"
#include "app/Zentrave.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStringList>

#ifndef ZENTRAVE_VERSION
#define ZENTRAVE_VERSION "unknown"
#endif

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Settings (recent files, window layout) live under this name.
    QCoreApplication::setOrganizationName(QStringLiteral("Zentrave"));
    QCoreApplication::setApplicationName(QStringLiteral("Zentrave"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZENTRAVE_VERSION));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Analyzer for H.265/HEVC bitstreams."));
    options.addHelpOption();
    options.addVersionOption();
    options.addPositionalArgument(QStringLiteral("FILE"),
        QStringLiteral("Annex B stream, or MP4/MOV/MKV/TS file holding HEVC, to open"),
        QStringLiteral("[FILE]"));
    options.process(application);

    const bool skipNotice = qEnvironmentVariableIntValue("ZENTRAVE_NO_NOTICE") == 1;
    Zentrave window(nullptr, skipNotice ? Zentrave::StartNotice::Skip : Zentrave::StartNotice::Show);
    if (!options.positionalArguments().isEmpty())
        window.openBitstream(options.positionalArguments().first());

    window.conventions()->restoreLayout();
    window.show();
    return application.exec();
}
