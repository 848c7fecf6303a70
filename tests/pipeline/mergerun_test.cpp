#include <QtCore/qtestsupport_core.h>

#include "platform/processes.h"
#include "pipeline/run/rundriver.h"
#include "pipeline/run/stopandclock.h"
#include "mergeframes.h"
#include "processwatch.h"
#include "runfixture.h"

using namespace Qt::StringLiterals;

namespace {

constexpr double CLIP_SECONDS = 1;
// Every piece is as long as the longer of its streams, and each MP3 or AAC encoding pads its
// sound by a frame or two: three pieces may add up to a few frames more than their pictures.
constexpr double TOLERANCE = 0.2;

struct MainVideoCase
{
    QString name;
    int width, height, fps;
    bool withAudio;
};

// Merge runs through the run driver: clips of the picture list joined with main videos of the
// main-video list, with the real encoder.
struct MergeRunFixture : RunFixture
{
    MergeRunFixture()
    {
        host.options.merge = true;
        host.options.mute = true;
        host.options.picturesPerVideo = 1;
        host.options.requiredPosition = 0;
        host.options.clipSecondsText = u"1"_s;
        host.options.runLimitText = u"2"_s;
        addPicture(u"红 red.jpg"_s, Qt::red);
        addPicture(u"it's blue.jpg"_s, Qt::blue);
    }

    void addMainVideo(const MainVideoCase &c, double seconds = 1)
    {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(testmedia::makeVideo(path, seconds, c.width, c.height, c.fps, c.withAudio));
        host.lists.mainVideos.append(path);
    }

    void run()
    {
        RunDriver driver(host);
        driver.run();
    }
};

} // namespace

// Every joined video of a run takes the size and rate of the main video it was drawn with, and
// lasts as long as clip and main video together; the size box shows the last one's size.
TEST_F(MergeRunFixture, JoinedVideosTakeTheirMainVideosSizeAndRate)
{
    const MainVideoCase cases[] = {
        { u"aac 主.mp4"_s, 320, 180, 30, true },
        { u"mp3 sound.avi"_s, 160, 120, 25, true },
        { u"it's.flv"_s, 192, 108, 24, true },
        { u"silent.mp4"_s, 128, 72, 25, false },
    };
    for (const MainVideoCase &c : cases)
        addMainVideo(c);
    host.options.runLimitText = u"4"_s;
    run();

    const QStringList names = outputs();
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(host.made, 4);
    EXPECT_EQ(names.first(), u"000000.mp4"_s);
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const testmedia::Probe probe = testmedia::probe(host.options.outputDir + name, true);
        const auto main = std::find_if(std::begin(cases), std::end(cases), [&](const auto &c) {
            return c.width == probe.width && c.height == probe.height;
        });
        ASSERT_NE(main, std::end(cases)) << probe.width << "x" << probe.height;
        EXPECT_NEAR(probe.frameRate, main->fps, 0.01);
        EXPECT_EQ(probe.audioStreams, 1);
        EXPECT_NEAR(probe.duration, CLIP_SECONDS + 1, TOLERANCE);
        EXPECT_NEAR(probe.videoFrames, (CLIP_SECONDS + 1) * main->fps, 4);
    }
    const testmedia::Probe last = testmedia::probe(host.options.outputDir + names.last());
    EXPECT_EQ(host.options.outputSize, u"%1x%2"_s.arg(last.width).arg(last.height));
    EXPECT_EQ(host.statuses.last(), u"状态：视频片头/片尾添加图片制作中...已制作：4/4"_s);
}

