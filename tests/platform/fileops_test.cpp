/*
 * Runs the file operations on real files in a temporary folder and checks what is left on disk as
 * well as the returned value. ShellFileOperation() takes a source, a target and an operation as
 * text: "1" moves, "2" copies, "3" deletes and "4" renames. The tests set up files with write()
 * and look at the outcome through read() and exists(), with names relative to the fixture's
 * folder. The other tests cover making folders for a path, telling visible files from other
 * entries, and listing by patterns.
 */
#include "platform/fileops.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class FileOps : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Makes missing parent folders first, and replaces earlier content because WriteOnly
    // truncates. A failed ASSERT leaves only this helper: the test is marked failed but runs on.
    void write(const QString &name, const QByteArray &content)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(name)).absolutePath()));
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // The text "<missing>" keeps a file that cannot be opened apart from an empty one.
    QByteArray read(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    bool exists(const QString &name) const { return QFileInfo::exists(path(name)); }

    QTemporaryDir m_dir;
};

TEST_F(FileOps, DeleteRemovesAFolderWithItsWholeContents)
{
    write(u"MvrTmp/000001.jpg"_s, "a");
    write(u"MvrTmp/3/带 空格 \"q\".jpg"_s, "b");
    // The link points at a file in the same tree, so it may already dangle when its turn comes; it
    // must go all the same.
    ASSERT_TRUE(QFile::link(path(u"MvrTmp/000001.jpg"_s), path(u"MvrTmp/link.jpg"_s)));
    EXPECT_TRUE(ShellFileOperation(path(u"MvrTmp/"_s), QString(), u"3"_s));
    EXPECT_FALSE(exists(u"MvrTmp"_s));

    write(u"one.txt"_s, "x");
    EXPECT_TRUE(ShellFileOperation(path(u"one.txt"_s), QString(), u"3"_s));
    EXPECT_FALSE(exists(u"one.txt"_s));
}

TEST_F(FileOps, DeleteFollowsNoLinkOutOfTheFolder)
{
    write(u"keep/precious.mp4"_s, "video");
    ASSERT_TRUE(QDir().mkpath(path(u"MvrTmp"_s)));
    ASSERT_TRUE(QFile::link(path(u"keep"_s), path(u"MvrTmp/keep"_s)));
    EXPECT_TRUE(ShellFileOperation(path(u"MvrTmp"_s), QString(), u"3"_s));
    // The link itself goes with MvrTmp, while the folder it points to keeps its content.
    EXPECT_EQ(read(u"keep/precious.mp4"_s), "video");
}

TEST_F(FileOps, CopyAndMoveIntoFoldersAndOntoNames)
{
    write(u"src/a.txt"_s, "a");
    write(u"src/sub/b.txt"_s, "b");
    write(u"dst/old.txt"_s, "old");
    write(u"dst/a.txt"_s, "stale");

    // An existing folder as target takes the source in under its own name, replacing the stale
    // a.txt there.
    EXPECT_TRUE(ShellFileOperation(path(u"src/a.txt"_s), path(u"dst"_s), u"2"_s));
    EXPECT_EQ(read(u"dst/a.txt"_s), "a");
    EXPECT_EQ(read(u"src/a.txt"_s), "a");

    // A target that does not exist becomes the copy itself, with its parents made on the way:
    // src/sub/b.txt ends up as copy/sub/b.txt, not copy/src/sub/b.txt.
    EXPECT_TRUE(ShellFileOperation(path(u"src"_s), path(u"new/深 层/copy"_s), u"2"_s));
    EXPECT_EQ(read(u"new/深 层/copy/sub/b.txt"_s), "b");

    EXPECT_TRUE(ShellFileOperation(path(u"src/sub"_s), path(u"dst"_s), u"1"_s));
    EXPECT_EQ(read(u"dst/sub/b.txt"_s), "b");
    EXPECT_FALSE(exists(u"src/sub"_s));

    // Here the target is an existing file, which a move replaces, unlike a rename.
    EXPECT_TRUE(ShellFileOperation(path(u"src/a.txt"_s), path(u"dst/old.txt"_s), u"1"_s));
    EXPECT_EQ(read(u"dst/old.txt"_s), "a");
    EXPECT_FALSE(exists(u"src/a.txt"_s));
}

