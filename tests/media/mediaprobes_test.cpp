/*
 * Runs the probes for duration, picture size, frame rate and bit rate on files made with the real
 * encoder, and compares the answers with the requested values or with testmedia::probe as a second
 * opinion. The tests share one temporary folder that lives as long as the suite, and each makes
 * its own files there before probing. The last tests turn to names outside the C locale, unusable
 * input and paths that are no regular files, where the probes must return promptly and report
 * nothing.
 */
#include "media/mediaprobes.h"
#include "support/hostilefiles.h"
#include "support/testmedia.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Media made once for all probe tests.
class MediaProbes : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. Files stay until the suite ends, so a new test
    // should use names that no other test here writes.
    static void SetUpTestSuite() { folder = std::make_unique<QTemporaryDir>(); }
    static void TearDownTestSuite() { folder.reset(); }
    static QString path(const QString &name) { return folder->filePath(name); }

    // Owns the folder and is null outside the suite's set-up and tear-down, so path() may be
    // called only from within a running test.
    static inline std::unique_ptr<QTemporaryDir> folder;
};

// Noise cannot be compressed below the asked rate, so a constant-rate encode hits it closely.
bool makeNoiseVideo(const QString &path, int width, int height, const QStringList &codec)
{
    // The filter fills the luma plane with random values and holds both chroma planes at 128,
    // giving grey noise: 2 seconds at 25 frames, so 50 frames. The codec options must follow the
    // input to apply to the output, and yuv420p fixes the 1.5 bytes per pixel that the raw video's
    // expected rate counts on.
    return testmedia::runEncoder(
        QStringList {
            u"-f"_s,
            u"lavfi"_s,
            u"-i"_s,
            u"nullsrc=s=%1x%2:r=25:d=2,geq=random(1)*255:128:128"_s.arg(width).arg(height) }
        + codec + QStringList { u"-pix_fmt"_s, u"yuv420p"_s, path });
}

// Constant-rate H.264 with filler data, so that the stream carries the asked rate.
QStringList constantRate(int kbps)
{
    // Equal minimum, average and maximum rates leave no room to drift, and the buffer holds half a
    // second: 800 gives 800k for the rates and 400k for the buffer.
    const QString rate = u"%1k"_s.arg(kbps);
    return { u"-c:v"_s,         u"libx264"_s,
             u"-b:v"_s,         rate,
             u"-minrate"_s,     rate,
             u"-maxrate"_s,     rate,
             u"-bufsize"_s,     u"%1k"_s.arg(kbps / 2),
             u"-x264-params"_s, u"nal-hrd=cbr"_s };
}

bool isWholeMilliseconds(double seconds)
{
    // The small margin absorbs binary rounding, since a value such as 1.2 has no exact double. A
    // length of 1.5004 s becomes 1500.4, which is 0.4 from the nearest whole number and fails.
    const double milliseconds = seconds * 1000.0;
    return std::abs(milliseconds - std::round(milliseconds)) < 1e-6;
}

} // namespace

