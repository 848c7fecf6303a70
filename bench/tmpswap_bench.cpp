// Real runs with the real encoder while another thread exchanges the folder they work in with a
// folder of the user's, 10,000 times in all: a worker's subfolder and "MvrTmp" during the
// worker's run loop, "MvrTmp" during the main program's videos. Counts the user's files that
// were deleted, changed or added (goal 0) and the videos that came out whole.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "pipeline/run/tmpfolder.h"
#include "pipeline/run/videomaker.h"
#include "pipeline/workers/workercommandline.h"
#include "pipeline/workers/workerdispatch.h"
#include "support/folderswapper.h"
#include "support/testmedia.h"
#include "worker/workerloop.h"
#include "worker/workersources.h"
#include "../tests/pipeline/testrunhost.h"
#include "benchrunfolders.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int TOTAL_SWAPS = 10000;
constexpr int SWAPS_PER_ROUND = 2000;
// A pause after each exchange, so that the swaps spread over many videos.
constexpr int PAUSE_MICROSECONDS = 2000;
constexpr int WORKER = 4;
constexpr double AUDIO_SECONDS = 1.0;

struct Setup
{
    QTemporaryDir dir;
    TestRunHost host;
    bool ok = false;

    Setup()
    {
        RunOptions &o = host.options;
        RunEnvironment &e = host.environment;
        layOutRunFolders(dir.path() + u'/', o, e);
        o.outputSize = u"160x90"_s;
        o.outputType = u"mp4"_s;
        o.picturesPerVideo = 2;
        o.requiredPosition = 0;
        o.limitRun = true;
        o.useWorkers = true;
        o.runLimitText = u"1000"_s;
        ok = testmedia::makePicture(o.picDir + u"a.jpg"_s, 96, 64, Qt::red)
            && testmedia::makePicture(o.picDir + u"b.jpg"_s, 64, 96, Qt::green)
            && testmedia::makePicture(o.mustDir + u"must.jpg"_s, 64, 64, Qt::blue)
            && testmedia::makeAudio(o.audioDir + u"dub.mp3"_s, AUDIO_SECONDS)
            && testmedia::makePicture(e.dataDir + u"BlackCanvas.jpg"_s, 160, 90, Qt::black);
        host.lists.pictures = host.lists.pictureFiles = { u"a.jpg"_s, u"b.jpg"_s };
        host.lists.required = host.lists.requiredFiles = { u"must.jpg"_s };
        host.lists.audio = host.lists.audioFiles = { u"dub.mp3"_s };
        copyWorkerEncoders(testmedia::distDir(), e.dataDir, WORKER);
    }

    QString tmpFolder() const { return host.environment.tmpRoot + u"MvrTmp"_s; }
};

struct Tally
{
    int swaps = 0;
    int touched = 0;
    int videos = 0;
    int whole = 0;
};

// Counts the output folder's videos, and those as long as the audio, and empties it.
void countVideos(const Setup &s, Tally &tally)
{
    QDir out(s.host.options.outputDir);
    for (const QString &name : out.entryList(QDir::Files | QDir::Hidden)) {
        ++tally.videos;
        const testmedia::Probe p = testmedia::probe(out.filePath(name));
        if (p.ok && p.videoStreams == 1 && std::abs(p.duration - AUDIO_SECONDS) < 0.15)
            ++tally.whole;
        out.remove(name);
    }
}

// One round: swaps of target with a fresh decoy while run works, until the round's swaps are
// done.
void round(Setup &s,
           const QString &target,
           const QString &startWhenExists,
           const std::function<void(const FolderSwapper &)> &run,
           Tally &tally)
{
    const DecoyFolder decoy(s.dir.filePath(u"user folder"_s));
    if (!decoy.isValid())
        return;
    FolderSwapper swapper(
        target, decoy.path(), startWhenExists, PAUSE_MICROSECONDS, SWAPS_PER_ROUND);
    run(swapper);
    tally.swaps += swapper.stop();
    const int touched = decoy.touchedFiles({ target });
    // A decoy that is nowhere to be found was deleted whole: every one of its files counts.
    tally.touched += touched < 0 ? decoy.fileCount() : touched;
    countVideos(s, tally);
    QDir(decoy.path()).removeRecursively();
}

void workerRound(Setup &s, const QString &target, Tally &tally)
{
    WorkerCommandLine line = workerCommandLine(s.host.options, s.host.environment, WORKER);
    line.shareCount = 1000;
    const Result<WorkerSources> sources = listWorkerSources(line);
    if (!sources.ok())
        return;
    const QString firstFrame = s.tmpFolder() + u"/%1/000001.jpg"_s.arg(WORKER);
    round(
        s,
        target,
        firstFrame,
        [&](const FolderSwapper &swapper) {
            (void)RunWorkerLoop(
                line, *sources, [&swapper] { return swapper.swaps() >= SWAPS_PER_ROUND; });
        },
        tally);
}

void mainProgramRound(Setup &s, Tally &tally)
{
    round(
        s,
        s.tmpFolder(),
        s.tmpFolder() + u"/000001.jpg"_s,
        [&](const FolderSwapper &swapper) {
            const Result<DirectoryHandle> tmpFolder
                = openTmpFolder(s.host.environment.tmpRoot, TMP_FOLDER_NAME);
            if (!tmpFolder)
                return;
            const RunOptions &o = s.host.options;
            for (int pass = 1; swapper.swaps() < SWAPS_PER_ROUND; ++pass) {
                const VideoRequest request { o.outputDir,
                                             tmpFolder,
                                             o.requiredPosition,
                                             o.frameSize().value_or(QSize()),
                                             o.picturesPerVideo,
                                             o.outputType,
                                             pass };
                MakeOneVideo(s.host, request, [] { return false; });
            }
        },
        tally);
}

void swapsDuringRuns(benchmark::State &state)
{
    Setup s;
    if (!s.ok) {
        state.SkipWithError("cannot make the media");
        return;
    }
    const QString workerFolder = s.tmpFolder() + u'/' + QString::number(WORKER);
    Tally tally;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        for (int turn = 0; tally.swaps < TOTAL_SWAPS; ++turn) {
            const int before = tally.swaps;
            switch (turn % 3) {
            case 0:
                workerRound(s, workerFolder, tally);
                break;
            case 1:
                workerRound(s, s.tmpFolder(), tally);
                break;
            default:
                mainProgramRound(s, tally);
            }
            if (tally.swaps == before) {
                state.SkipWithError("a round did no swap");
                break;
            }
        }
    }
    state.counters["swaps"] = tally.swaps;
    state.counters["user_files_touched"] = tally.touched;
    state.counters["videos"] = tally.videos;
    state.counters["videos_whole"] = tally.whole;
    state.counters["seconds"] = clock.elapsed() / 1000.0;
}

} // namespace

BENCHMARK(swapsDuringRuns)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
