#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "pipeline/run/tmpfolder.h"

using namespace Qt::StringLiterals;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

bool exchange(const QString &a, const QString &b)
{
    return ::renameat2(AT_FDCWD,
                       QFile::encodeName(a).constData(),
                       AT_FDCWD,
                       QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE)
        == 0;
}

bool isEmptyFolder(const QString &path)
{
    return QFileInfo(path).isDir()
        && QDir(path).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                              | QDir::System);
}

// The folder is emptied through its handle, links inside it are deleted and never followed, and
// once "MvrTmp" is swapped for another folder, what goes through the held path still reaches
// the folder that was opened.
TEST(TmpFolder, WorkIsDoneThroughTheHeldFolderOnly)
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const QString tmpRoot = root.path() + u'/';
    touch(elsewhere.filePath(u"user video.mp4"_s));
    ASSERT_TRUE(QDir(root.path()).mkpath(u"MvrTmp/Tail/deeper"_s));
    touch(root.filePath(u"MvrTmp/000001.jpg"_s));
    touch(root.filePath(u"MvrTmp/Tail/deeper/x.jpg"_s));
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(u"MvrTmp/Tail/link"_s)));
    ASSERT_TRUE(
        QFile::link(elsewhere.filePath(u"user video.mp4"_s), root.filePath(u"MvrTmp/Tmp.mp4"_s)));

    const Result<DirectoryHandle> held = openTmpFolder(tmpRoot, TMP_FOLDER_NAME);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->path().startsWith(u"/proc/%1/fd/"_s.arg(::getpid())));
    EXPECT_TRUE(held->path().endsWith(u'/'));
    EXPECT_TRUE(held->removeContents());
    EXPECT_TRUE(isEmptyFolder(root.filePath(u"MvrTmp"_s)));
    EXPECT_TRUE(QFileInfo(elsewhere.filePath(u"user video.mp4"_s)).isFile());

    // Swapped: the held folder moves away, a folder of the user's takes its name.
    ASSERT_TRUE(QDir(root.path()).mkdir(u"moved"_s));
    ASSERT_TRUE(exchange(root.filePath(u"MvrTmp"_s), root.filePath(u"moved"_s)));
    ASSERT_TRUE(exchange(root.filePath(u"MvrTmp"_s), elsewhere.path()));
    touch(held->path() + u"000001.jpg"_s);
    EXPECT_TRUE(QFileInfo(root.filePath(u"moved/000001.jpg"_s)).isFile());
    EXPECT_TRUE(held->removeContents());
    EXPECT_TRUE(isEmptyFolder(root.filePath(u"moved"_s)));
    EXPECT_EQ(QDir(root.filePath(u"MvrTmp"_s)).entryList(QDir::Files),
              QStringList { u"user video.mp4"_s });
    ASSERT_TRUE(exchange(root.filePath(u"MvrTmp"_s), elsewhere.path()));
}

// Somebody else's "MvrTmp", or one that others may write to, could hold their links: it is not
// the program's, and nothing in it is touched.
TEST(TmpFolder, OnlyAFolderOfThisUserAloneIsUsed)
{
    struct Case
    {
        const char *name;
        uid_t owner;
        QFile::Permissions permissions;
        QString reason;
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const Case cases[] = {
        { "another user's", 65534, own, u"它属于其他用户"_s },
        { "others may write",
          ::geteuid(),
          own | QFile::WriteOther | QFile::ExeOther,
          u"其他用户可以写入"_s },
        { "the group may write",
          ::geteuid(),
          own | QFile::WriteGroup | QFile::ExeGroup,
          u"其他用户可以写入"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString folder = root.filePath(u"MvrTmp"_s);
        ASSERT_TRUE(QDir().mkpath(folder + u"/3"_s));
        touch(folder + u"/placed.jpg"_s);
        ASSERT_TRUE(QFile::setPermissions(folder, c.permissions));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner, ::getegid()), 0);
        // Each says why, apart from a folder the user may not write.
        EXPECT_EQ(openTmpFolder(root.path() + u'/', TMP_FOLDER_NAME).error().message, c.reason);
        EXPECT_EQ(
            WorkerTmpFolder::open(root.path() + u'/', TMP_FOLDER_NAME, u"3"_s).error().message,
            c.reason);
        EXPECT_TRUE(QFile::exists(folder + u"/placed.jpg"_s));
        EXPECT_TRUE(QFileInfo(folder + u"/3"_s).isDir());
    }
    // Made anew, or found open to the group's reading, the folder is this user's alone, whatever
    // the umask.
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(u"MvrTmp"_s));
    ASSERT_EQ(::chmod(QFile::encodeName(root.filePath(u"MvrTmp"_s)).constData(), 0755), 0);
    const mode_t previous = ::umask(0);
    const bool made = openTmpFolder(root.path() + u'/', TMP_FOLDER_NAME).ok();
    const Result<WorkerTmpFolder> worker
        = WorkerTmpFolder::open(root.path() + u'/', TMP_FOLDER_NAME, u"2"_s);
    ::umask(previous);
    ASSERT_TRUE(made);
    ASSERT_TRUE(worker);
    for (const QString &folder : { root.filePath(u"MvrTmp"_s), root.filePath(u"MvrTmp/2"_s) })
        EXPECT_EQ(QFileInfo(folder).permissions() & ~QFile::Permissions(0x7700),
                  QFile::Permissions())
            << folder.toStdString();
}

