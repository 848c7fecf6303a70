#include <QDateTime>
#include <QRegularExpression>
#include <QTimer>

#include "platform/settingsstore.h"
#include "pipeline/run/rundriver.h"
#include "pipeline/run/runtexts.h"
#include "pipeline/run/stopandclock.h"
#include "support/folderswapper.h"
#include "support/hostilefiles.h"
#include "processwatch.h"
#include "runfixture.h"

using namespace Qt::StringLiterals;

namespace {

// One frame at 25 frames per second, and a little for the container's rounding.
constexpr double FRAME = 0.04 + 1e-3;

struct RunDriverFixture : RunFixture
{
    RunDriverFixture()
    {
        addPicture(u"a b.jpg"_s, Qt::red);
        addPicture(u"引号\"q\".jpg"_s, Qt::green);
        addPicture(u"it's.jpg"_s, Qt::blue);
        addRequired(u"必选 1.jpg"_s, Qt::white);
        addRequired(u"must 2.jpg"_s, Qt::yellow);
    }

    void run()
    {
        RunDriver driver(host);
        driver.run();
    }

    // Every output is a readable video at the output size; with audio, as long as one of audio.
    void expectVideos(int count, const QList<double> &lengths, bool withAudio)
    {
        const QStringList names = outputs();
        ASSERT_EQ(names.size(), count);
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(names.at(k).toStdString());
            EXPECT_EQ(names.at(k),
                      u"%1.%2"_s.arg(k, 6, 10, QLatin1Char('0')).arg(host.options.outputType));
            const testmedia::Probe probe = testmedia::probe(host.options.outputDir + names.at(k));
            ASSERT_TRUE(probe.ok);
            EXPECT_EQ(probe.width, 160);
            EXPECT_EQ(probe.height, 90);
            EXPECT_EQ(probe.videoStreams, 1);
            EXPECT_EQ(probe.audioStreams, withAudio ? 1 : 0);
            EXPECT_TRUE(std::any_of(lengths.begin(), lengths.end(), [&](double length) {
                return std::abs(probe.duration - length) <= FRAME;
            })) << probe.duration;
        }
        EXPECT_EQ(host.made, count);
    }

    // The colour in the middle of the frame shown at seconds.
    QColor frameColor(const QString &video, double seconds)
    {
        const QString still = dir.filePath(u"still.png"_s);
        EXPECT_TRUE(testmedia::runEncoder(
            { u"-ss"_s, QString::number(seconds), u"-i"_s, video, u"-frames:v"_s, u"1"_s, still }));
        const QImage image(still);
        return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
    }

    QList<double> audioLengths() const
    {
        QList<double> lengths;
        for (const QString &name : host.lists.audio)
            lengths.append(testmedia::probe(host.options.audioDir + name).duration);
        return lengths;
    }
};

