#include "platform/runfolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/systemerror.h"
#include "support/qtprinters.h"

using namespace Qt::StringLiterals;

namespace {

constexpr QFile::Permissions OWN = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
constexpr QFile::Permissions OPEN = OWN | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// A folder that only the people who may write to every folder above it can change: the check
// names the first one that others may change.
TEST(RunFolder, OnlyAFolderThatNobodyElseCanChangeDownToTheRootIsTaken)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = QDir(dir.path()).canonicalPath();
    struct Case
    {
        const char *name;
        QString parent; // made with parentPermissions, owned by parentOwner
        QFile::Permissions parentPermissions;
        uid_t parentOwner;
        bool sticky;
        QString reason; // empty: the folder is taken
    };
    const uid_t me = ::geteuid();
    int links = 0;
    const Case cases[] = {
        { "own folders", root + u"/own 文件夹"_s, OWN, me, false, {} },
        { "below a sticky folder anybody may write to, as /tmp",
          root + u"/sticky"_s,
          OPEN,
          me,
          true,
          {} },
        { "below a folder anybody may write to",
          root + u"/open"_s,
          OPEN,
          me,
          false,
          u"%1/open：其他用户可以写入"_s.arg(root) },
        { "below a folder its group may write to",
          root + u"/group"_s,
          OWN | QFile::WriteGroup | QFile::ExeGroup,
          me,
          false,
          u"%1/group：其他用户可以写入"_s.arg(root) },
        { "below another user's folder",
          root + u"/theirs"_s,
          OWN,
          65534,
          false,
          u"%1/theirs：属于另一个用户"_s.arg(root) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.parentOwner != me && me != 0)
            continue; // only root can give a folder away
        const QString folder = c.parent + u"/运行"_s;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QFile::setPermissions(folder, OWN));
        ASSERT_TRUE(QFile::setPermissions(c.parent, c.parentPermissions));
        if (c.sticky) {
            ASSERT_EQ(::chmod(QFile::encodeName(c.parent).constData(), 01777), 0);
        }
        ASSERT_EQ(::chown(QFile::encodeName(c.parent).constData(), c.parentOwner, ::getegid()), 0);

        const Result<QString> checked = checkRunFolder(folder);
        EXPECT_EQ(checked.ok(), c.reason.isEmpty());
        EXPECT_EQ(checked.ok() ? checked.value() : checked.error().message,
                  c.reason.isEmpty() ? folder : c.reason);
        // Reached through a link, it is what the link leads to that counts.
        const QString link = root + u"/link "_s + QString::number(++links);
        ASSERT_TRUE(QFile::link(folder, link));
        EXPECT_EQ(checkRunFolder(link).ok(), checked.ok());
        EXPECT_EQ(checkRunFolder(link).value_or(QString()), checked.value_or(QString()));
    }

    const QString open = root + u"/open/运行"_s;
    ASSERT_TRUE(QFile::setPermissions(open, OPEN));
    ASSERT_TRUE(QFile::setPermissions(root + u"/open"_s, OWN));
    EXPECT_EQ(checkRunFolder(open).error().message, open + u"：其他用户可以写入"_s);
    EXPECT_EQ(checkRunFolder(root + u"/missing"_s).error().message,
              root + u"/missing："_s + systemError(ENOENT).message);
    EXPECT_EQ(checkRunFolder(QString()).error().message, systemError(ENOENT).message);
    QFile file(root + u"/a file"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(checkRunFolder(file.fileName()).error().message,
              file.fileName() + u"："_s + systemError(ENOTDIR).message);
}

} // namespace
