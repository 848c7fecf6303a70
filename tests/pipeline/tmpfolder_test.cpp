#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

TEST(TmpFolder, OwnFolderIsEmptiedAndMadeAgain)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath(u"MvrTmp/sub"_s);
    touch(root.filePath(u"MvrTmp/000001.jpg"_s));
    touch(root.filePath(u"MvrTmp/sub/x.jpg"_s));
    const QString folder = renewTmpFolder(root.path() + u'/', TMP_FOLDER_NAME);
    EXPECT_EQ(folder, root.path() + u"/MvrTmp/"_s);
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    // A missing folder is simply made.
    QDir(folder).removeRecursively();
    EXPECT_EQ(renewTmpFolder(root.path() + u'/', TMP_FOLDER_NAME), folder);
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
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const Case cases[] = {
        { "another user's", 65534, own },
        { "others may write", ::geteuid(), own | QFile::WriteOther | QFile::ExeOther },
        { "the group may write", ::geteuid(), own | QFile::WriteGroup | QFile::ExeGroup },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        const QString folder = root.filePath(u"MvrTmp"_s);
        ASSERT_TRUE(QDir().mkpath(folder + u"/3"_s));
        touch(folder + u"/placed.jpg"_s);
        ASSERT_TRUE(QFile::setPermissions(folder, c.permissions));
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), c.owner, ::getegid()), 0);
        EXPECT_TRUE(renewTmpFolder(root.path() + u'/', TMP_FOLDER_NAME).isEmpty());
        EXPECT_TRUE(renewWorkerTmpFolder(root.path() + u'/', TMP_FOLDER_NAME, u"3"_s).isEmpty());
        removeWorkerTmpFolder(root.path() + u'/', TMP_FOLDER_NAME, u"3"_s);
        EXPECT_TRUE(QFile::exists(folder + u"/placed.jpg"_s));
        EXPECT_TRUE(QFileInfo(folder + u"/3"_s).isDir());
    }
    // Made anew, the folder is this user's alone, whatever the umask.
    QTemporaryDir root;
    const mode_t previous = ::umask(0);
    const QString made = renewTmpFolder(root.path() + u'/', TMP_FOLDER_NAME);
    const QString worker = renewWorkerTmpFolder(root.path() + u'/', TMP_FOLDER_NAME, u"2"_s);
    ::umask(previous);
    ASSERT_FALSE(made.isEmpty());
    ASSERT_FALSE(worker.isEmpty());
    EXPECT_EQ(QFileInfo(made).permissions() & ~QFile::Permissions(0x7700), QFile::Permissions());
    EXPECT_EQ(QFileInfo(worker).permissions() & ~QFile::Permissions(0x7700), QFile::Permissions());
}

TEST(TmpFolder, NothingElseIsEverDeleted)
{
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    touch(elsewhere.filePath(u"user video.mp4"_s));
    touch(root.filePath(u"keep.jpg"_s));
    QDir(root.path()).mkpath(u"Other"_s);
    touch(root.filePath(u"Other/keep.jpg"_s));

    EXPECT_TRUE(renewTmpFolder(QString(), TMP_FOLDER_NAME).isEmpty());
    EXPECT_TRUE(renewTmpFolder(root.path() + u'/', u"Other"_s).isEmpty());
    EXPECT_TRUE(renewTmpFolder(root.path() + u'/', u"../x/MvrTmp"_s).isEmpty());
    EXPECT_TRUE(renewTmpFolder(root.filePath(u"missing/"_s), TMP_FOLDER_NAME).isEmpty());
    // "MvrTmp" as a link that leads elsewhere, and as a file of the user's.
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(u"MvrTmp"_s)));
    EXPECT_TRUE(renewTmpFolder(root.path() + u'/', TMP_FOLDER_NAME).isEmpty());
    QFile::remove(root.filePath(u"MvrTmp"_s));
    touch(root.filePath(u"MvrTmp"_s));
    EXPECT_TRUE(renewTmpFolder(root.path() + u'/', TMP_FOLDER_NAME).isEmpty());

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

    // "MvrTmp" is made when missing; only the worker's subfolder is emptied.
    EXPECT_EQ(renewWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u"3"_s),
              root.path() + u"/MvrTmp/3/"_s);
    touch(root.filePath(u"MvrTmp/3/000001.jpg"_s));
    touch(root.filePath(u"MvrTmp/000001.jpg"_s));
    EXPECT_EQ(renewWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u"3"_s),
              root.path() + u"/MvrTmp/3/"_s);
    EXPECT_FALSE(QFile::exists(root.filePath(u"MvrTmp/3/000001.jpg"_s)));
    EXPECT_TRUE(QFile::exists(root.filePath(u"MvrTmp/000001.jpg"_s)));
    removeWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u"3"_s);
    EXPECT_FALSE(QFileInfo::exists(root.filePath(u"MvrTmp/3"_s)));
    EXPECT_TRUE(renewWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u".."_s).isEmpty());
    EXPECT_TRUE(renewWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u"../MvrTmp"_s).isEmpty());

    // Links at either level lead elsewhere: nothing there is emptied or removed.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(u"3"_s), root.filePath(u"MvrTmp/3"_s)));
    EXPECT_TRUE(renewWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u"3"_s).isEmpty());
    removeWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u"3"_s);
    ASSERT_TRUE(QDir(root.filePath(u"MvrTmp"_s)).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(u"MvrTmp"_s)));
    EXPECT_TRUE(renewWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u"3"_s).isEmpty());
    removeWorkerTmpFolder(tmpRoot, TMP_FOLDER_NAME, u"3"_s);
    EXPECT_TRUE(QFile::exists(elsewhere.filePath(u"3/user file.txt"_s)));
}

} // namespace
