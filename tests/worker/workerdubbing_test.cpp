#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "pipeline/workers/workerdispatch.h"
#include "worker/workerloop.h"
#include "worker/workersources.h"
#include "workerfixture.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int WORKER = 7;

// One video of worker 7's loop from a single dubbing, with the real encoder.
class WorkerDubbingTest : public WorkerRunFixture
{
protected:
    void SetUp() override
    {
        WorkerRunFixture::SetUp();
        copyWorkerEncoders(testmedia::distDir(), environment.dataDir, WORKER);
        for (const QString &name : QDir(options.audioDir).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(options.audioDir + name));
    }

    // The audio folder holds only name, made with the encoder's options (a one-second tone).
    void useDubbing(const QString &name, const QStringList &codec)
    {
        for (const QString &old : QDir(options.audioDir).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(options.audioDir + old));
        ASSERT_TRUE(testmedia::runEncoder(
            QStringList { u"-f"_s, u"lavfi"_s, u"-i"_s, u"sine=duration=1:sample_rate=48000"_s }
            + codec + QStringList { options.audioDir + name }));
    }

    void makeOneVideo(int outputTypeIndex)
    {
        for (const QString &name : outputs())
            ASSERT_TRUE(QFile::remove(options.outputDir + name));
        options.outputTypeIndex = outputTypeIndex;
        WorkerCommandLine line = workerCommandLine(options, environment, WORKER);
        line.shareCount = 1;
        const Result<WorkerSources> sources = listWorkerSources(line);
        ASSERT_TRUE(sources.ok());
        const Result<WorkerLoopOutcome> outcome
            = RunWorkerLoop(line, *sources, [] { return false; });
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome->videosMade, 1);
    }
};

TEST_F(WorkerDubbingTest, DubbingsTheContainerCannotTakeAreEncodedAnew)
{
    struct Case
    {
        QString dubbing;
        QStringList codec;
        int outputTypeIndex; // 0 mp4, 1 avi, 2 flv
        QString audioCodec; // of the video, as the probe names it
    };
    const QStringList wmav2 { u"-c:a"_s, u"wmav2"_s };
    const Case cases[] = {
        { u"pcm 配音.wav"_s, {}, 0, u"aac"_s },   { u"pcm 配音.wav"_s, {}, 1, u"pcm_s16le"_s },
        { u"pcm 配音.wav"_s, {}, 2, u"mp3"_s },   { u"windows.wma"_s, wmav2, 0, u"aac"_s },
        { u"windows.wma"_s, wmav2, 2, u"mp3"_s }, { u"aac.m4a"_s, {}, 2, u"aac"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dubbing.toStdString() + " -> " + std::to_string(c.outputTypeIndex));
        useDubbing(c.dubbing, c.codec);
        makeOneVideo(c.outputTypeIndex);
        const QStringList made = outputs();
        ASSERT_EQ(made.size(), 1);
        const QString types[] = { u"mp4"_s, u"avi"_s, u"flv"_s };
        EXPECT_EQ(made.first(), u"000000."_s + types[c.outputTypeIndex]);
        const testmedia::Probe video = testmedia::probe(options.outputDir + made.first());
        EXPECT_EQ(video.audioCodec, c.audioCodec);
        expectCompleteVideos();
    }
}

TEST_F(WorkerDubbingTest, MidiLeavesNoVideo)
{
    ASSERT_TRUE(testmedia::makeMidi(options.audioDir + u"tune.mid"_s));
    makeOneVideo(0);
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
}

} // namespace
