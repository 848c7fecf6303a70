// One ordinary video of a run in the main program (four photos, a 30-second mp3, 960x540):
// MakeOneVideo from the drawing to the checked output, against the encoder alone on the frames
// that call left behind; without an effect, with the fade and with the zoom-in. The peak resident
// memory of this program is reported with each.
//
// The photos are four 4000x3000 JPEG files made here, or, with PEER_INPUTS naming the inputs
// folder of the peers' slideshow benchmark, its four pictures (4000x3000 JPEG, 3000x4000 PNG,
// 1920x1080 JPEG, 4000x3000 PNG) and its 30-second mp3. Each benchmark runs once per
// repetition (--benchmark_repetitions); bench/peers_effects.sh runs them between the peers.
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "platform/installfolder.h"
#include "platform/jobpool.h"
#include "platform/shellstart.h"
#include "imaging/pictureservices.h"
#include "pipeline/encoder/encoderarguments.h"
#include "pipeline/run/tmpfolder.h"
#include "pipeline/run/videomaker.h"
#include "support/testmedia.h"
#include "../tests/pipeline/testrunhost.h"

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
        const QString canvas = host.environment.dataDir + u"BlackCanvas.jpg"_s;
        const QString peerInputs = qEnvironmentVariable("PEER_INPUTS");
        ok = QFile::link(testmedia::encoderPath(),
                         host.environment.encoderDir + host.environment.encoderExe)
            && (peerInputs.isEmpty() ? makeInputs() : copyPeerInputs(peerInputs + u'/'))
            && QFile::copy(testmedia::distDir() + u"BlackCanvas.dll"_s, canvas)
            && ZoomPic(canvas, canvas, 960, 540);
    }

    bool makeInputs()
    {
        const RunOptions &o = host.options;
        host.lists.pictures = host.lists.pictureFiles
            = { u"photo1.jpg"_s, u"photo2.jpg"_s, u"photo3.jpg"_s };
        host.lists.required = host.lists.requiredFiles = { u"photo4.jpg"_s };
        return testmedia::makeAudio(audio, AUDIO_SECONDS)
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
            && QFile::rename(o.picDir + u"photo4.jpg"_s, o.mustDir + u"photo4.jpg"_s);
    }

    // The opening required picture is the peers' first one; the other three are drawn.
    bool copyPeerInputs(const QString &folder)
    {
        const RunOptions &o = host.options;
        host.lists.required = host.lists.requiredFiles = { u"p1_4000x3000.jpg"_s };
        host.lists.pictures = host.lists.pictureFiles
            = { u"p5_3000x4000.png"_s, u"p3_1920x1080.jpg"_s, u"p4_4000x3000.png"_s };
        bool copied = QFile::copy(folder + u"audio30.mp3"_s, audio)
            && QFile::copy(folder + host.lists.required.first(),
                           o.mustDir + host.lists.required.first());
        for (const QString &name : std::as_const(host.lists.pictures))
            copied = copied && QFile::copy(folder + name, o.picDir + name);
        return copied;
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
    const Result<DirectoryHandle> tmpFolder
        = openTmpFolder(s.host.environment.tmpRoot, TMP_FOLDER_NAME);
    for (auto _ : state) {
        s.host.clock.start();
        const VideoRequest request { o.outputDir, tmpFolder,    0, o.frameSize().value_or(QSize()),
                                     3,           o.outputType, 1 };
        if (MakeOneVideo(s.host, request, [] { return false; }) != VideoOutcome::Made)
            state.SkipWithError("no video was made");
        frameSeconds += s.host.framesDone;
    }
    // Drawing, composing and writing the frames, before the encoder starts.
    state.counters["frames_s"]
        = benchmark::Counter(frameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    state.counters["cores"] = coreCount();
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
    const QString tmpFolder = e.tmpRoot + TMP_FOLDER_NAME + u'/';
    const QString arguments
        = videoArguments(false, tmpFolder, s.audio, chooseFramePattern(tmpFolder), out);
    for (auto _ : state) {
        QProcess encoder;
        encoder.setWorkingDirectory(e.encoderDir);
        encoder.start(e.encoderDir + e.encoderExe, splitWindowsCommandLine(arguments));
        if (!encoder.waitForFinished(300000) || encoder.exitCode() != 0)
            state.SkipWithError("the encoder failed");
    }
}

} // namespace

// Each encoder-alone run reads the frames of the video made just before it: no effect, the fade,
// the zoom-in.
const bool REGISTERED = [] {
    for (const int effect : { EFFECT_NONE, EFFECT_FADE, EFFECT_ZOOM_IN }) {
        benchmark::RegisterBenchmark("makeOneVideo", makeOneVideo)
            ->Arg(effect)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("encoderAlone/" + std::to_string(effect)).c_str(),
                                     encoderAlone)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    return true;
}();