TEST_F(RunDriverFixture, OrdinaryRunMakesItsVideosAtTheLengthOfTheirAudio)
{
    addAudio(u"配音 one.mp3"_s, 1.0);
    addAudio(u"say \"hi\" it's two.mp3"_s, 2.0);
    dialogs.queueAnswer(Answer::No);
    // An encoder's file that a crashed run left two days ago.
    const QString stale = host.options.outputDir + u".movarin-Xy12ab.mp4"_s;
    QFile left(stale);
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    ASSERT_TRUE(left.setFileTime(QDateTime::currentDateTimeUtc().addDays(-2),
                                 QFileDevice::FileModificationTime));
    left.close();
    run();
    EXPECT_FALSE(QFileInfo::exists(stale));
    expectVideos(3, audioLengths(), true);
    EXPECT_TRUE(host.marks.empty());
    EXPECT_GE(host.marksEverSet, 3 * 6);
    // The row of a required position of 2 shows a required picture (white or yellow), a picture
    // (red, green or blue), a required picture and a picture, each for a quarter of the frames.
    const QString first = host.options.outputDir + u"000000.mp4"_s;
    const int totalFrames = qRound(testmedia::probe(first).duration * 25);
    const int perSlot = totalFrames / 4;
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        const QColor color = frameColor(first, (slot * perSlot + perSlot / 2) / 25.0);
        const bool required = color.red() > 128 && color.green() > 128;
        EXPECT_EQ(required, slot % 2 == 0) << color.name().toStdString();
    }
    EXPECT_TRUE(host.statuses.contains(DRAWING_TEXT));
    EXPECT_TRUE(host.statuses.contains(CLEANING_TEXT));
    EXPECT_TRUE(host.statuses.contains(u"状态：视频制作完毕！已制作2/3"_s));
    // The first video's frame texts, from frame 2 on: "/", its frame count and the count made.
    const QRegularExpression frameText(
        u"^状态：视频帧准备中\\.\\.\\.(\\d+)/(\\d+)；已制作：0/3$"_s);
    const QStringList firstVideo = host.statuses.mid(3, 1);
    ASSERT_EQ(firstVideo.size(), 1);
    const QRegularExpressionMatch match = frameText.match(firstVideo.first());
    ASSERT_TRUE(match.hasMatch()) << firstVideo.first().toStdString();
    EXPECT_EQ(match.captured(1), u"2"_s);
    EXPECT_GE(match.captured(2).toInt(), 25);
    EXPECT_EQ(host.statuses.last(), u"状态：图片转配音视频制作中...已制作：3/3"_s);
    EXPECT_EQ(host.lockChanges, (QList<bool> { true, false }));
    EXPECT_FALSE(host.clockRunning);
    EXPECT_EQ(dialogs.messageTexts(), QStringList { u"处理完毕！\r\n要打开输出目录吗？"_s });
    EXPECT_EQ(storedSourceFolder(1), host.options.picDir);
    EXPECT_EQ(storedSourceFolder(3), host.options.audioDir);
    const QImage canvas(host.environment.dataDir + u"BlackCanvas.jpg"_s);
    EXPECT_EQ(canvas.size(), QSize(160, 90));
}

// Another thread keeps exchanging "MvrTmp" with a folder of the user's from the first frame on:
// the run works on in the folder it opened, and the user's folder is neither written nor
// emptied.
TEST_F(RunDriverFixture, SwappedTemporaryFolderLeadsNothingAstray)
{
    addAudio(u"one.mp3"_s, 1.0);
    dialogs.queueAnswer(Answer::No);
    const QString tmpFolder = host.environment.tmpRoot + u"MvrTmp"_s;
    const DecoyFolder decoy(dir.filePath(u"user folder"_s));
    ASSERT_TRUE(decoy.isValid());
    FolderSwapper swapper(tmpFolder, decoy.path(), tmpFolder + u"/000001.jpg"_s, 1000);

    run();

    EXPECT_GT(swapper.stop(), 0) << "the run ended before a swap";
    EXPECT_EQ(decoy.touchedFiles({ tmpFolder }), 0);
    expectVideos(3, audioLengths(), true);
}

// The dubbing is deleted and a FIFO nobody writes to put under its name while the frames are
// written, after the probe: the encoder still reads the file that was probed, and the video is
// whole.
TEST_F(RunDriverFixture, DubbingSwappedForAFifoAfterTheProbeIsStillRead)
{
    addAudio(u"配音 one.mp3"_s, 1.0);
    const QList<double> lengths = audioLengths();
    host.options.runLimitText = u"1"_s;
    dialogs.queueAnswer(Answer::No);
    const QString dubbing = host.options.audioDir + host.lists.audio.first();
    const QString firstFrame = host.environment.tmpRoot + u"MvrTmp/000001.jpg"_s;
    bool swapped = false;
    host.onPump = [&] {
        if (swapped || !QFileInfo::exists(firstFrame))
            return;
        swapped = true;
        EXPECT_TRUE(QFile::remove(dubbing) && hostilefiles::makeFifo(dubbing));
    };
    const hostilefiles::FifoRelease release({ dubbing }, 15);

    run();

    EXPECT_TRUE(swapped) << "the frames were never written";
    EXPECT_FALSE(release.released()) << "the encoder waited in the open() of a FIFO";
    expectVideos(1, lengths, true);
}

TEST_F(RunDriverFixture, EveryOutputType)
{
    addAudio(u"one.mp3"_s, 1.0);
    host.options.runLimitText = u"1"_s;
    for (const QString &type : { u"avi"_s, u"flv"_s }) {
        SCOPED_TRACE(type.toStdString());
        QDir(host.options.outputDir).removeRecursively();
        QDir().mkpath(host.options.outputDir);
        host.options.outputType = type;
        run();
        expectVideos(1, audioLengths(), true);
    }
}

