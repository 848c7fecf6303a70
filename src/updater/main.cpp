#include <cstdio>

#include <QApplication>
#include <QFileInfo>

#include "platform/shellstart.h"
#include "platform/ui/qtdialogs.h"
#include "windowautomation/xconnection.h"
#include "updater/runupdater.h"

// The updater: unpacks an update and restarts the program, or watches or restarts a program.
// Exit status: 0 done, 1 the update failed (the user was told), 2 a bad command line, 3 no X
// display to show messages on.
int main(int argc, char *argv[])
{
    const QString line = programCommandLine(argc, argv);
    if (!xDisplay()) {
        std::fprintf(stderr, "Tobrel.exe: %s\n", qPrintable(xDisplayProblem()));
        return 3;
    }
    QApplication app(argc, argv);
    QtDialogs dialogs;
    Dialogs::install(&dialogs);
    return runUpdater(line, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}
