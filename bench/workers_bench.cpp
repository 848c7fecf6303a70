// A run of 20 videos (10-second audio, four 1920x1080 pictures per video, 960x540 output) made
// by 1, 2, 4 and 8 worker programs, against the same run made in the main program alone.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include "imaging/pictureservices.h"
#include "pipeline/run/tmpfolder.h"
#include "pipeline/run/videomaker.h"
#include "pipeline/workers/workerdispatch.h"
#include "support/testmedia.h"
#include "../tests/pipeline/testrunhost.h"
#include "benchrunfolders.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int VIDEOS = 20;
constexpr double AUDIO_SECONDS = 10;

struct Setup
{
    QTemporaryDir dir;
    RunOptions options;
    RunLists lists;
    RunEnvironment environment;
    bool ok = false;

    Setup()
    {
        layOutRunFolders(dir.path() + u'/', options, environment);
        options.outputSize = u"960x540"_s;
        options.picturesPerVideo = 3;
        options.requiredPosition = 0;
        options.stretchToFrame = false;
        options.noRepeats = false;
        options.limitRun = true;
        options.runLimitText = QString::number(VIDEOS);
        ok = picture(options.mustDir + u"must.jpg"_s, 0)
            && testmedia::makeAudio(options.audioDir + u"dub.mp3"_s, AUDIO_SECONDS);
        for (int i = 1; i <= 3; ++i) {
            const QString name = u"picture%1.jpg"_s.arg(i);
            ok = ok && picture(options.picDir + name, i);
            lists.pictures << name;
        }
        lists.pictureFiles = lists.pictures;
        lists.required = lists.requiredFiles = { u"must.jpg"_s };
        lists.audio = lists.audioFiles = { u"dub.mp3"_s };
        // What the run driver prepares: the black canvas at the output size.
        const QString canvas = environment.dataDir + u"BlackCanvas.jpg"_s;
        ok = ok && QFile::copy(testmedia::distDir() + u"BlackCanvas.dll"_s, canvas)
            && ZoomPic(canvas, canvas, 960, 540);
    }

    // A busy test pattern, so that scaling and encoding see real picture content.
    static bool picture(const QString &path, int seed)
    {
        return testmedia::runEncoder({ u"-v"_s,
                                       u"error"_s,
                                       u"-y"_s,
                                       u"-f"_s,
                                       u"lavfi"_s,
                                       u"-i"_s,
                                       u"testsrc2=s=1920x1080:r=1"_s,
                                       u"-ss"_s,
                                       QString::number(seed),
                                       u"-frames:v"_s,
                                       u"1"_s,
                                       path });
    }

    void clearOutput() const
    {
        QDir out(options.outputDir);
        for (const QString &name : out.entryList(QDir::Files))
            out.remove(name);
    }

    static Setup &instance()
    {
        static Setup setup;
        return setup;
    }
};

void report(benchmark::State &state, int made, double seconds)
{
    if (made != VIDEOS)
        state.SkipWithError("the run did not make its videos");
    state.counters["videos"] = made;
    state.counters["videos_per_min"] = made * 60.0 / seconds;
    state.counters["cores"] = QThread::idealThreadCount();
}

void mainProgramAlone(benchmark::State &state)
{
    Setup &s = Setup::instance();
    if (!s.ok) {
        state.SkipWithError("cannot make the media");
        return;
    }
    for (auto _ : state) {
        TestRunHost host;
        host.options = s.options;
        host.lists = s.lists;
        host.environment = s.environment;
        QElapsedTimer clock;
        clock.start();
        const Result<DirectoryHandle> tmpFolder
            = openTmpFolder(s.environment.tmpRoot, TMP_FOLDER_NAME);
        for (int pass = 1; pass <= VIDEOS; ++pass) {
            const VideoRequest request { s.options.outputDir,
                                         tmpFolder,
                                         s.options.requiredPosition,
                                         s.options.frameSize().value_or(QSize()),
                                         s.options.picturesPerVideo,
                                         s.options.outputType,
                                         pass };
            MakeOneVideo(host, request, [] { return false; });
        }
        report(state, host.made, clock.elapsed() / 1000.0);
        state.PauseTiming();
        s.clearOutput();
        state.ResumeTiming();
    }
}

void workerRun(benchmark::State &state)
{
    Setup &s = Setup::instance();
    if (!s.ok) {
        state.SkipWithError("cannot make the media");
        return;
    }
    RunOptions options = s.options;
    options.useWorkers = true;
    options.workerCount = static_cast<int>(state.range(0));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        copyWorkerEncoders(testmedia::distDir(), s.environment.dataDir, options.workerCount);
        const int made = DispatchWorkers(options, s.environment, testmedia::distDir(), {});
        report(state, made, clock.elapsed() / 1000.0);
        state.PauseTiming();
        s.clearOutput();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(mainProgramAlone)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(workerRun)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