TEST_F(RunDriverFixture, MuteRunsLastTheClipLengthWithAndWithoutCompress)
{
    host.options.mute = true;
    host.options.clipSecondsText = u"2"_s;
    host.options.picturesPerVideo = 2;
    host.options.runLimitText = u"1"_s;
    for (const bool compress : { false, true }) {
        SCOPED_TRACE(compress);
        QDir(host.options.outputDir).removeRecursively();
        QDir().mkpath(host.options.outputDir);
        host.options.compress = compress;
        run();
        expectVideos(1, { 2.0 }, false);
        EXPECT_FALSE(host.options.compress);
    }
}

TEST_F(RunDriverFixture, OnePerPictureMakesOneVideoForEachPicture)
{
    host.options.mute = true;
    host.options.onePerPicture = true;
    host.options.clipSecondsText = u"1"_s;
    host.options.runLimitText = u"1000"_s;
    run();
    expectVideos(3, { 1.0 }, false);
}

TEST_F(RunDriverFixture, EveryEffectMakesAVideoAsLongAsItsAudio)
{
    addAudio(u"one.mp3"_s, 1.0);
    host.options.runLimitText = u"1"_s;
    host.options.stretchToFrame = false;
    for (int effect = 1; effect <= 4; ++effect) {
        SCOPED_TRACE(effect);
        QDir(host.options.outputDir).removeRecursively();
        QDir().mkpath(host.options.outputDir);
        host.options.effect = effect;
        run();
        expectVideos(1, audioLengths(), true);
    }
}

TEST_F(RunDriverFixture, LimitRunOffMakesOneVideo)
{
    addAudio(u"one.mp3"_s, 1.0);
    host.options.limitRun = false;
    host.options.runLimitText = u"1000"_s;
    run();
    expectVideos(1, audioLengths(), true);
    EXPECT_EQ(host.statuses.last(), u"状态：图片转配音视频制作中...已制作：1"_s);
}

// Stop asked during the second video: OK ends the run after it, Cancel changes nothing.
TEST_F(RunDriverFixture, StopDuringTheSecondVideo)
{
    addAudio(u"one.mp3"_s, 1.0);
    struct Case
    {
        Answer answer;
        int made;
        QString lastStatus;
    };
    for (const Case &c :
         { Case { Answer::Ok, 2, u"状态：图片转配音视频制作中...已制作：2/3"_s },
           Case { Answer::Cancel, 3, u"状态：图片转配音视频制作中...已制作：3/3"_s } }) {
        SCOPED_TRACE(c.made);
        QDir(host.options.outputDir).removeRecursively();
        QDir().mkpath(host.options.outputDir);
        host.options.runLimitText = u"3"_s;
        bool asked = false;
        host.onPump = [&] {
            if (host.made == 1 && !asked
                && host.statuses.last().startsWith(u"状态：视频帧准备中"_s)) {
                asked = true;
                dialogs.queueAnswer(c.answer);
                EXPECT_EQ(confirmStop(host), c.answer == Answer::Ok);
            }
        };
        run();
        expectVideos(c.made, audioLengths(), true);
        EXPECT_EQ(host.statuses.last(), c.lastStatus);
    }
    EXPECT_EQ(dialogs.messageTexts().first(), u"终止视频制作？"_s);
}

TEST_F(RunDriverFixture, UnreadablePictureIsReplacedByAnother)
{
    writeJunk(host.options.picDir + u"broken.jpg"_s);
    host.lists.pictures.prepend(u"broken.jpg"_s);
    host.lists.pictureFiles.prepend(u"broken.jpg"_s);
    writeJunk(host.options.mustDir + u"broken must.jpg"_s);
    host.lists.required.append(u"broken must.jpg"_s);
    addAudio(u"one.mp3"_s, 1.0);
    run();
    expectVideos(3, audioLengths(), true);
}

// A WAV file of one second whose format tag names a coding no decoder knows: MediaInfo gives
// its length, the encoder cannot read it.
void writeUnknownCoding(const QString &path)
{
    ASSERT_TRUE(testmedia::makeAudio(path, 1.0));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.read(16).mid(12), QByteArray("fmt "));
    ASSERT_TRUE(file.seek(20));
    ASSERT_EQ(file.write("\x34\x12", 2), 2);
}