// The spare encoder is a link in the install folder; its copy must be the program itself, so
// that it still runs when the link is relative or the install folder moves.
TEST_F(FileOps, CopyOfALinkToAFileIsARealCopy)
{
    write(u"bin/encoder"_s, "program");
    // The link's relative target is resolved from the folder the link lies in. Copied as a link
    // into data, it would point to data/bin/encoder, which does not exist.
    ASSERT_TRUE(QFile::link(u"bin/encoder"_s, path(u"spare.dll"_s)));
    ASSERT_TRUE(QDir().mkpath(path(u"data"_s)));
    ASSERT_TRUE(ShellFileOperation(path(u"spare.dll"_s), path(u"data/Quorvel.exe"_s), u"2"_s));
    EXPECT_FALSE(QFileInfo(path(u"data/Quorvel.exe"_s)).isSymLink());
    EXPECT_EQ(read(u"data/Quorvel.exe"_s), "program");
}

TEST_F(FileOps, MoveMergesIntoAnExistingFolderOfTheSameName)
{
    write(u"src/clips/1.mp4"_s, "1");
    write(u"dst/clips/2.mp4"_s, "2");
    // The system's rename refuses a target folder that is not empty, so the contents have to be
    // merged: dst/clips ends with both 1.mp4 and 2.mp4.
    EXPECT_TRUE(ShellFileOperation(path(u"src/clips"_s), path(u"dst"_s), u"1"_s));
    EXPECT_EQ(read(u"dst/clips/1.mp4"_s), "1");
    EXPECT_EQ(read(u"dst/clips/2.mp4"_s), "2");
    EXPECT_FALSE(exists(u"src/clips"_s));
}

TEST_F(FileOps, RenameNeverReplaces)
{
    write(u"a.mp4"_s, "a");
    write(u"b.mp4"_s, "b");
    EXPECT_FALSE(ShellFileOperation(path(u"a.mp4"_s), path(u"b.mp4"_s), u"4"_s));
    EXPECT_EQ(read(u"a.mp4"_s), "a");
    EXPECT_EQ(read(u"b.mp4"_s), "b");

    // A bare name as target means the source's own folder, not the current one.
    EXPECT_TRUE(ShellFileOperation(path(u"a.mp4"_s), u"视频 c.mp4"_s, u"4"_s));
    EXPECT_EQ(read(u"视频 c.mp4"_s), "a");
    EXPECT_FALSE(exists(u"a.mp4"_s));
}

TEST_F(FileOps, EveryFailureIsFalse)
{
    write(u"file.txt"_s, "x");
    write(u"folder/in.txt"_s, "y");
    struct Case
    {
        const char *name;
        QString source;
        QString target;
        QString operation;
    };
    // The cases run in turn on the same two entries, so one that changed something would also
    // upset those after it.
    const Case cases[] = {
        { "delete a missing folder", path(u"gone/"_s), QString(), u"3"_s },
        { "copy a missing file", path(u"gone.txt"_s), path(u"x.txt"_s), u"2"_s },
        { "move a missing file", path(u"gone.txt"_s), path(u"x.txt"_s), u"1"_s },
        { "rename a missing file", path(u"gone.txt"_s), path(u"x.txt"_s), u"4"_s },
        { "copy without target", path(u"file.txt"_s), QString(), u"2"_s },
        { "unknown operation", path(u"file.txt"_s), path(u"x.txt"_s), u"5"_s },
        { "no operation", path(u"file.txt"_s), path(u"x.txt"_s), QString() },
        { "empty source", QString(), QString(), u"3"_s },
        { "copy onto itself", path(u"file.txt"_s), path(u"file.txt"_s), u"2"_s },
        { "copy a folder into itself", path(u"folder"_s), path(u"folder/inner"_s), u"2"_s },
        { "target below a file", path(u"file.txt"_s), path(u"file.txt/x/y.txt"_s), u"2"_s },
        { "move below a file", path(u"folder"_s), path(u"file.txt/x"_s), u"1"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ShellFileOperation(c.source, c.target, c.operation));
    }
    // A false result alone would not show that the sources survived or that no partial copy stayed
    // behind.
    EXPECT_EQ(read(u"file.txt"_s), "x");
    EXPECT_EQ(read(u"folder/in.txt"_s), "y");
    EXPECT_FALSE(exists(u"folder/inner"_s));
}

