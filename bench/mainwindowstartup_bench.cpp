// The main window with 2,000 pictures in its picture folder: start-up until the first paint, and
// a reload of the folder through the picture button.
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "platform/dialogs.h"
#include "platform/installfolder.h"
#include "platform/settingsstore.h"
#include "mainwindow/filelist.h"
#include "mainwindow/fmovarin.h"
#include "support/scripteddialogs.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int PICTURES = 2000;

// A private home, settings and install folder; the stored picture folder holds the pictures.
struct World
{
    QTemporaryDir dir;
    QString pictures;

    World()
    {
        const QString base = dir.path() + u'/';
        for (const char *variable :
             { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR" }) {
            const QString folder = base + QString::fromLatin1(variable);
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            qputenv(variable, QFile::encodeName(folder));
        }
        const QString install = base + u"install/"_s;
        QDir().mkpath(install);
        QFile conf(install + u"Movarin.conf"_s);
        if (conf.open(QIODevice::WriteOnly))
            conf.write("[General]\nDownloadUrl=http://127.0.0.1:1/\n");
        setInstallFolder(install);
        pictures = base + u"pictures/"_s;
        QDir().mkpath(pictures);
        for (int i = 0; i < PICTURES; ++i) {
            QFile f(pictures + u"picture %1.jpg"_s.arg(i, 4, 10, QLatin1Char('0')));
            if (f.open(QIODevice::WriteOnly))
                f.write("x");
        }
        storeSourceFolder(1, pictures);
        storeSourceFolder(2, install);
        storeSourceFolder(3, install);
    }
};

class FirstPaint : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject *, QEvent *event) override
    {
        painted = painted || event->type() == QEvent::Paint;
        return false;
    }
};

void BM_StartUpToFirstPaint(benchmark::State &state)
{
    World world;
    ScriptedDialogs dialogs;
    Dialogs::install(&dialogs);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        FMovarin window;
        FirstPaint paint;
        window.installEventFilter(&paint);
        window.Form_Load();
        window.show();
        while (!paint.painted)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        if (window.controls().File1->count() != PICTURES)
            state.SkipWithError("the picture list is incomplete");
    }
    Dialogs::install(nullptr);
}
BENCHMARK(BM_StartUpToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The window loading the folder through its button: the lock, the names and the closing message.
void BM_PictureButtonLoad(benchmark::State &state)
{
    World world;
    ScriptedDialogs dialogs;
    Dialogs::install(&dialogs);
    FMovarin window;
    window.Form_Load();
    window.show();
    for (auto _ : state) {
        dialogs.queueFolder(world.pictures);
        window.CmdInDir_Click();
    }
    Dialogs::install(nullptr);
}
BENCHMARK(BM_PictureButtonLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