TEST(TmpFolder, NothingElseIsEverOpened)
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    touch(elsewhere.filePath(u"user video.mp4"_s));
    touch(root.filePath(u"keep.jpg"_s));
    QDir(root.path()).mkpath(u"Other"_s);
    touch(root.filePath(u"Other/keep.jpg"_s));

    EXPECT_FALSE(openTmpFolder(QString(), TMP_FOLDER_NAME));
    EXPECT_FALSE(openTmpFolder(root.path() + u'/', u"Other"_s));
    EXPECT_FALSE(openTmpFolder(root.path() + u'/', u"../x/MvrTmp"_s));
    EXPECT_FALSE(openTmpFolder(root.filePath(u"missing/"_s), TMP_FOLDER_NAME));
    // "MvrTmp" as a link that leads elsewhere, and as a file of the user's.
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(u"MvrTmp"_s)));
    EXPECT_FALSE(openTmpFolder(root.path() + u'/', TMP_FOLDER_NAME));
    QFile::remove(root.filePath(u"MvrTmp"_s));
    touch(root.filePath(u"MvrTmp"_s));
    EXPECT_FALSE(openTmpFolder(root.path() + u'/', TMP_FOLDER_NAME));

    EXPECT_TRUE(QFile::exists(elsewhere.filePath(u"user video.mp4"_s)));
    EXPECT_TRUE(QFile::exists(root.filePath(u"keep.jpg"_s)));
    EXPECT_TRUE(QFile::exists(root.filePath(u"Other/keep.jpg"_s)));
    EXPECT_TRUE(QFile::exists(root.filePath(u"MvrTmp"_s)));
}

TEST(TmpFolder, WorkerSubfolderStaysInsideTheProgramsOwnFolder)
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const QString tmpRoot = root.path() + u'/';
    QDir(elsewhere.path()).mkpath(u"3"_s);
    touch(elsewhere.filePath(u"3/user file.txt"_s));

    // "MvrTmp" is made when missing; letting go of the worker's folder removes it, and only it.
    {
        const Result<WorkerTmpFolder> worker
            = WorkerTmpFolder::open(tmpRoot, TMP_FOLDER_NAME, u"3"_s);
        ASSERT_TRUE(worker);
        touch(worker->folder().path() + u"000001.jpg"_s);
        EXPECT_TRUE(QFile::exists(root.filePath(u"MvrTmp/3/000001.jpg"_s)));
        touch(root.filePath(u"MvrTmp/000001.jpg"_s));
    }
    EXPECT_FALSE(QFileInfo::exists(root.filePath(u"MvrTmp/3"_s)));
    EXPECT_TRUE(QFile::exists(root.filePath(u"MvrTmp/000001.jpg"_s)));
    EXPECT_FALSE(WorkerTmpFolder::open(tmpRoot, TMP_FOLDER_NAME, u".."_s));
    EXPECT_FALSE(WorkerTmpFolder::open(tmpRoot, TMP_FOLDER_NAME, u"../MvrTmp"_s));

    // A folder put in the place of the worker's own while it worked is left as it is.
    {
        const Result<WorkerTmpFolder> worker
            = WorkerTmpFolder::open(tmpRoot, TMP_FOLDER_NAME, u"3"_s);
        ASSERT_TRUE(worker);
        ASSERT_TRUE(exchange(root.filePath(u"MvrTmp/3"_s), elsewhere.filePath(u"3"_s)));
    }
    EXPECT_TRUE(QFile::exists(root.filePath(u"MvrTmp/3/user file.txt"_s)));
    ASSERT_TRUE(exchange(root.filePath(u"MvrTmp/3"_s), elsewhere.filePath(u"3"_s)));
    ASSERT_TRUE(QDir(root.path()).rmdir(u"MvrTmp/3"_s));

    // Links at either level lead elsewhere: nothing there is emptied or removed.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u"3"_s), root.filePath(u"MvrTmp/3"_s)));
    EXPECT_FALSE(WorkerTmpFolder::open(tmpRoot, TMP_FOLDER_NAME, u"3"_s));
    ASSERT_TRUE(QDir(root.filePath(u"MvrTmp"_s)).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(u"MvrTmp"_s)));
    EXPECT_FALSE(WorkerTmpFolder::open(tmpRoot, TMP_FOLDER_NAME, u"3"_s));
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(u"3/user file.txt"_s)));
}

} // namespace
