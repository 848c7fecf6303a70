/*
 * Tests the steps around a worker's encoder without running one: writing the numbered frames of a
 * row of pictures, drawing such a row, and giving a finished file its final name. The frame tests
 * read the JPEG files back and recognise each picture by its colour. The row test replaces chance
 * with fixed numbers, so that each pick can be worked out by hand. The name test publishes twice
 * in a row, so that the second name has to take the first into account.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include "pipeline/encoder/outputnames.h"
#include "pipeline/workers/workercommandline.h"
#include "worker/workersources.h"
#include "worker/workervideo.h"
#include "support/testmedia.h"

using namespace Qt::StringLiterals;

namespace {

// At 64 x 36 a square picture shrinks to 36 x 36 and covers about x = 14 to 50, so pixel 2 lies in
// the left bar and pixel 32 in the picture.
constexpr int W = 64;
constexpr int H = 36;

// A generator that gives the queued numbers in turn.
RandomValues sequence(QList<float> values)
{
    // The counter is shared, so copies of the generator go on in one sequence instead of each
    // starting again. After the last value it begins anew; the list must not be empty.
    auto index = std::make_shared<int>(0);
    return [values, index] { return values.at((*index)++ % values.size()); };
}

// For runs in which a picture that cannot be read has nothing to take its place.
std::optional<QString> noReplacement(int)
{
    return std::nullopt;
}

class WorkerFramesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        files.frameFolder = dir.filePath(u"MvrTmp/1/"_s);
        files.dataDir = dir.path() + u'/';
        files.scratchName = u"Tmp1.jpg"_s;
        ASSERT_TRUE(QDir().mkpath(files.frameFolder));
        ASSERT_TRUE(testmedia::makePicture(files.dataDir + u"BlackCanvas.jpg"_s, W, H, Qt::black));
        // Square pictures: letterboxed they leave black bars left and right.
        for (int i = 0; i < 4; ++i) {
            // Entry i has colour i, so what pictureOf() returns is also an index into row.
            row << dir.filePath(u"picture %1.png"_s.arg(i));
            ASSERT_TRUE(testmedia::makePicture(row.last(), 100, 100, COLOURS[i]));
        }
    }

    // Which picture a frame shows (by its centre's colour), -1 for none; bars must be black.
    int pictureOf(int frame) const
    {
        // Frames count from 1 and have six digits: frame 61 is 000061.jpg.
        const QImage image(files.frameFolder + u"%1.jpg"_s.arg(frame, 6, 10, QChar(u'0')));
        if (image.isNull() || image.size() != QSize(W, H))
            return -1;
        EXPECT_LT(qGray(image.pixel(2, H / 2)), 40) << "no black bar in frame " << frame;
        const QColor centre = image.pixelColor(W / 2, H / 2);
        // JPEG shifts colours a little, hence the tolerance of 40. Any two of the four colours
        // differ by 255 in at least one channel, so at most one can match.
        for (int i = 0; i < 4; ++i) {
            const QColor c(COLOURS[i]);
            if (qAbs(centre.red() - c.red()) < 40 && qAbs(centre.green() - c.green()) < 40
                && qAbs(centre.blue() - c.blue()) < 40)
                return i;
        }
        return -1;
    }

    static constexpr Qt::GlobalColor COLOURS[4] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    QTemporaryDir dir;
    WorkerFiles files;
    QStringList row;
};

} // namespace

TEST_F(WorkerFramesTest, EachEntryButTheLastShowsOneFrameFewer)
{
    struct Case
    {
        const char *name;
        int totalFrames;
        int framesPerSlot;
        QList<int> shown; // frames of each entry, in order
    };
    // 250 frames over 4 entries give slots of 62. The first three show 61 each, 183 together, and
    // the last takes the other 67. With a slot of 0 each entry still gets a frame and the last
    // gets two, so 5 frames are written although 2 were planned.
    const Case cases[] = {
        { "250 frames over 4 slots", 250, 62, { 61, 61, 61, 67 } },
        { "100 frames over 4 slots", 100, 25, { 24, 24, 24, 28 } },
        { "audio of 0.08 s", 2, 0, { 1, 1, 1, 2 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Frames of the case before would spoil the count. The pictures lie outside this folder
        // and survive, as the next line checks.
        ASSERT_TRUE(QDir(files.frameFolder).removeRecursively());
        ASSERT_TRUE(QFile::exists(row[0]));
        ASSERT_TRUE(QDir().mkpath(files.frameFolder));

        const int last = writeWorkerFrames(
            row, { c.totalFrames, c.framesPerSlot }, W, H, files, noReplacement);

        int expectedLast = 0;
        for (int n : c.shown)
            expectedLast += n;
        EXPECT_EQ(last, expectedLast);
        EXPECT_EQ(QDir(files.frameFolder).entryList(QDir::Files).size(), expectedLast);
        QList<int> shown(4, 0);
        int previous = 0;
        for (int frame = 1; frame <= last; ++frame) {
            const int picture = pictureOf(frame);
            // previous starts at 0, so this also stops at a -1 from pictureOf(), before it is used
            // as an index. Entries have to appear in the order of the row.
            ASSERT_GE(picture, previous) << "frame " << frame;
            shown[picture] += 1;
            previous = picture;
        }
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(WorkerFramesTest, UnreadablePictureTakesItsReplacementOrLeavesNoSequence)
{
    // Overwrites the second picture in place; its path in row stays valid.
    QFile broken(row[1]);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();

    QList<int> asked;
    const int last = writeWorkerFrames(
        row, { 250, 62 }, W, H, files, [&](int index) -> std::optional<QString> {
            asked << index;
            return row[3];
        });
    EXPECT_EQ(last, 250);
    // Asked once, with the index in the row, although the entry fills 61 frames.
    EXPECT_EQ(asked, QList<int> { 1 });
    // Entry 0 ends at frame 61, entry 1 covers 62 to 122 with its replacement, entry 2 begins at
    // 123, and entry 3 runs from 184 to 250.
    EXPECT_EQ(pictureOf(61), 0);
    EXPECT_EQ(pictureOf(62), 3);
    EXPECT_EQ(pictureOf(123), 2);
    EXPECT_EQ(pictureOf(250), 3);

    // The second picture is still broken; without a replacement the result is 0 and not a shorter
    // sequence.
    EXPECT_EQ(writeWorkerFrames(row, { 250, 62 }, W, H, files, noReplacement), 0);
}

TEST(WorkerRow, OneRequiredPictureAtItsPlace)
{
    WorkerCommandLine line;
    line.picDir = u"/p/"_s;
    line.mustDir = u"/m/"_s;
    WorkerSources sources;
    sources.pictureFiles = { u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s, u"d.jpg"_s };
    sources.requiredFiles = { u"r0.jpg"_s, u"r1.jpg"_s };
    struct Case
    {
        const char *name;
        int position;
        QStringList row;
    };
    // r = 0.3: pictures 4 x 0.3 = 1.2 -> b; required 2 x 0.3 = 0.6 -> 1 (n - 1) -> r1.
    const Case cases[] = {
        { "position 0", 0, { u"/m/r1.jpg"_s, u"/p/b.jpg"_s, u"/p/b.jpg"_s, u"/p/b.jpg"_s } },
        { "position 1", 1, { u"/m/r1.jpg"_s, u"/p/b.jpg"_s, u"/p/b.jpg"_s, u"/p/b.jpg"_s } },
        { "position 2", 2, { u"/p/b.jpg"_s, u"/m/r1.jpg"_s, u"/p/b.jpg"_s, u"/p/b.jpg"_s } },
        { "position 3", 3, { u"/p/b.jpg"_s, u"/p/b.jpg"_s, u"/m/r1.jpg"_s, u"/p/b.jpg"_s } },
        { "position 4 (pictures + 1)",
          4,
          { u"/p/b.jpg"_s, u"/p/b.jpg"_s, u"/p/b.jpg"_s, u"/m/r1.jpg"_s } },
    };
    // Three pictures and one required picture make a row of four. Positions 0 and 1 both put the
    // required one first; from there on position p means index p - 1, so 4 is the last place. With
    // a single number in the sequence, each pick among the pictures gives b.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(drawWorkerRow(sources, line, c.position, 3, sequence({ 0.3f })), c.row);
    }
    // workerRequiredIndex() has to name the very place where drawWorkerRow() puts the picture.
    for (const Case &c : cases)
        EXPECT_EQ(c.row.indexOf(u"/m/r1.jpg"_s), workerRequiredIndex(c.position, 3)) << c.name;
    // Position -1 stands for a row without a required picture.
    EXPECT_EQ(workerRequiredIndex(-1, 3), -1);
    // Each draw takes a fresh number: 0.0 -> a, 0.9 -> d (3.6 rounds to 4, lowered to 3).
    EXPECT_EQ(drawWorkerRow(sources, line, 0, 2, sequence({ 0.0f, 0.0f, 0.9f })),
              (QStringList { u"/m/r0.jpg"_s, u"/p/a.jpg"_s, u"/p/d.jpg"_s }));
}

TEST(WorkerOutputName, PublishesUnderTheNextFreeNameAndNeverAnExistingOne)
{
    struct Case
    {
        const char *name;
        QStringList existing;
        QString baseName;
        QStringList published; // two publications one after the other
    };
    // An empty base name gives six-digit numbers, and other.mp4 and 0.avi do not disturb them. The
    // gap at 000001 is not filled: after 000002 comes 000003. With a base name the first video
    // takes the plain name and later ones add _1, _2 and so on.
    const Case cases[] = {
        { "five numbered videos",
          { u"000000.mp4"_s,
            u"000001.mp4"_s,
            u"000002.mp4"_s,
            u"000003.mp4"_s,
            u"000004.mp4"_s,
            u"other.mp4"_s,
            u"0.avi"_s },
          QString(),
          { u"000005.mp4"_s, u"000006.mp4"_s } },
        { "gap in the numbers",
          { u"000000.mp4"_s, u"000002.mp4"_s },
          QString(),
          { u"000003.mp4"_s, u"000004.mp4"_s } },
        { "empty folder", {}, QString(), { u"000000.mp4"_s, u"000001.mp4"_s } },
        { "after the audio",
          { u"song.mp4"_s, u"song_1.mp4"_s },
          u"song"_s,
          { u"song_2.mp4"_s, u"song_3.mp4"_s } },
        { "after audio with blanks and Chinese",
          {},
          u"配音 \"1\""_s,
          { u"配音 \"1\".mp4"_s, u"配音 \"1\"_1.mp4"_s } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        for (const QString &name : c.existing) {
            QFile f(folder + name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("video");
        }
        for (const QString &expected : c.published) {
            // The temporary file lies in the output folder itself; publishing gives it its final
            // name, and the temporary one must be gone afterwards.
            const Result<QString> temporary = createTemporaryOutput(folder, u"mp4"_s);
            ASSERT_TRUE(temporary.ok());
            const Result<QString> published = publishWorkerOutput(temporary.value(), c.baseName);
            ASSERT_TRUE(published.ok());
            const QString path = published.value();
            EXPECT_EQ(path, folder + expected);
            EXPECT_TRUE(QFileInfo::exists(path));
            EXPECT_FALSE(QFileInfo::exists(temporary.value()));
        }
        // Five bytes is the length of "video" written above: the files that were there first must
        // be untouched.
        for (const QString &name : c.existing)
            EXPECT_EQ(QFileInfo(folder + name).size(), 5) << name.toStdString();
    }
    // A folder that does not exist comes back as a failed result, not as a name.
    EXPECT_FALSE(publishWorkerOutput(u"/nonexistent folder/.movarin-abcdef.mp4"_s, QString()).ok());
}
