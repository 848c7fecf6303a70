/*
 * Follows the encoder's list of parts from the quoting of one path, through the text of the whole
 * list, to the file on disk. The last test hands such a file to the real encoder and measures the
 * joined video.
 */
#include "pipeline/merge/concatlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/testmedia.h"

using namespace Qt::StringLiterals;

TEST(ConcatList, QuotesPathsForTheDemuxer)
{
    // A quote inside a path closes the quoted text, adds an escaped quote and opens it again, so
    // it's becomes 'it'\''s'. A backslash is literal between single quotes and stays as it is.
    const struct
    {
        const char *name;
        QString path;
        QString quoted;
    } cases[] = {
        { "plain", u"/tmp/MvrTmp/Tmp.mp4"_s, u"'/tmp/MvrTmp/Tmp.mp4'"_s },
        { "blanks", u"/tmp/my videos/a b.mp4"_s, u"'/tmp/my videos/a b.mp4'"_s },
        { "quote", u"/tmp/it's/Main.mp4"_s, u"'/tmp/it'\\''s/Main.mp4'"_s },
        { "two quotes", u"/x/''.flv"_s, u"'/x/'\\'''\\''.flv'"_s },
        { "chinese and backslash", u"/视频/a\\b.avi"_s, u"'/视频/a\\b.avi'"_s },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(quotedConcatPath(c.path), c.quoted);
    }
}

TEST(ConcatList, OneCrLfLinePerPartInOrder)
{
    EXPECT_EQ(concatListText({ u"/t/Tmp.flv"_s, u"/t/Main.flv"_s }),
              u"file '/t/Tmp.flv'\r\nfile '/t/Main.flv'\r\n"_s);
    EXPECT_EQ(concatListText({}), QString());
}

TEST(ConcatList, WritesAnewAndFailsOnMissingFolder)
{
    QTemporaryDir dir;
    const QString list = dir.filePath(u"List.txt"_s);
    ASSERT_TRUE(writeConcatList(list, { u"/a/1.mp4"_s, u"/a/2.mp4"_s, u"/a/3.mp4"_s }));
    // The second list is shorter, so appended or leftover lines from the first would break the
    // comparison of the full content.
    ASSERT_TRUE(writeConcatList(list, { u"/b/视频.mp4"_s }));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), u"file '/b/视频.mp4'\r\n"_s);

    // The missing parent folder is not created; the call reports failure.
    EXPECT_FALSE(writeConcatList(dir.filePath(u"missing/List.txt"_s), { u"/a/1.mp4"_s }));
}

// The encoder itself reads a list whose paths hold blanks, quotes and Chinese characters.
TEST(ConcatList, EncoderJoinsPartsWithAwkwardNames)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"it's a 视频 folder"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString first = folder + u"/one 'a'.mp4"_s;
    const QString second = folder + u"/二.mp4"_s;
    ASSERT_TRUE(testmedia::makeVideo(first, 1, 64, 36, 25));
    ASSERT_TRUE(testmedia::makeVideo(second, 1, 64, 36, 25));
    const QString list = folder + u"/List.txt"_s;
    // The first part is listed twice, which makes three parts of one second each.
    ASSERT_TRUE(writeConcatList(list, { first, second, first }));

    const QString joined = folder + u"/joined.mp4"_s;
    // Without "-safe 0" the concat demuxer rejects absolute paths. Copying the streams works
    // because both parts share size, rate and codec.
    ASSERT_TRUE(testmedia::runEncoder(
        { u"-safe"_s, u"0"_s, u"-f"_s, u"concat"_s, u"-i"_s, list, u"-c"_s, u"copy"_s, joined }));
    const testmedia::Probe probe = testmedia::probe(joined);
    ASSERT_TRUE(probe.ok);
    EXPECT_NEAR(probe.duration, 3.0, 0.15);
}
