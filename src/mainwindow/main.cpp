#include <QApplication>

#include "fmovarin.h"
#include "fmovarinrunhost.h"
#include "qtdialogs.h"
#include "workerprogramhook.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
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
