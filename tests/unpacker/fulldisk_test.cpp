#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/unpackerregistry.h"
#include "support/chineselocale.h"
#include "support/privatemounts.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

// Entered before the test program starts a thread.
const QString NO_PRIVATE_MOUNTS = privatemounts::enter();

} // namespace

// The disk fills while the contents are written: the run fails with the system's reason in the
// user's language, which the updater shows in its box, and the folder stays as it was.
TEST(FullDisk, TheSystemsReasonComesInTheUsersLanguage)
{
    if (!NO_PRIVATE_MOUNTS.isEmpty())
        GTEST_SKIP() << "no mounts of the test's own here: " << NO_PRIVATE_MOUNTS.toStdString();
    if (const QString missing = ScopedChineseLocale::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString target = sandbox.filePath(u"安装 目录"_s);
    ASSERT_TRUE(QDir().mkpath(target));
    const privatemounts::OwnMount small(target, 1 << 20);
    ASSERT_TRUE(small.isMounted());
    ASSERT_TRUE(writeFile(target + u"/Movarin.exe"_s, "old program"));
    const QString archive = sandbox.filePath(u"update.tar"_s);
    ASSERT_TRUE(writeTestArchive(archive,
                                 { TestEntry::file("Movarin.exe", "new program"),
                                   TestEntry::file("big.bin", QByteArray(2 << 20, 'b')) }));
    const QMap<QString, QString> before = folderSnapshot(target);

    const ScopedChineseLocale chinese;
    const ProgramRun run = runProgram(builtUnpacker(), { u"x"_s, u"-y"_s, archive, target });
    EXPECT_EQ(run.exitCode, int(UnpackerExit::WriteFailed));
    EXPECT_EQ(QString::fromUtf8(run.errorOutput),
              u"WinRar.exe: 无法写入“big.bin”：设备上没有空间\n"_s);
    EXPECT_EQ(folderSnapshot(target), before);
}
