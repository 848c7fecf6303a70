#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/unpackerregistry.h"
#include "support/privatemounts.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

// Entered before the test program starts a thread.
const QString NO_PRIVATE_MOUNTS = privatemounts::enter();

} // namespace

// A rename fails after others succeeded, and the folder of a replaced file has turned read-only
// on the way, so that its old contents cannot be put back: standard error names that file and
// the hidden file that holds them, the exit code says so, and no later run removes that file.
TEST(NotPutBack, EachFileNotPutBackIsNamedWithItsOldContents)
{
    if (!NO_PRIVATE_MOUNTS.isEmpty())
        GTEST_SKIP() << "no folder can be made read-only here: " << NO_PRIVATE_MOUNTS.toStdString();
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString target = sandbox.filePath(u"安装 目录"_s);
    const auto at = [&](const QString &name) -> QString { return target + u'/' + name; };
    ASSERT_TRUE(writeFile(at(u"Movarin.exe"_s), "old program"));
    ASSERT_TRUE(writeFile(at(u"lib/libcore.so"_s), "old library"));
    ASSERT_TRUE(writeFile(at(u"lib/libextra.so"_s), "old extra"));
    const privatemounts::OwnMount lib(at(u"lib"_s));
    ASSERT_TRUE(lib.isMounted());
    const QString archive = sandbox.filePath(u"update.tar"_s);
    ASSERT_TRUE(writeTestArchive(archive,
                                 { TestEntry::file("Movarin.exe", "new program"),
                                   TestEntry::file("lib/libcore.so", "new library"),
                                   TestEntry::file("lib/libextra.so", "new extra") }));

    HeldUnpacker unpacker(archive, target, "rename:2");
    ASSERT_TRUE(unpacker.waitUntilHeld()) << unpacker.errorOutput().toStdString();
    ASSERT_TRUE(lib.setReadOnly(true));
    EXPECT_EQ(unpacker.releaseAndWait(), int(UnpackerExit::NotPutBack));
    ASSERT_TRUE(lib.setReadOnly(false));

    const QString errors = QString::fromUtf8(unpacker.errorOutput());
    EXPECT_TRUE(errors.contains(u"WinRar.exe: 无法写入“lib/libextra.so”："_s))
        << errors.toStdString();
    const QRegularExpression notPutBack(
        u"WinRar.exe: “lib/libcore.so”未能还原（.+），原内容在“(lib/\\.unpacking-[0-9a-f]{16}-\\d+\\.old)”"_s);
    const QRegularExpressionMatch named = notPutBack.match(errors);
    ASSERT_TRUE(named.hasMatch()) << errors.toStdString();
    const QString hidden = at(named.captured(1));
    EXPECT_EQ(contents(hidden), "old library");
    EXPECT_EQ(contents(at(u"lib/libcore.so"_s)), "new library");
    EXPECT_EQ(contents(at(u"lib/libextra.so"_s)), "old extra");
    EXPECT_EQ(contents(at(u"Movarin.exe"_s)), "old program") << "put back";
    // The new contents that could not be removed from the read-only folder are named too.
    const QRegularExpressionMatch leftOver
        = QRegularExpression(u"WinRar.exe: 未能删除“(lib/\\.unpacking-[0-9a-f]{16}-\\d+)”："_s)
              .match(errors);
    ASSERT_TRUE(leftOver.hasMatch()) << errors.toStdString();
    EXPECT_EQ(contents(at(leftOver.captured(1))), "new extra");
    // And the run's lock file stays, to tell the next run what they hold.
    const QString run = named.captured(1).mid(4, 11 + 16);
    QStringList hiddenFiles { run, named.captured(1), leftOver.captured(1) };
    hiddenFiles.sort();
    EXPECT_EQ(hiddenFilesBelow(target), hiddenFiles);

    // The next run removes the new contents left behind, and leaves the old ones it was told of.
    ASSERT_TRUE(writeTestArchive(archive, { TestEntry::file("Movarin.exe", "next program") }));
    const ProgramRun next = runProgram(builtUnpacker(), { u"x"_s, u"-y"_s, archive, target });
    EXPECT_EQ(next.exitCode, 0) << next.errorOutput.toStdString();
    EXPECT_EQ(hiddenFilesBelow(target), QStringList { named.captured(1) });
    EXPECT_EQ(contents(hidden), "old library");
}