// Neither a file that is no audio, nor MIDI (no length to read), nor audio the encoder cannot
// decode leaves a file named like a video; the run still ends after its attempts, and tells why.
TEST_F(RunDriverFixture, VideosThatCannotBeMadeLeaveNothingAndAreNotCounted)
{
    struct Case
    {
        const char *name;
        const char *audio;
        const char *type;
        const char *reason;
    };
    for (const Case c :
         { Case { "not audio", "not audio.mp3", "mp4", "配音时长无法读取" },
           Case { "MIDI", "tune.mid", "avi", "配音时长无法读取" },
           Case { "a coding no decoder knows", "odd.wav", "mp4", "视频编码失败" } }) {
        SCOPED_TRACE(c.name);
        host.lists.audio = { QString::fromUtf8(c.audio) };
        host.lists.audioFiles = host.lists.audio;
        const QString audio = host.options.audioDir + host.lists.audio.first();
        if (audio.endsWith(u".wav"_s))
            writeUnknownCoding(audio);
        else if (audio.endsWith(u".mid"_s))
            ASSERT_TRUE(testmedia::makeMidi(audio));
        else
            writeJunk(audio);
        host.options.outputType = QString::fromUtf8(c.type);
        host.options.runLimitText = u"2"_s;
        dialogs.clear();
        run();
        EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
        EXPECT_EQ(host.made, 0);
        EXPECT_FALSE(host.locked);
        // Each attempt says why it made nothing, and so does the closing question.
        EXPECT_EQ(host.statuses.last(),
                  u"状态："_s + QString::fromUtf8(c.reason) + u"，已跳过："_s
                      + host.lists.audio.first() + u"；已制作：0/2"_s);
        EXPECT_EQ(
            dialogs.messageTexts(),
            QStringList { u"处理完毕！另有2个视频制作失败，已跳过。\r\n要打开输出目录吗？"_s });
    }
}

// "MvrTmp" as a link into a folder of the user's: every video fails with the reason, and nothing
// there is emptied or written.
TEST_F(RunDriverFixture, TemporaryFolderNotTheProgramsOwnFailsEveryVideoWithItsReason)
{
    addAudio(u"one.mp3"_s, 1.0);
    host.options.runLimitText = u"2"_s;
    const DecoyFolder users(dir.filePath(u"user folder"_s));
    ASSERT_TRUE(users.isValid());
    ASSERT_TRUE(QFile::link(users.path(), host.environment.tmpRoot + u"MvrTmp"_s));

    run();

    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
    EXPECT_EQ(host.made, 0);
    EXPECT_EQ(host.statuses.last(),
              u"状态：临时文件夹无法使用（它是一个链接），已跳过：one.mp3；已制作：0/2"_s);
    EXPECT_EQ(users.touchedFiles({}), 0);
}

// An encoder ended early closes a video that plays, only shorter than its sound: no video counts.
TEST_F(RunDriverFixture, VideoShorterThanPlannedIsNotCounted)
{
    addAudio(u"one.mp3"_s, 1.0);
    const QString encoder = host.environment.encoderDir + host.environment.encoderExe;
    ASSERT_TRUE(QFile::remove(encoder));
    ASSERT_TRUE(testmedia::makeCuttingEncoder(encoder, 0.4));
    host.options.runLimitText = u"1"_s;
    run();
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
    EXPECT_EQ(host.made, 0);
}

TEST_F(RunDriverFixture, PictureFolderEmptiedDuringTheRun)
{
    addAudio(u"one.mp3"_s, 1.0);
    host.onPump = [&] {
        if (host.made == 1) {
            for (const QString &name : QDir(host.options.picDir).entryList(QDir::Files))
                QFile::remove(host.options.picDir + name);
        }
    };
    run();
    expectVideos(1, audioLengths(), true);
    EXPECT_FALSE(host.locked);
}

TEST_F(RunDriverFixture, UsersVideosAreNeverOverwritten)
{
    addAudio(u"one.mp3"_s, 1.0);
    host.options.runLimitText = u"1"_s;
    QFile user(host.options.outputDir + u"000000.mp4"_s);
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("the user's own video");
    user.close();
    run();
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    EXPECT_EQ(user.readAll(), QByteArray("the user's own video"));
    const QStringList names = outputs();
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(testmedia::probe(host.options.outputDir + names.at(1)).ok);
    EXPECT_EQ(host.made, 1);
}

