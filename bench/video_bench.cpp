// One ordinary video of a run in the main program (four 4000x3000 photos, a 30-second mp3,
// 960x540): MakeOneVideo from the drawing to the checked output, against the encoder alone on
// the frames that call left behind; without an effect and with the fade. The peak resident
// memory of this program is reported with each.
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "../tests/pipeline/testrunhost.h"
#include "encoderarguments.h"
#include "installfolder.h"
#include "pictureservices.h"
#include "shellstart.h"
#include "testmedia.h"
#include "tmpfolder.h"
#include "videomaker.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double AUDIO_SECONDS = 30.0;

double peakResidentMegabytes()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Notes when the last frame text of a video was written: the frames are done then.
class TimedHost : public TestRunHost
{
public:
    void setStatus(const QString &text) override
    {
        if (text.startsWith(u"状态：视频帧准备中"_s))
            framesDone = clock.nsecsElapsed() / 1e9;
        TestRunHost::setStatus(text);
    }
    QElapsedTimer clock;
    double framesDone = 0;
};

// Photos, audio and folders as a run finds them, and an encoder under a name of its own (a
// link to the install folder's), so that other programs' encoders do not lengthen the wait.
struct Setup
{
    QTemporaryDir dir;
    TimedHost host;
    QString audio;
    bool ok = false;

    QString folder(const QString &name) const
    {
        QDir().mkpath(dir.filePath(name));
        return dir.filePath(name) + u'/';
    }

    Setup()
    {
        RunOptions &o = host.options;
        o.picDir = folder(u"pictures"_s);
        o.mustDir = folder(u"must"_s);
        o.audioDir = folder(u"audio"_s);
        o.outputDir = folder(u"out"_s);
        o.outputSize = u"960x540"_s;
        o.picturesPerVideo = 3;
        o.requiredPosition = 0;
        host.environment.dataDir = folder(u"data"_s);
        host.environment.tmpRoot = folder(u"tmp"_s);
        host.environment.encoderExe = u"Quorvel%1.exe"_s.arg(::getpid());
        host.environment.encoderDir = dir.path() + u'/';
        audio = o.audioDir + u"voice.mp3"_s;
        host.lists.audio = host.lists.audioFiles = { u"voice.mp3"_s };
        host.lists.pictures = host.lists.pictureFiles
            = { u"photo1.jpg"_s, u"photo2.jpg"_s, u"photo3.jpg"_s };
        host.lists.required = host.lists.requiredFiles = { u"photo4.jpg"_s };
        const QString canvas = host.environment.dataDir + u"BlackCanvas.jpg"_s;
        ok = QFile::link(testmedia::encoderPath(),
                         host.environment.encoderDir + host.environment.encoderExe)
            && testmedia::makeAudio(audio, AUDIO_SECONDS)
            && testmedia::runEncoder({ u"-f"_s,
                                       u"lavfi"_s,
                                       u"-i"_s,
                                       u"testsrc2=size=4000x3000:rate=1"_s,
                                       u"-frames:v"_s,
                                       u"4"_s,
                                       u"-q:v"_s,
                                       u"2"_s,
                                       o.picDir + u"photo%d.jpg"_s },
                                     300000)
            && QFile::rename(o.picDir + u"photo4.jpg"_s, o.mustDir + u"photo4.jpg"_s)
            && QFile::copy(testmedia::distDir() + u"BlackCanvas.dll"_s, canvas)
            && ZoomPic(canvas, canvas, 960, 540);
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

void makeOneVideo(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.ok) {
        state.SkipWithError("cannot make the photos and audio");
        return;
    }
    s.host.options.effect = static_cast<int>(state.range(0));
    const RunOptions &o = s.host.options;
    double frameSeconds = 0;
    for (auto _ : state) {
        s.host.clock.start();
        const VideoRequest request { o.outputDir, TMP_FOLDER_NAME, 0, o.outputSize,
                                     3,           o.outputType,    1 };
        if (MakeOneVideo(s.host, request, [] { return false; }) != VideoOutcome::Made)
            state.SkipWithError("no video was made");
        frameSeconds += s.host.framesDone;
    }
    // Drawing, composing and writing the frames, before the encoder starts.
    state.counters["frames_s"]
        = benchmark::Counter(frameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
}

// The encoder alone on the frames and audio that the last video of makeOneVideo used.
void encoderAlone(benchmark::State &state)
{
    Setup &s = setup();
    if (!s.ok) {
        state.SkipWithError("cannot make the photos and audio");
        return;
    }
    const RunEnvironment &e = s.host.environment;
    const QString out = s.host.options.outputDir + u"alone.mp4"_s;
    const QString arguments
        = ordinaryVideoArguments(e.tmpRoot, s.audio, chooseFramePattern(e.tmpRoot), out);
    for (auto _ : state) {
        QProcess encoder;
        encoder.setWorkingDirectory(e.encoderDir);
        encoder.start(e.encoderDir + e.encoderExe, splitWindowsCommandLine(arguments));
        if (!encoder.waitForFinished(300000) || encoder.exitCode() != 0)
            state.SkipWithError("the encoder failed");
    }
}

} // namespace

// Each encoder-alone run reads the frames of the video made just before it.
BENCHMARK(makeOneVideo)->Arg(0)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(encoderAlone)
    ->Name("encoderAlone/0")
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(makeOneVideo)->Arg(1)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK(encoderAlone)
    ->Name("encoderAlone/1")
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
