/*
 * Checks how the folder for temporary files is chosen: the index of the largest number in a list,
 * then the choice among candidate folders. Tests inject candidates through setTmpRootCandidates(),
 * which outlasts a test, so the fixture clears them afterwards; one test injects none and looks at
 * the system's own.
 */
#include "platform/drives.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

TEST(FirstLargest, TakesTheFirstOnTies)
{
    struct Case
    {
        QList<qint64> values;
        qsizetype index;
    };
    // An empty list gives -1. In { 7, 3, 7 } the last 7 only equals the first, so the index stays
    // 0.
    const Case cases[] = {
        { {}, -1 },         { { 5 }, 0 },    { { 3, 7, 7 }, 1 },
        { { 7, 3, 7 }, 0 }, { { 0, 0 }, 0 }, { { 1, 2, 3 }, 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            ::testing::PrintToString(std::vector<qint64>(c.values.cbegin(), c.values.cend())));
        EXPECT_EQ(firstLargest(c.values), c.index);
    }
}

class TmpRootTest : public ::testing::Test
{
protected:
    // An empty list brings the system's candidates back; otherwise later tests would see folders
    // already deleted.
    void TearDown() override { setTmpRootCandidates({}); }
};

TEST_F(TmpRootTest, ChoosesAmongTheInjectedCandidatesAndPassesOverMissingOnes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString only = dir.filePath(u"盘 一"_s);
    ASSERT_TRUE(QDir().mkpath(only));
    setTmpRootCandidates({ dir.filePath(u"gone"_s), only });
    // The list comes back as injected, missing folder included; only the choice checks folders and
    // adds the slash.
    EXPECT_EQ(tmpRootCandidates(), (QStringList { dir.filePath(u"gone"_s), only }));
    EXPECT_EQ(chooseTmpRoot(), only + u'/');
}

// Anybody could swap what lies in a folder open to everybody without the sticky bit.
TEST_F(TmpRootTest, PassesOverFoldersOpenToEverybodyWithoutTheStickyBit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString open = dir.filePath(u"open"_s);
    const QString sticky = dir.filePath(u"sticky"_s);
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QDir().mkpath(sticky));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(sticky).constData(), 01777), 0);
    // Both folders share a file system and the open one comes first, so only its mode can rule it
    // out.
    setTmpRootCandidates({ open, sticky });
    EXPECT_EQ(chooseTmpRoot(), sticky + u'/');
}

TEST_F(TmpRootTest, WithoutUsableCandidatesFallsBackToTheTemporaryFolder)
{
    setTmpRootCandidates({ u"/nonexistent/drive/"_s });
    EXPECT_EQ(chooseTmpRoot(), QDir::tempPath() + u'/');
}

TEST_F(TmpRootTest, SystemCandidatesAreWritableFoldersEndingWithSlash)
{
    const QStringList candidates = tmpRootCandidates();
    ASSERT_FALSE(candidates.isEmpty());
    for (const QString &c : candidates) {
        SCOPED_TRACE(c.toStdString());
        EXPECT_TRUE(c.endsWith(u'/'));
        EXPECT_TRUE(QFileInfo(c).isDir());
        EXPECT_TRUE(QFileInfo(c).isWritable());
        EXPECT_FALSE(c.startsWith(u"/run/"_s) || c.startsWith(u"/proc"_s));
    }
    EXPECT_TRUE(candidates.contains(chooseTmpRoot()));
}

} // namespace
