#include <gtest/gtest.h>

#include <signal.h>
#include <stdio.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/unpackerregistry.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

// Runs where the folder changes, or a stop arrives, while an extraction is under way: the
// unpacker is held at a known step while the test acts, and released afterwards.

namespace {

class UnfinishedExtraction : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sandbox.isValid()); }

    QString target(const QString &name = QString()) const
    {
        return sandbox.filePath(u"安装 目录/"_s + name);
    }
    QString archive() const { return sandbox.filePath(u"archive.tar"_s); }

    QTemporaryDir sandbox;
};

} // namespace

// A rename into place that fails after others have succeeded (here a folder that took a file's
// name while the archive was read) puts back every file replaced before it.
TEST_F(UnfinishedExtraction, RenameFailingMidwayPutsBackWhatWasReplaced)
{
    ASSERT_TRUE(writeFile(target(u"Movarin.exe"_s), "old program"));
    ASSERT_TRUE(writeFile(target(u"lib/libcore.so"_s), "old library"));
    ASSERT_TRUE(QFile::link(u"Movarin.exe"_s, target(u"current"_s)));
    QList<TestEntry> entries = { TestEntry::file("Movarin.exe", "new program"),
                                 TestEntry::file("lib/libcore.so", "new library"),
                                 TestEntry::symlink("current", "lib/libcore.so"),
                                 TestEntry::file("new.txt", "new"),
                                 TestEntry::file("Sevrant.exe", "new worker") };
    entries += fillers("data", 20);
    ASSERT_TRUE(writeTestArchive(archive(), entries));
    const QMap<QString, QString> before = folderSnapshot(target());

    HeldUnpacker unpacker(archive(), target(), "entry:6");
    ASSERT_TRUE(unpacker.waitUntilHeld()) << unpacker.errorOutput().toStdString();
    // "Sevrant.exe" was checked when its entry was read; the folder comes after.
    ASSERT_TRUE(writeFile(target(u"Sevrant.exe/user file.txt"_s), "mine"));

    EXPECT_EQ(unpacker.releaseAndWait(), int(UnpackerExit::WriteFailed));
    EXPECT_TRUE(unpacker.errorOutput().contains("Sevrant.exe")) << "names the failed target";
    EXPECT_EQ(contents(target(u"Movarin.exe"_s)), "old program");
    EXPECT_EQ(contents(target(u"lib/libcore.so"_s)), "old library");
    EXPECT_EQ(hiddenFilesBelow(target()), QStringList());
    EXPECT_EQ(contents(target(u"Sevrant.exe/user file.txt"_s)), "mine");
    ASSERT_TRUE(QDir(target(u"Sevrant.exe"_s)).removeRecursively());
    EXPECT_EQ(folderSnapshot(target()), before);
}

// Hidden files stay with their folder: one renamed away during the extraction is cleaned up
// where it went.
TEST_F(UnfinishedExtraction, FolderRenamedAwayKeepsNoTemporaryFiles)
{
    ASSERT_TRUE(writeFile(target(u"data/user file.txt"_s), "mine"));
    QList<TestEntry> entries = { TestEntry::file("data/first.txt", "first") };
    entries += fillers("data", 100);
    ASSERT_TRUE(writeTestArchive(archive(), entries));
    // Cut short inside an entry, so that the extraction fails before it ends.
    const QByteArray whole = contents(archive());
    ASSERT_TRUE(writeFile(archive(), whole.left(whole.size() * 9 / 10 + 100)));

    HeldUnpacker unpacker(archive(), target(), "entry:3");
    ASSERT_TRUE(unpacker.waitUntilHeld()) << unpacker.errorOutput().toStdString();
    const QString moved = sandbox.filePath(u"moved away"_s);
    ASSERT_EQ(::rename(QFile::encodeName(target(u"data"_s)).constData(),
                       QFile::encodeName(moved).constData()),
              0);
    ASSERT_FALSE(hiddenFilesBelow(moved).isEmpty()) << "the renamed folder held none";

    EXPECT_EQ(unpacker.releaseAndWait(), int(UnpackerExit::UnreadableArchive));
    EXPECT_EQ(hiddenFilesBelow(moved), QStringList());
    EXPECT_EQ(QDir(moved).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList { u"user file.txt"_s });
    EXPECT_EQ(hiddenFilesBelow(target()), QStringList());
}

// Every stop signal (a closed terminal sends SIGHUP) in the middle of a large archive, or just
// before the renames, ends the run with exit code 7 and leaves the folder as it was, replaced
// files and all. Under nohup a closed terminal does not stop it.
TEST_F(UnfinishedExtraction, StopSignalLeavesTheFolderAsItWas)
{
    constexpr int FILLERS = 2000;
    ASSERT_TRUE(writeFile(target(u"big.bin"_s), "old big"));
    QList<TestEntry> entries
        = { TestEntry::file("big.bin", QByteArray(1024 * 1024, 'b')), TestEntry::folder("made/") };
    entries += fillers("made/data", FILLERS);
    ASSERT_TRUE(writeTestArchive(archive(), entries));
    const QMap<QString, QString> before = folderSnapshot(target());

    struct Case
    {
        int signal;
        QByteArray hold;
    };
    const Case cases[] = {
        { SIGTERM, "entry:1000" }, { SIGINT, "entry:1000" }, { SIGHUP, "entry:1000" },
        { SIGQUIT, "entry:1000" }, { SIGHUP, "rename:0" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        SCOPED_TRACE(c.hold.toStdString());
        HeldUnpacker unpacker(archive(), target(), c.hold);
        ASSERT_TRUE(unpacker.waitUntilHeld()) << unpacker.errorOutput().toStdString();
        ASSERT_FALSE(hiddenFilesBelow(target()).isEmpty());
        unpacker.signal(c.signal);
        EXPECT_EQ(unpacker.releaseAndWait(), int(UnpackerExit::Interrupted))
            << unpacker.errorOutput().toStdString();
        EXPECT_EQ(folderSnapshot(target()), before);
    }

    HeldUnpacker nohup(archive(), target(), "entry:1000", true);
    ASSERT_TRUE(nohup.waitUntilHeld()) << nohup.errorOutput().toStdString();
    nohup.signal(SIGHUP);
    EXPECT_EQ(nohup.releaseAndWait(), 0) << nohup.errorOutput().toStdString();
    EXPECT_EQ(contents(target(u"big.bin"_s)), QByteArray(1024 * 1024, 'b'));
    EXPECT_TRUE(QFileInfo::exists(target(u"made/data/filler %1.txt"_s.arg(FILLERS - 1))));
    EXPECT_EQ(hiddenFilesBelow(target()), QStringList());
}