TEST_F(RunDriverFixture, CloseWhileTheFramesAreWritten)
{
    addAudio(u"one.mp3"_s, 1.0);
    RunDriver driver(host);
    host.onPump = [&] {
        if (host.statuses.last().startsWith(u"状态：视频帧准备中"_s))
            driver.requestClose();
    };
    driver.run();
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(host.made, 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(host.locked);
    EXPECT_FALSE(host.statuses.contains(u"状态：图片转配音视频制作中...已制作：0/3"_s));
}

// Effect frames are drawn on a pool of threads; meanwhile the frame texts count up one frame at a
// time in order, and a confirmed Stop or a close in the middle of them still works.
TEST_F(RunDriverFixture, StopAndCloseWhileEffectFramesAreDrawn)
{
    addAudio(u"one.mp3"_s, 4.0);
    host.options.effect = 2;
    host.options.runLimitText = u"3"_s;
    const QRegularExpression frameText(u"^状态：视频帧准备中\\.\\.\\.(\\d+)/\\d+；已制作：0/3$"_s);
    for (const bool close : { false, true }) {
        SCOPED_TRACE(close ? "close" : "stop");
        QDir(host.options.outputDir).removeRecursively();
        QDir().mkpath(host.options.outputDir);
        host.statuses.clear();
        RunDriver driver(host);
        bool acted = false;
        host.onPump = [&] {
            if (acted || !host.statuses.last().startsWith(u"状态：视频帧准备中...50/"_s))
                return;
            acted = true;
            if (close) {
                driver.requestClose();
            } else {
                dialogs.queueAnswer(Answer::Ok);
                EXPECT_TRUE(confirmStop(host));
            }
        };
        driver.run();
        EXPECT_TRUE(acted);
        QList<int> counted;
        for (const QString &text : std::as_const(host.statuses)) {
            const QRegularExpressionMatch match = frameText.match(text);
            if (match.hasMatch())
                counted.append(match.captured(1).toInt());
        }
        ASSERT_GE(counted.size(), 49);
        for (int k = 0; k < counted.size(); ++k)
            EXPECT_EQ(counted.at(k), k + 2);
        if (close) {
            EXPECT_TRUE(outputs().isEmpty());
            EXPECT_EQ(host.made, 0);
            EXPECT_EQ(counted.last(), 50);
        } else {
            expectVideos(1, audioLengths(), true);
            EXPECT_GE(counted.size(), 99);
        }
    }
}

// While the encoder writes a video, the output folder shows no more videos than are finished:
// the encoder's file is hidden until the video has been checked and gets its name.
TEST_F(RunDriverFixture, NoVideoNameAppearsBeforeTheVideoIsChecked)
{
    addAudio(u"配音 one.mp3"_s, 1.0);
    addAudio(u"two.mp3"_s, 2.0);
    dialogs.queueAnswer(Answer::No);
    RunDriver driver(host);
    int looksDuringTheEncoder = 0;
    QStringList early;
    QTimer watch;
    watch.setInterval(2);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QStringList all = outputs();
        const QStringList visible = all.filter(QRegularExpression(u"^[^.]"_s));
        if (visible.size() != host.made)
            early.append(visible.join(u' ') + u" made "_s + QString::number(host.made));
        if (all.size() > visible.size()) {
            ++looksDuringTheEncoder;
            EXPECT_EQ(all.size() - visible.size(), 1) << all.join(u' ').toStdString();
        }
    });
    watch.start();
    driver.run();
    watch.stop();
    EXPECT_GT(looksDuringTheEncoder, 0);
    EXPECT_TRUE(early.isEmpty()) << early.join(u'|').toStdString();
    expectVideos(3, audioLengths(), true);
}

TEST_F(RunDriverFixture, CloseDuringTheEncoderRemovesTheUnfinishedVideo)
{
    addAudio(u"long.mp3"_s, 30.0);
    host.options.outputSize = u"320x180"_s;
    RunDriver driver(host);
    QString output;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QStringList names = outputs();
        if (!names.isEmpty()) {
            watch.stop();
            output = host.options.outputDir + names.first();
            driver.requestClose();
        }
    });
    watch.start();
    driver.run();
    EXPECT_TRUE(driver.closeRequested());
    // The encoder's file was hidden, and it goes.
    EXPECT_TRUE(QFileInfo(output).fileName().startsWith(u".movarin-"_s)) << output.toStdString();
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
    EXPECT_EQ(host.made, 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(host.locked);
    EXPECT_FALSE(output.isEmpty() || anyProcessMentions(output));
}

} // namespace
