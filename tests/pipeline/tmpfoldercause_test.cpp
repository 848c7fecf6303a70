#include <QDir>
#include <QFile>

#include <cerrno>
#include <functional>
#include <optional>

#include "pipeline/run/rundriver.h"
#include "runfixture.h"
#include "support/chineselocale.h"
#include "support/privatemounts.h"

using namespace Qt::StringLiterals;

namespace {

// Entered before the test program starts a thread.
const QString NO_PRIVATE_MOUNTS = privatemounts::enter();

// A temporary folder that cannot be used fails every video, and the status line names the
// system's cause: a path through a file, a read-only folder and a full disk (a link in the
// folder's place is rundriver_test's case). These fail for root too, whom permission bits do not
// stop.
TEST_F(RunFixture, UnusableTemporaryFolderNamesItsCauseInTheStatusLine)
{
    if (!NO_PRIVATE_MOUNTS.isEmpty())
        GTEST_SKIP() << "no mounts of the test's own here: " << NO_PRIVATE_MOUNTS.toStdString();
    addPicture(u"a.jpg"_s, Qt::red);
    addPicture(u"b.jpg"_s, Qt::green);
    addRequired(u"必选.jpg"_s, Qt::white);
    addAudio(u"one.mp3"_s, 1.0);
    host.options.runLimitText = u"1"_s;
    const QString tmpRoot = host.environment.tmpRoot;

    // Undone after each case.
    struct Mounts
    {
        std::optional<privatemounts::OwnMount> readOnly;
        std::optional<privatemounts::FullMount> full;
    };
    const struct
    {
        const char *name;
        int cause; // errno value; the text is the system's, in the user's language
        std::function<void(Mounts &)> arrange;
    } cases[] = {
        { "below a file",
          ENOTDIR,
          [&](Mounts &) {
              QFile file(dir.filePath(u"a file"_s));
              ASSERT_TRUE(file.open(QIODevice::WriteOnly));
              host.environment.tmpRoot = dir.filePath(u"a file/tmp/"_s);
          } },
        { "read-only, to be made",
          EROFS,
          [&](Mounts &mounts) {
              mounts.readOnly.emplace(tmpRoot);
              ASSERT_TRUE(mounts.readOnly->isMounted() && mounts.readOnly->setReadOnly(true));
          } },
        { "read-only, what an earlier run left cannot be emptied",
          EROFS,
          [&](Mounts &mounts) {
              ASSERT_TRUE(QDir().mkpath(tmpRoot + u"MvrTmp"_s));
              ASSERT_TRUE(QFile::setPermissions(
                  tmpRoot + u"MvrTmp"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
              QFile(tmpRoot + u"MvrTmp/000001.jpg"_s).open(QIODevice::WriteOnly);
              mounts.readOnly.emplace(tmpRoot);
              ASSERT_TRUE(mounts.readOnly->isMounted() && mounts.readOnly->setReadOnly(true));
          } },
        { "full",
          ENOSPC,
          [&](Mounts &mounts) {
              mounts.full.emplace(tmpRoot);
              ASSERT_TRUE(mounts.full->isMounted());
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        host.environment.tmpRoot = tmpRoot;
        Mounts mounts;
        c.arrange(mounts);
        dialogs.clear();
        RunDriver(host).run();
        EXPECT_TRUE(outputs().isEmpty());
        EXPECT_EQ(host.statuses.last(),
                  u"状态：临时文件夹无法使用（%1），已跳过：one.mp3；已制作：0/1"_s.arg(
                      qt_error_string(c.cause)));
    }
}

// Under a Chinese locale the system's cause is in Chinese inside the Chinese reason: a full disk
// where the frames go, and where the video goes.
TEST_F(RunFixture, FullDiskIsNamedInTheUsersLanguage)
{
    if (!NO_PRIVATE_MOUNTS.isEmpty())
        GTEST_SKIP() << "no mounts of the test's own here: " << NO_PRIVATE_MOUNTS.toStdString();
    if (const QString missing = ScopedChineseLocale::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    addPicture(u"a.jpg"_s, Qt::red);
    addPicture(u"b.jpg"_s, Qt::green);
    addRequired(u"必选.jpg"_s, Qt::white);
    addAudio(u"one.mp3"_s, 1.0);
    host.options.runLimitText = u"1"_s;
    const struct
    {
        const char *name;
        QString fullFolder;
        QString status;
    } cases[] = {
        { "temporary folder",
          host.environment.tmpRoot,
          u"状态：临时文件夹无法使用（设备上没有空间），已跳过：one.mp3；已制作：0/1"_s },
        { "output folder",
          host.options.outputDir,
          u"状态：输出目录无法写入（设备上没有空间），已跳过：one.mp3；已制作：0/1"_s },
    };
    const ScopedChineseLocale chinese;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const privatemounts::FullMount full(c.fullFolder);
        ASSERT_TRUE(full.isMounted());
        dialogs.clear();
        RunDriver(host).run();
        EXPECT_TRUE(outputs().isEmpty());
        EXPECT_EQ(host.statuses.last(), c.status);
    }
}

} // namespace
