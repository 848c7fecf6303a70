/*
 * Runs writeSeriesAvi on small folders of generated JPEG files and judges it by what it leaves on
 * disk. A finished video is decoded and demuxed, and in the first two tests also probed and walked
 * by readAviStructure, so its frames have to equal the source files byte for byte. Failed writes
 * are judged by what remains in the output folder. Two tests use the job's stopRequested callback
 * as a hook that looks at or changes that folder while the write is under way.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "aviwriter/aviwriter.h"
#include "support/hostilefiles.h"
#include "support/qtprinters.h"
#include "support/testmedia.h"
#include "avistructure.h"
#include "jpegseries.h"

using namespace Qt::StringLiterals;

namespace {

// gtest builds a new fixture for each test, so the folder and the notices start empty.
// QTemporaryDir removes the folder with the fixture.
struct AviWriterTest : testing::Test
{
    QTemporaryDir dir;
    QStringList notices;

    QString path(const QString &name) const { return dir.filePath(name); }

    Result<AviSummary> write(const AviJob &job)
    {
        // Notices are appended, so a test that calls write twice sees those of both calls.
        return writeSeriesAvi(job, [this](const QString &text) { notices.append(text); });
    }

    // Every file of the series folder, hidden ones included.
    static QStringList entries(const QString &folder)
    {
        // Hidden is needed because the unfinished video's name starts with a dot; without it a
        // leftover would go unseen.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    // The caller's names fix the order, so the expected frames do not depend on the ordering under
    // test.
    QList<QByteArray> series(const QString &folder, const QStringList &names) const
    {
        QList<QByteArray> frames;
        for (const QString &name : names)
            frames.append(jpegseries::read(folder + u'/' + name));
        return frames;
    }
};

// Both ends are included and nothing is padded: numbered(1, 12) runs from "1.jpg" to "12.jpg".
QStringList numbered(int first, int last, const QString &suffix = u".jpg"_s)
{
    QStringList names;
    for (int k = first; k <= last; ++k)
        names.append(QString::number(k) + suffix);
    return names;
}

} // namespace

TEST_F(AviWriterTest, SmallSeriesBecomesAVideoOfItsOwnFramesInNaturalOrder)
{
    const QString folder = path(u"frames 帧"_s);
    ASSERT_TRUE(jpegseries::make(folder, 12, 64, 36));
    // A file already at the output is replaced once the new video is complete.
    const QString out = path(u"输出 video.avi"_s);
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();

    // The values are folder, pattern, frames per second, output and whether an existing output may
    // be replaced.
    const Result<AviSummary> written = write({ folder, u"*.jpg"_s, 12, out, true });
    ASSERT_TRUE(written) << written.error().message.toStdString();
    EXPECT_EQ(written->frames, 12);
    EXPECT_EQ(written->skipped, 0);
    EXPECT_TRUE(notices.isEmpty());

    const testmedia::Probe probe = testmedia::probe(out, true);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.videoCodec, u"mjpeg"_s);
    EXPECT_EQ(probe.width, 64);
    EXPECT_EQ(probe.height, 36);
    EXPECT_DOUBLE_EQ(probe.frameRate, 12);
    EXPECT_EQ(probe.videoFrames, 12);
    // 12 frames at 12 per second last one second.
    EXPECT_NEAR(probe.duration, 1.0, 0.01);
    EXPECT_EQ(jpegseries::decodeErrors(out), QString());

    // "10.jpg" comes after "9.jpg", and every frame is its file's bytes, not a new encoding.
    const QList<QByteArray> expected = series(folder, numbered(1, 12));
    EXPECT_EQ(jpegseries::demuxedFrames(out, path(u"demuxed"_s)), expected);
    const AviStructure avi = readAviStructure(jpegseries::read(out));
    EXPECT_EQ(avi.problems, QStringList());
    EXPECT_EQ(avi.frames, expected);
    EXPECT_EQ(avi.partBytes.size(), 1);
    EXPECT_EQ(avi.handler, QByteArray("MJPG"));
    EXPECT_EQ(avi.rate, 12u);
    // The pattern with Hidden also catches a leftover ".<name>.part" file, so exactly one match
    // means that only the video itself stayed.
    EXPECT_EQ(QStringList { u"输出 video.avi"_s },
              QDir(dir.path()).entryList({ u"*.avi*"_s }, QDir::Files | QDir::Hidden));
}

// The same layout that carries a series past a gigabyte, with parts made small.
TEST_F(AviWriterTest, LongSeriesSpreadsOverRiffPartsWithEveryFrameIndexed)
{
    const QString folder = path(u"frames"_s);
    ASSERT_TRUE(jpegseries::make(folder, 90, 96, 54, u"%06d.jpg"_s));
    const QString out = path(u"long.avi"_s);
    const qint64 riffBytes = 64 * 1024;

    // The sixth value caps the bytes of one RIFF part. The check below counts each part's 8-byte
    // header towards it.
    const Result<AviSummary> written = write({ folder, u"*.jpg"_s, 25, out, true, riffBytes });
    ASSERT_TRUE(written) << written.error().message.toStdString();
    ASSERT_EQ(written->frames, 90);

    QStringList names;
    for (int k = 1; k <= 90; ++k)
        names.append(u"%1.jpg"_s.arg(k, 6, 10, QLatin1Char('0')));
    const QList<QByteArray> expected = series(folder, names);
    const AviStructure avi = readAviStructure(jpegseries::read(out));
    EXPECT_EQ(avi.problems, QStringList());
    EXPECT_GE(avi.partBytes.size(), 3);
    for (const qint64 bytes : avi.partBytes)
        EXPECT_LE(bytes, riffBytes);
    // avih counts the frames of the first part alone, so it has to stay below 90 once the series
    // is split, while strh counts them all.
    EXPECT_LT(avi.mainHeaderFrames, 90u);
    EXPECT_EQ(avi.streamFrames, 90u);
    EXPECT_EQ(avi.frames, expected);

    const testmedia::Probe probe = testmedia::probe(out, true);
    EXPECT_EQ(probe.videoFrames, 90);
    // 90 frames at 25 per second last 3.6 seconds.
    EXPECT_NEAR(probe.duration, 3.6, 0.01);
    EXPECT_EQ(jpegseries::decodeErrors(out), QString());
    EXPECT_EQ(jpegseries::demuxedFrames(out, path(u"demuxed"_s)), expected);
}

TEST_F(AviWriterTest, FilesThatCannotBeFramesAreLeftOutAndNamed)
{
    const QString folder = path(u"mixed"_s);
    const QString other = path(u"other"_s);
    ASSERT_TRUE(jpegseries::make(folder, 6, 64, 36));
    ASSERT_TRUE(jpegseries::make(other, 1, 32, 18));
    // The bytes are read before the file goes, since they come back as "6.JPG", as the cut "9.jpg"
    // and as two names that must not be picked up.
    const QByteArray frame = jpegseries::read(folder + u"/6.jpg"_s);
    ASSERT_TRUE(QFile::remove(folder + u"/6.jpg"_s));
    const auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    put(u"6.JPG"_s, frame);
    put(u"7.jpg"_s, jpegseries::read(other + u"/1.jpg"_s));
    put(u"8.jpg"_s, "not a picture");
    put(u"9.jpg"_s, frame.left(frame.size() / 2));
    // From here on the entries never join the series: a hidden name, a suffix outside the pattern
    // and a folder. They are neither counted as skipped nor named in a notice.
    put(u".10.jpg"_s, frame);
    put(u"11.jpeg"_s, frame);
    ASSERT_TRUE(QDir().mkpath(folder + u"/12.jpg"_s));
    const QString out = path(u"mixed.avi"_s);

    const Result<AviSummary> written = write({ folder, u"*.jpg"_s, 25, out, true });
    ASSERT_TRUE(written) << written.error().message.toStdString();
    // The six frames are 1 to 5 and "6.JPG", which matches despite its case. The three skipped
    // files match the pattern but fail on their content: 7, 8 and 9.
    EXPECT_EQ(written->frames, 6);
    EXPECT_EQ(written->skipped, 3);
    ASSERT_EQ(notices.size(), 3);
    EXPECT_TRUE(notices[0].contains(u"7.jpg\": 32x18 differs from the first picture's 64x36"_s))
        << notices[0].toStdString();
    EXPECT_TRUE(notices[1].contains(u"8.jpg\": not a JPEG"_s)) << notices[1].toStdString();
    EXPECT_TRUE(notices[2].contains(u"9.jpg\": the JPEG picture is cut short"_s))
        << notices[2].toStdString();

    EXPECT_EQ(jpegseries::decodeErrors(out), QString());
    QList<QByteArray> expected = series(folder, numbered(1, 5));
    // Added by hand because numbered() gives the suffix ".jpg", and this file is "6.JPG".
    expected.append(frame);
    EXPECT_EQ(jpegseries::demuxedFrames(out, path(u"demuxed"_s)), expected);
}

TEST_F(AviWriterTest, AFailedWriteLeavesTheOutputFolderAsItWas)
{
    const QString frames = path(u"frames"_s);
    const QString empty = path(u"empty"_s);
    const QString texts = path(u"texts"_s);
    ASSERT_TRUE(jpegseries::make(frames, 3, 64, 36));
    ASSERT_TRUE(QDir().mkpath(empty) && QDir().mkpath(texts));
    QFile text(texts + u"/1.jpg"_s);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("text") == 4);
    text.close();
    const QString outFolder = path(u"out"_s);
    ASSERT_TRUE(QDir().mkpath(outFolder));
    const QString kept = outFolder + u"/kept.avi"_s;
    QFile existing(kept);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly) && existing.write("mine") == 4);
    existing.close();

    AviJob stoppedJob { frames, u"*.jpg"_s, 25, outFolder + u"/a.avi"_s, true };
    int asked = 0;
    // Answers no twice and yes from the third call on. The counter is captured by reference, so
    // the copy of the job in the table below still counts here.
    stoppedJob.stopRequested = [&asked] { return ++asked > 2; };
    // A stop that comes once the video is complete, just before it would take its name.
    const Result<AviSummary> whole = write({ frames, u"*.jpg"_s, 25, path(u"whole.avi"_s), true });
    ASSERT_TRUE(whole) << whole.error().message.toStdString();
    // The same frames and rate give the size the stopped video has when it is complete. This file
    // lies outside the output folder, whose listing must stay exact.
    const qint64 completeBytes = QFileInfo(path(u"whole.avi"_s)).size();
    AviJob stoppedWhenComplete = stoppedJob;
    stoppedWhenComplete.stopRequested = [&] {
        // The video grows under this dotted name beside its output. The callback stays false until
        // that file has the full size, so the stop falls between the last byte and the renaming.
        const QFileInfoList parts
            = QDir(outFolder).entryInfoList({ u".a.avi.*.part"_s }, QDir::Files | QDir::Hidden);
        return !parts.isEmpty() && parts.first().size() == completeBytes;
    };

    struct Case
    {
        const char *name;
        AviJob job;
    };
    // The cases share one output folder, so each must leave it clean for the next. The last value
    // is false only for "existing output kept", which is what makes that write fail.
    const Case cases[] = {
        { "empty folder", { empty, u"*.jpg"_s, 25, outFolder + u"/a.avi"_s, true } },
        { "missing folder", { path(u"gone"_s), u"*.jpg"_s, 25, outFolder + u"/a.avi"_s, true } },
        { "no matching file", { frames, u"*.png"_s, 25, outFolder + u"/a.avi"_s, true } },
        { "nothing that is a picture", { texts, u"*.jpg"_s, 25, outFolder + u"/a.avi"_s, true } },
        { "output folder missing", { frames, u"*.jpg"_s, 25, outFolder + u"/no/a.avi"_s, true } },
        { "no output named", { frames, u"*.jpg"_s, 25, QString(), true } },
        { "frame rate 0", { frames, u"*.jpg"_s, 0, outFolder + u"/a.avi"_s, true } },
        { "existing output kept", { frames, u"*.jpg"_s, 25, kept, false } },
        { "stopped early", stoppedJob },
        { "stopped once complete", stoppedWhenComplete },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result<AviSummary> written = write(c.job);
        // Must end the test on a success, because the next line reads the error, which only a
        // failed result has.
        ASSERT_FALSE(written);
        EXPECT_FALSE(written.error().message.isEmpty());
        // Folders are listed too, so creating the missing "no" folder would also fail here.
        EXPECT_EQ(entries(outFolder), QStringList { u"kept.avi"_s });
        EXPECT_EQ(jpegseries::read(kept), QByteArray("mine"));
    }
}

// A FIFO that takes the output's name once the frames are under way, after the path was looked
// at, is still never replaced: the video is not named, and nothing of it stays.
TEST_F(AviWriterTest, AFifoPutAtTheOutputPathMeanwhileIsKept)
{
    const QString frames = path(u"frames"_s);
    ASSERT_TRUE(jpegseries::make(frames, 3, 64, 36));
    const QString out = path(u"视频.avi"_s);
    AviJob job { frames, u"*.jpg"_s, 25, out, true };
    // The first call finds the path free and puts the FIFO there; later calls find it and leave
    // it. Returning false lets the writer go on until it tries to name the video.
    job.stopRequested = [&] {
        if (!QFileInfo::exists(out)) {
            EXPECT_TRUE(hostilefiles::makeFifo(out));
        }
        return false;
    };

    const Result<AviSummary> written = write(job);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message,
              u"\"%1\" is a FIFO, not a file, and is left as it is"_s.arg(out));
    // The keyword struct is needed because a function is also called stat.
    struct stat info
    {
    };
    // lstat looks at the entry itself without opening it; opening a FIFO for reading could block
    // until a writer appears.
    ASSERT_EQ(::lstat(QFile::encodeName(out).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // System is needed for QDir to list a FIFO, which the fixture's entries() would leave out.
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList { u"frames"_s, u"视频.avi"_s }));
}

TEST(ComponentRegistry, CreatesTheWriterByItsClassIdentifier)
{
    // Braces and letter case make no difference to the lookup.
    for (const char *id : { "{EB5BC920-AD6F-4652-A3A3-08E297497720}",
                            "{eb5bc920-ad6f-4652-a3a3-08e297497720}",
                            "EB5BC920-AD6F-4652-A3A3-08E297497720" }) {
        SCOPED_TRACE(id);
        EXPECT_NE(createInstance<AviWriter>(QString::fromLatin1(id)), nullptr);
    }
    // A well-formed identifier of another class gives null just as a plain class name does.
    for (const char *id : { "{21BA79B6-AF58-479B-81F1-000A914B1AA1}", "", "AviWriter" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(createComponent(QString::fromLatin1(id)), nullptr);
    }
}