TEST_F(MediaProbes, AudioDurationMatchesTheMadeLength)
{
    struct Case
    {
        QString name;
        double seconds;
    };
    const Case cases[] = {
        { u"tone.mp3"_s, 1.5 },
        { u"tone.wav"_s, 2.0 },
        { u"tone.m4a"_s, 1.0 },
        { u"配音 文件 one.mp3"_s, 1.2 },
        { u"clip with sound.mp4"_s, 1.0 },
        // Raw AAC states no length; the probe counts it.
        { u"raw aac.acc"_s, 2.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = path(c.name);
        // The extension decides how the file is made: a video with sound, a raw ADTS stream, or a
        // plain audio file for the rest.
        if (c.name.endsWith(u".mp4"_s))
            ASSERT_TRUE(testmedia::makeVideo(file, c.seconds, 64, 36, 25));
        else if (c.name.endsWith(u".acc"_s))
            ASSERT_TRUE(testmedia::runEncoder({ u"-f"_s,
                                                u"lavfi"_s,
                                                u"-i"_s,
                                                u"sine=duration=%1"_s.arg(c.seconds),
                                                u"-c:a"_s,
                                                u"aac"_s,
                                                u"-f"_s,
                                                u"adts"_s,
                                                file }));
        else
            ASSERT_TRUE(testmedia::makeAudio(file, c.seconds));
        const double duration = GetAudioDuration(file);
        // Encoders pad to whole frames. At 44.1 kHz an MP3 frame of 1152 samples lasts about 26 ms
        // and an AAC frame of 1024 about 23 ms, so the margin covers two of them.
        EXPECT_NEAR(duration, c.seconds, 0.06);
        EXPECT_NEAR(duration, testmedia::probe(file).duration, 0.06);
        EXPECT_TRUE(isWholeMilliseconds(duration)) << duration;
    }
}

TEST_F(MediaProbes, VideoSizeAndFrameRate)
{
    struct Case
    {
        QString name;
        int width;
        int height;
        double fps;
        int expectedRate;
    };
    // The expected rate is the nearest whole number, with halves going to the even one: 29.97
    // gives 30, 12.5 gives 12 and 13.5 gives 14.
    const Case cases[] = {
        { u"pal.mp4"_s, 320, 180, 25, 25 },       { u"ntsc.mp4"_s, 64, 36, 29.97, 30 },
        { u"film.mp4"_s, 96, 54, 23.976, 24 },    { u"half rate.flv"_s, 160, 90, 12.5, 12 },
        { u"odd half.avi"_s, 128, 72, 13.5, 14 }, { u"主视频 样本.mp4"_s, 192, 108, 25, 25 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = path(c.name);
        ASSERT_TRUE(testmedia::makeVideo(file, 1.0, c.width, c.height, c.fps));
        // Placeholder texts that no probe would return, so a match below proves that both strings
        // were overwritten.
        QString width = u"old"_s;
        QString height = u"old"_s;
        GetVideoSize(file, width, height);
        EXPECT_EQ(width, QString::number(c.width));
        EXPECT_EQ(height, QString::number(c.height));
        int frameRate = -1;
        const int bitRate = GetVideoRates(file, frameRate);
        EXPECT_EQ(frameRate, c.expectedRate);
        EXPECT_GT(bitRate, 0);
    }
}

// A video stored lying down with a rotation tag, as phones write it: the size is the one of the
// upright frames the encoder cuts it into, which the merge mode's clip must match.
TEST_F(MediaProbes, RotatedVideoGivesTheSizeItsFramesHave)
{
    const QString lying = path(u"lying.mp4"_s);
    ASSERT_TRUE(testmedia::makeVideo(lying, 1.0, 320, 180, 25));
    for (const int rotation : { 0, 90, 180, 270 }) {
        SCOPED_TRACE(rotation);
        const QString phone = path(u"phone %1.mp4"_s.arg(rotation));
        // The streams are copied, not encoded again: the stored pixels stay 320 x 180 and only the
        // rotation tag differs between passes.
        ASSERT_TRUE(testmedia::runEncoder({ u"-i"_s,
                                            lying,
                                            u"-c"_s,
                                            u"copy"_s,
                                            u"-metadata:s:v:0"_s,
                                            u"rotate=%1"_s.arg(rotation),
                                            phone }));
        const QString frame = path(u"frame %1.jpg"_s.arg(rotation));
        // The encoder turns the picture upright while decoding, so the extracted frame shows the
        // size the probe has to report.
        ASSERT_TRUE(testmedia::runEncoder({ u"-i"_s, phone, u"-frames:v"_s, u"1"_s, frame }));
        const testmedia::Probe upright = testmedia::probe(frame);
        ASSERT_TRUE(upright.ok);

        QString width;
        QString height;
        GetVideoSize(phone, width, height);
        EXPECT_EQ(width.toInt(), upright.width);
        EXPECT_EQ(height.toInt(), upright.height);
        // Pins the absolute size as well. If the tag were ignored everywhere, probe and frame
        // would agree on 320 and the checks above would still pass; 90 and 270 leave a remainder
        // of 90 and so must give 180.
        EXPECT_EQ(width.toInt(), rotation % 180 == 0 ? 320 : 180);
    }
}

TEST_F(MediaProbes, VideoBitRateInKilobits)
{
    struct Case
    {
        QString name;
        int width;
        int height;
        QStringList codec;
        int expectedKbps;
        double tolerance; // share of expectedKbps
    };
    const Case cases[] = {
        { u"cbr.mp4"_s, 320, 180, constantRate(800), 800, 0.1 },
        { u"cbr.flv"_s, 320, 180, constantRate(600), 600, 0.1 },
        { u"cbr.avi"_s, 320, 180, constantRate(1000), 1000, 0.1 },
        // 640 x 360 x 1.5 bytes x 8 bits x 25 frames: 69120 kb/s, beyond a 16-bit integer.
        { u"raw.avi"_s, 640, 360, { u"-c:v"_s, u"rawvideo"_s }, 69120, 0.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = path(c.name);
        ASSERT_TRUE(makeNoiseVideo(file, c.width, c.height, c.codec));
        int frameRate = 0;
        const int bitRate = GetVideoRates(file, frameRate);
        // The tolerance is a share: 800 with 0.1 accepts 720 to 880, while the raw video's 0.0
        // demands exactly 69120.
        EXPECT_NEAR(bitRate, c.expectedKbps, c.expectedKbps * c.tolerance);
        EXPECT_EQ(frameRate, 25);
    }
}

TEST_F(MediaProbes, NamesTheCLocaleCannotEncode)
{
    const QString audio = path(u"无 区域 设置.mp3"_s);
    const QString video = path(u"无 区域 设置.mp4"_s);
    ASSERT_TRUE(testmedia::makeAudio(audio, 1.0));
    ASSERT_TRUE(testmedia::makeVideo(video, 1.0, 64, 36, 25));
    // With a null pointer setlocale only queries. The answer is copied into a std::string because
    // the next call may overwrite the buffer it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const double duration = GetAudioDuration(audio);
    const std::optional<VideoFacts> facts = readVideoFacts(video);
    // Restored before any assertion: a failing ASSERT returns from the test at once and would
    // leave the whole process in the C locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_NEAR(duration, 1.0, 0.06);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->width, 64);
    EXPECT_EQ(facts->height, 36);
}

TEST_F(MediaProbes, BadInputGivesZeroAndLeavesResultsAlone)
{
    const QString text = path(u"notes.mp3"_s);
    const QString empty = path(u"empty.mp3"_s);
    const QString truncated = path(u"cut short.mp4"_s);
    const QString silentVideo = path(u"no sound.mp4"_s);
    const QString audioOnly = path(u"only sound.m4a"_s);
    {
        // The inner scope destroys the QFile, which flushes and closes it before a probe reads the
        // path.
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("This is not audio at all.\nJust some words in a text file.\n");
    }
    {
        // Opening for writing is enough to create a file of zero bytes.
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(testmedia::makeVideo(truncated, 1.0, 64, 36, 25));
    ASSERT_TRUE(QFile::resize(truncated, QFileInfo(truncated).size() / 3));
    ASSERT_TRUE(testmedia::makeVideo(silentVideo, 1.0, 64, 36, 25, false));
    ASSERT_TRUE(testmedia::makeAudio(audioOnly, 1.0));

    struct Case
    {
        const char *name;
        QString file;
        // The two flags choose which probes must find nothing. The video without sound still has a
        // good picture and the audio file still has good sound, so each skips the probe that would
        // rightly succeed.
        bool checkAudio;
        bool checkVideo;
    };
    const Case cases[] = {
        { "text named .mp3", text, true, true },
        { "empty file", empty, true, true },
        { "missing file", path(u"missing 文件.mp3"_s), true, true },
        { "folder", folder->path(), true, true },
        { "empty path", QString(), true, true },
        { "truncated video", truncated, false, true },
        { "video without sound", silentVideo, true, false },
        { "audio without video", audioOnly, false, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.checkAudio) {
            EXPECT_EQ(GetAudioDuration(c.file), 0.0);
        }
        if (c.checkVideo) {
            // Failure must leave the caller's values untouched, so the size and the frame rate
            // start from recognisable numbers and have to come back unchanged. Only the returned
            // bit rate becomes 0.
            QString width = u"640"_s;
            QString height = u"360"_s;
            GetVideoSize(c.file, width, height);
            EXPECT_EQ(width, u"640"_s);
            EXPECT_EQ(height, u"360"_s);
            int frameRate = 7;
            EXPECT_EQ(GetVideoRates(c.file, frameRate), 0);
            EXPECT_EQ(frameRate, 7);
        }
    }
}

TEST_F(MediaProbes, WhatIsNoRegularFileGivesNothingAndHoldsNothing)
{
    // Opening a FIFO for reading normally blocks until a writer appears, so a probe that simply
    // opened this path could hang.
    const QString fifo = path(u"swapped.mp3"_s);
    const QString zero = path(u"zero.mp4"_s);
    ASSERT_TRUE(hostilefiles::makeFifo(fifo));
    ASSERT_TRUE(hostilefiles::makeEndlessLink(zero));
    // The cast widens the whole product: 4 x 1024 x 1024 x 1024 is 4294967296, which does not fit
    // a 32-bit int.
    const hostilefiles::MemoryCap cap(qint64(4) * 1024 * 1024 * 1024);
    for (const QString &file : { fifo, zero }) {
        SCOPED_TRACE(file.toStdString());
        // Starts at -1 so that the 0.0 expected below can only come from the probe itself.
        double duration = -1;
        std::optional<VideoFacts> facts;
        ASSERT_TRUE(hostilefiles::returnsPromptly(
            [&] {
                duration = GetAudioDuration(file);
                facts = readVideoFacts(file);
            },
            fifo));
        EXPECT_EQ(duration, 0.0);
        EXPECT_FALSE(facts.has_value());
    }
}