// Placement, the renewed tail with another picture (also where the head takes the pictures in
// list order, one per video), and an effect, one video each.
TEST_F(MergeRunFixture, PlacementRenewedTailAndEffect)
{
    addMainVideo({ u"main.mp4"_s, 160, 90, 25, true });
    host.options.limitRun = false;
    const struct
    {
        const char *name;
        bool atEnd, bothEnds, renewTail;
        int effect;
        int clips;
        bool onePerPicture = false;
    } cases[] = {
        { "front", false, false, false, 0, 1 },
        { "end", true, false, false, 0, 1 },
        { "both ends, one clip", false, true, false, 0, 2 },
        { "both ends, renewed tail", false, true, true, 0, 2 },
        { "zoom effect in front", false, false, false, 3, 1 },
        { "renewed tail, one video per picture", false, true, true, 0, 2, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.options.mergeAtEnd = c.atEnd;
        host.options.mergeAtBothEnds = c.bothEnds;
        host.options.renewTail = c.renewTail;
        host.options.effect = c.effect;
        host.options.onePerPicture = c.onePerPicture;
        const int before = int(outputs().size());
        run();
        ASSERT_EQ(outputs().size(), before + 1);
        const QString output = host.options.outputDir + outputs().last();
        const double length = c.clips * CLIP_SECONDS + 1;
        EXPECT_NEAR(testmedia::probe(output).duration, length, TOLERANCE);
        const QColor first = colorAt(output, 0.1, dir);
        const QColor last = colorAt(output, length - 0.1, dir);
        const bool firstIsPicture = sameColor(first, Qt::red) || sameColor(first, Qt::blue);
        const bool lastIsPicture = sameColor(last, Qt::red) || sameColor(last, Qt::blue);
        EXPECT_EQ(firstIsPicture, !c.atEnd);
        EXPECT_EQ(lastIsPicture, c.atEnd || c.bothEnds);
        if (c.bothEnds) {
            // The renewed tail shows the other picture; otherwise the same clip closes the video.
            EXPECT_EQ(sameColor(first, last), !c.renewTail);
        }
    }
}

// The frames a player shows: an AVI's index counts the empty entries that repeat a frame.
qint64 shownFrames(const testmedia::Probe &probe)
{
    return probe.statedFrames > 0 ? probe.statedFrames : probe.videoFrames;
}

// Mute switched off again after the merge mode switched it on: the clip still lasts ClipSeconds
// over the silent track that the run's start is still cutting, and the first video is made. The
// joined AVI and FLV hold the clip's frames and the main video's, at the main video's rate.
TEST_F(MergeRunFixture, SoundSwitchedOnAgainKeepsTheClipLength)
{
    host.options.mute = false;
    host.options.clipSecondsText = u"2"_s;
    host.options.runLimitText = u"1"_s;
    addRequired(u"must.jpg"_s, Qt::green);
    addAudio(u"配音.mp3"_s, 3);
    for (const QString &type : { u"avi"_s, u"flv"_s }) {
        SCOPED_TRACE(type.toStdString());
        host.lists.mainVideos.clear();
        addMainVideo({ u"main."_s + type, 160, 90, 25, true });
        host.options.outputType = type;
        const int before = int(outputs().size());
        run();
        ASSERT_EQ(outputs().size(), before + 1) << host.statuses.join(u'\n').toStdString();
        const QString pieces = host.environment.tmpRoot + u"MvrTmp/"_s;
        const testmedia::Probe clip = testmedia::probe(pieces + u"Tmp."_s + type, true);
        const testmedia::Probe main = testmedia::probe(pieces + u"Main."_s + type, true);
        const testmedia::Probe joined
            = testmedia::probe(host.options.outputDir + outputs().last(), true);
        // 2 s at 25 frames per second, and the extra copy that the last picture keeps; a clip
        // timed by the padded track would have one more.
        EXPECT_EQ(clip.videoFrames, 2 * 25 + 1);
        EXPECT_NEAR(shownFrames(joined), shownFrames(clip) + shownFrames(main), 1);
        EXPECT_NEAR(joined.frameRate, 25, 0.01);
    }
}

// Stop confirmed while the second video is joined: that join is finished and counted, and the
// run ends with two videos.
TEST_F(MergeRunFixture, StopDuringTheSecondJoinEndsWithTwo)
{
    addMainVideo({ u"main.mp4"_s, 160, 90, 25, true });
    host.options.runLimitText = u"5"_s;
    bool asked = false;
    host.onPump = [&] {
        if (!asked && host.made == 1 && host.statuses.last().contains(u"Mb；已制作：1/5"_s)) {
            asked = true;
            dialogs.queueAnswer(Answer::Ok);
            EXPECT_TRUE(confirmStop(host));
        }
    };
    run();
    EXPECT_TRUE(asked);
    EXPECT_EQ(outputs(), QStringList({ u"000000.mp4"_s, u"000001.mp4"_s }));
    EXPECT_EQ(host.made, 2);
}

// A main video whose size cannot be read is skipped, uncounted, with its name in the status
// line; the attempts still bound the run.
// A join ended early is a video, only shorter than clip and main video together.
TEST_F(MergeRunFixture, JoinShorterThanItsPartsIsNotCounted)
{
    addMainVideo({ u"main.mp4"_s, 160, 90, 25, true }, 2);
    const QString encoder = host.environment.encoderDir + host.environment.encoderExe;
    ASSERT_TRUE(QFile::remove(encoder));
    ASSERT_TRUE(testmedia::makeCuttingEncoder(encoder, 1.5, u"concat"_s));
    host.options.runLimitText = u"1"_s;
    run();
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
    EXPECT_EQ(host.made, 0);
}

TEST_F(MergeRunFixture, UnreadableMainVideoIsSkipped)
{
    const QString junk = dir.filePath(u"不是 video.mp4"_s);
    writeJunk(junk);
    host.lists.mainVideos.append(junk);
    run();
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(host.made, 0);
    EXPECT_TRUE(
        host.statuses.contains(u"状态：主视频尺寸无法读取，已跳过：不是 video.mp4；已制作：0/2"_s))
        << host.statuses.join(u'\n').toStdString();
}

// A video whose clip cannot be composed has already started its main video's extraction: that
// encoder has ended before the run goes on, so it never writes into a later video's folder.
TEST_F(MergeRunFixture, ExtractionEndsWithAVideoWhoseClipFails)
{
    host.lists.pictures.clear();
    host.lists.pictureFiles.clear();
    const QString junk = host.options.picDir + u"坏 broken.jpg"_s;
    writeJunk(junk);
    host.lists.pictures.append(junk);
    host.lists.pictureFiles.append(u"坏 broken.jpg"_s);
    host.options.runLimitText = u"1"_s;
    addMainVideo({ u"long 主.mp4"_s, 320, 180, 25, true }, 3);
    run();
    EXPECT_FALSE(IsProcessRunning(host.environment.encoderExe));
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(host.made, 0);
}

// Without a shipped silent track or black canvas the merge run is refused before anything is
// locked, and no encoder is left cutting the silent track.
TEST_F(MergeRunFixture, MissingResourceRefusesTheRun)
{
    addMainVideo({ u"main.mp4"_s, 160, 90, 25, true });
    for (const QString &shipped : { u"BlackCanvas.dll"_s, u"Audo.dll"_s }) {
        SCOPED_TRACE(shipped.toStdString());
        const QString install = folder(u"install "_s + shipped);
        for (const QString &resource : { u"BlackCanvas.dll"_s, u"Audo.dll"_s }) {
            if (resource != shipped)
                QFile::copy(testmedia::distDir() + resource, install + resource);
        }
        setInstallFolder(install);
        dialogs.clear();
        QFile::remove(host.environment.dataDir + u"Audio.mp3"_s);
        const qsizetype started = starter.calls().size();
        run();
        EXPECT_TRUE(host.lockChanges.isEmpty());
        EXPECT_TRUE(outputs().isEmpty());
        EXPECT_EQ(dialogs.messageTexts(),
                  QStringList { u"本机缺失资源文件，须重新下载安装包覆盖安装后方能继续使用！"_s });
        ASSERT_EQ(starter.calls().size(), started + 1);
        EXPECT_TRUE(starter.calls().last().endsWith(u"Movarin_Setup.rar"_s));
        // A detached start has begun its program by the time it returns: an encoder that the
        // refused run started names this test's data folder, and has cut the track once it
        // has ended.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !anyProcessMentions(host.environment.dataDir); }, 30000));
        EXPECT_FALSE(QFile::exists(host.environment.dataDir + u"Audio.mp3"_s));
    }
}
