// One ordinary video of 750 frames at 960x540 (30 seconds) with audio, started and awaited the
// way a run does it, against the encoder alone on the same arguments; and the CPU time this
// program spends while it waits (the polling by process name), which should be next to nothing.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "platform/processes.h"
#include "platform/pump.h"
#include "platform/shellstart.h"
#include "pipeline/encoder/encoderarguments.h"
#include "pipeline/encoder/encoderrun.h"
#include "pipeline/encoder/outputnames.h"
#include "support/testmedia.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int FRAMES = 750;
constexpr double SECONDS = FRAMES / 25.0;

double processCpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Frames, audio and an encoder under a name of its own (a link to the install folder's), so
// that encoders of other programs do not lengthen the wait.
struct Setup
{
    QTemporaryDir dir;
    QString tmpFolder;
    QString audio;
    QString outputDir;
    EncoderLocation encoder;
    bool ok = false;

    Setup()
    {
        tmpFolder = dir.path() + u"/根 目录/MvrTmp/"_s;
        audio = dir.filePath(u"配 音.mp3"_s);
        outputDir = dir.filePath(u"输出"_s) + u'/';
        encoder = { u"Quorvel%1.exe"_s.arg(::getpid()), dir.path() + u'/' };
        ok = QDir().mkpath(tmpFolder) && QDir().mkpath(outputDir)
            && QFile::link(testmedia::encoderPath(), encoder.dir + encoder.exe)
            && testmedia::makeAudio(audio, SECONDS)
            && testmedia::runEncoder({ u"-f"_s,
                                       u"lavfi"_s,
                                       u"-i"_s,
                                       u"testsrc2=size=960x540:rate=25"_s,
                                       u"-frames:v"_s,
                                       QString::number(FRAMES),
                                       u"-q:v"_s,
                                       u"3"_s,
                                       tmpFolder + u"%06d.jpg"_s },
                                     300000);
    }

    QString arguments(const QString &out) const
    {
        return videoArguments(false, tmpFolder, audio, u"%06d"_s, out);
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void reportCpu(benchmark::State &state, double cpu, double wall)
{
    state.counters["own_cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
    state.counters["own_cpu_pct"]
        = benchmark::Counter(100.0 * cpu / wall, benchmark::Counter::kAvgIterations);
}

// StartEncoder and WaitForEncoder with the progress texts, as a run with the run limit does.
void encoderRunStartToEnd(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.ok) {
        state.SkipWithError("cannot make the frames and audio");
        return;
    }
    int videosMade = 0;
    int texts = 0;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const Result<QString> out = createTemporaryOutput(s.outputDir, u"mp4"_s);
        if (!out.ok()) {
            state.SkipWithError("cannot create the output");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        const double before = processCpuSeconds();
        StartEncoder(s.encoder, s.arguments(out.value()));
        WaitForEncoder(s.encoder,
                       [&](const QString &) { ++texts; },
                       { true, videosMade, u"1000"_s, { out.value() } });
        cpu += processCpuSeconds() - before;
        wall += timer.nsecsElapsed() / 1e9;
        ++videosMade;
        if (testmedia::probe(out.value()).duration < SECONDS - 0.04)
            state.SkipWithError("the encoder wrote no whole video");
    }
    reportCpu(state, cpu, wall);
    state.counters["status_texts"] = benchmark::Counter(texts, benchmark::Counter::kAvgIterations);
}

// The encoder alone on the same argument string, run and awaited as a child process.
void encoderAlone(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.ok) {
        state.SkipWithError("cannot make the frames and audio");
        return;
    }
    const QString out = s.outputDir + u"alone.mp4"_s;
    for (auto _ : state) {
        QProcess p;
        p.setWorkingDirectory(s.encoder.dir);
        p.start(s.encoder.dir + s.encoder.exe, splitWindowsCommandLine(s.arguments(out)));
        if (!p.waitForFinished(300000) || p.exitCode() != 0)
            state.SkipWithError("the encoder failed");
    }
}

// One walk of the whole process list.
void processListWalk(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(listProcesses());
    state.counters["processes"] = double(listProcesses().size());
}

// One look of the wait (every 40 ms) while the encoder runs, and one after it has ended.
void waitLook(benchmark::State &state)
{
    Setup &s = setup();
    const bool running = state.range(0) != 0;
    const QString sleeper = u"Mvb%1.exe"_s.arg(::getpid());
    if (!QFile::exists(s.encoder.dir + sleeper))
        QFile::copy(u"/bin/sleep"_s, s.encoder.dir + sleeper);
    const ShellStart start = running ? shellOpen(sleeper, u"60"_s, s.encoder.dir) : ShellStart {};
    bool found = false;
    for (auto _ : state)
        found = IsProcessRunning(sleeper);
    if (found != running)
        state.SkipWithError("the look did not see what runs");
    if (start.started()) {
        KillProcessByName(sleeper);
        while (IsProcessRunning(sleeper))
            waitMilliseconds(5);
    }
}

} // namespace

BENCHMARK(encoderRunStartToEnd)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(encoderAlone)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(processListWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(waitLook)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
