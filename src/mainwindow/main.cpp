#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/memorypolicy.h"
#include "platform/ui/qtdialogs.h"
#include "mainwindow/fmovarin.h"
#include "mainwindow/fmovarinrun.h"
#include "mainwindow/workerprogramhook.h"

int main(int argc, char *argv[])
{
    returnLargeBlocksAtOnce();
    QApplication app(argc, argv);
    // The window speaks Chinese whatever the system's language; so do Qt's own dialogs.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China),
                     QStringLiteral("qtbase"),
                     QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);
    QtDialogs dialogs;
    Dialogs::install(&dialogs);
    FMovarin window;
    installVideoRun(window);
    installWorkerProgramCheck(window);
    // A second instance ends here, before its window shows.
    if (!window.Form_Load())
        return 0;
    window.show();
    return app.exec();
}