TEST_F(FileOps, MakeSureDirectoryPathExistsCreatesFoldersButNotTheFile)
{
    // What follows the last slash counts as a file name and is not created; a path ending with a
    // slash is made of folders throughout.
    EXPECT_TRUE(makeSureDirectoryPathExists(path(u"a/b c/数据/000001.jpg"_s)));
    EXPECT_TRUE(QFileInfo(path(u"a/b c/数据"_s)).isDir());
    EXPECT_FALSE(exists(u"a/b c/数据/000001.jpg"_s));

    EXPECT_TRUE(makeSureDirectoryPathExists(path(u"x/y/"_s)));
    EXPECT_TRUE(QFileInfo(path(u"x/y"_s)).isDir());
    // A folder that is already there counts as success.
    EXPECT_TRUE(makeSureDirectoryPathExists(path(u"x/y/"_s)));

    write(u"plain"_s, "p");
    EXPECT_FALSE(makeSureDirectoryPathExists(path(u"plain/z/"_s)));
}

TEST_F(FileOps, PresentFilesAreVisibleRegularFiles)
{
    write(u"a.jpg"_s, "a");
    write(u".hidden.jpg"_s, "h");
    ASSERT_TRUE(QDir().mkpath(path(u"dir.jpg"_s)));
    ASSERT_TRUE(QFile::link(path(u"a.jpg"_s), path(u"link.jpg"_s)));
    struct Case
    {
        QString name;
        bool present;
    };
    // A link counts by what it leads to, here a regular file. A leading dot hides a file, and a
    // folder fails whatever its extension.
    const Case cases[] = {
        { u"a.jpg"_s, true },     { u".hidden.jpg"_s, false }, { u"dir.jpg"_s, false },
        { u"gone.jpg"_s, false }, { u"link.jpg"_s, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(isPresentFile(path(c.name)), c.present);
    }
}

TEST_F(FileOps, ListMatchingFilesIgnoresCaseAndSortsByName)
{
    // The names cover the edges: "jpg" has no dot and so misses *.jpg, while ".h.jpg" fits the
    // pattern but is hidden.
    for (const QString &name : { u"b.JPG"_s,
                                 u"a.jpg"_s,
                                 u"C.png"_s,
                                 u"图片 一.Jpeg"_s,
                                 u".h.jpg"_s,
                                 u"d.txt"_s,
                                 u"jpg"_s })
        write(name, "x");
    ASSERT_TRUE(QDir().mkpath(path(u"e.jpg"_s)));

    // Sorting ignores case too: by character code "C.png" would come before "a.jpg". The folder
    // e.jpg fits a pattern but is no file.
    EXPECT_EQ(listMatchingFiles(m_dir.path(), u"*.jpg;*.png;*.jpeg"_s),
              (QStringList { u"a.jpg"_s, u"b.JPG"_s, u"C.png"_s, u"图片 一.Jpeg"_s }));
    EXPECT_EQ(listMatchingFiles(m_dir.path() + u'/', u"*.TXT"_s), QStringList { u"d.txt"_s });
    EXPECT_TRUE(listMatchingFiles(path(u"gone"_s), u"*.jpg"_s).isEmpty());
    // No pattern matches nothing, rather than everything.
    EXPECT_TRUE(listMatchingFiles(m_dir.path(), QString()).isEmpty());
}

} // namespace
