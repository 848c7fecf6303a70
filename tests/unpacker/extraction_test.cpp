/*
 * Runs the built unpacker as a separate process on archives written for the occasion, then judges
 * it by its exit code, its standard error and the state of the disk. The fixture gives each test a
 * fresh sandbox holding the install folder and a neighbour folder, and records the neighbour's
 * state before anything runs. Tests of failure take a snapshot of the install folder first and
 * expect the same one afterwards, so a failed run has to leave no trace. Archives lie in the
 * sandbox beside both folders.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>

#include "platform/unpackerregistry.h"
#include "support/hostilefiles.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

// Pseudo-random bytes that compression cannot shrink much, so a cut lands inside the data.
QByteArray noise(int size)
{
    QByteArray data(size, '\0');
    // The start value must not be zero, because shifts and exclusive-ors of zero give zero for
    // ever. Being fixed, it yields the same bytes on each run, so a failure can be repeated.
    quint32 x = 2463534242u;
    for (char &c : data) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        // Only the low 8 bits of the 32-bit state go into the data; the whole state carries on to
        // the next step.
        c = char(x);
    }
    return data;
}

// An install folder (its name with a blank and Chinese characters) beside a folder that no
// archive may touch.
class Extraction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sandbox.isValid());
        ASSERT_TRUE(writeFile(outside(u"victim.txt"_s), "precious"));
        ASSERT_TRUE(writeFile(target(u"keep.txt"_s), "not in the archive"));
        // Taken after both files are written, so victim.txt is part of what must stay. The install
        // folder's own keys are dropped, as the tests change that folder on purpose.
        outsideBefore = folderSnapshot(sandbox.path());
        outsideBefore.removeIf([](auto it) { return it.key().startsWith(u"/安装 目录"_s); });
    }

    QString target(const QString &name = QString()) const
    {
        // Without a name this is the install folder itself, with a trailing slash.
        return sandbox.filePath(u"安装 目录/"_s + name);
    }
    QString outside(const QString &name) const { return sandbox.filePath(u"outside/"_s + name); }
    QString archive(const QString &name) const { return sandbox.filePath(name); }

    ProgramRun unpack(const QString &archivePath, const QString &folder) const
    {
        // This is the one form of command line that the unpacker accepts;
        // OtherCommandLinesAreRefused tries departures from it.
        return runProgram(builtUnpacker(), { u"x"_s, u"-y"_s, archivePath, folder });
    }

    void expectOutsideUntouched() const
    {
        // Comparing whole maps catches an added or removed path as well as a changed one. Archives
        // are written after SetUp took its snapshot, so they are left out by their prefix:
        // "/archive-cut.zip" is skipped, but an archive named "update.zip" would count as a
        // change. Give new archives a name that starts with "archive".
        QMap<QString, QString> now = folderSnapshot(sandbox.path());
        now.removeIf([](auto it) {
            return it.key().startsWith(u"/安装 目录"_s) || it.key().startsWith(u"/archive"_s);
        });
        EXPECT_EQ(now, outsideBefore);
    }

    QTemporaryDir sandbox;
    QMap<QString, QString> outsideBefore;
};

int modeOf(const QString &path)
{
    struct stat st;
    // lstat looks at a link itself rather than at what it points to. The mask keeps the set-id and
    // sticky bits beside the nine permission bits, so a surviving 04000 would show, and -1 can
    // equal no real mode.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

TEST_F(Extraction, ExtractsEveryEntryWithItsFoldersAndOverwrites)
{
    const QByteArray program = "#!/bin/sh\necho new\n";
    // The list mixes awkward but legitimate entries: an empty folder, parents that have no entry
    // of their own, a leading "./", blanks at both ends of a name, an empty file, links that climb
    // yet stay inside, and one name twice.
    const QList<TestEntry> common = {
        TestEntry::folder("空 文件夹/"),
        TestEntry::file("程序/子 文件夹/深/说明 文本.txt", "说明"),
        TestEntry::file("./bin/run.exe", program, 04755),
        TestEntry::file(" 前后空白 .txt", "blank"),
        TestEntry::file("empty.dat", ""),
        TestEntry::symlink("bin/current", "run.exe"),
        TestEntry::symlink("程序/子 文件夹/toRun", "../../bin/run.exe"),
        TestEntry::file("Movarin.conf", "first"),
        TestEntry::file("Movarin.conf", "second: a later entry wins"),
    };
    struct Case
    {
        const char *name;
        QByteArray format;
        QByteArray filter;
        bool hardLinks;
    };
    // Only the tar case carries a hard link; the other two run the common entries alone.
    const Case cases[] = {
        { "zip", "zip", {}, false },
        { "7z", "7zip", {}, false },
        { "tar.gz", "pax", "gzip", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied for each format, so that files extracted in the round before
        // cannot satisfy this round's checks.
        ASSERT_TRUE(QDir(target()).removeRecursively());
        ASSERT_TRUE(writeFile(target(u"keep.txt"_s), "not in the archive"));
        ASSERT_TRUE(writeFile(target(u"bin/run.exe"_s), "old program"));
        // With owner read as its only permission, the old program cannot be opened for writing by
        // an ordinary user, so overwriting it has to work by replacing the file.
        ASSERT_TRUE(QFile::setPermissions(target(u"bin/run.exe"_s), QFile::ReadOwner));
        QList<TestEntry> entries = common;
        if (c.hardLinks)
            entries.append(TestEntry::hardLink("bin/again.exe", "bin/run.exe"));
        const QString path = archive(u"archive."_s + QString::fromLatin1(c.format));
        ASSERT_TRUE(writeTestArchive(path, entries, c.format, c.filter));

        const ProgramRun run = unpack(path, target());
        EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();

        EXPECT_TRUE(QFileInfo(target(u"空 文件夹"_s)).isDir());
        EXPECT_EQ(contents(target(u"程序/子 文件夹/深/说明 文本.txt"_s)), "说明");
        EXPECT_EQ(contents(target(u"bin/run.exe"_s)), program);
        // The value also shows that the mode comes from the archive and not from the replaced
        // file, which had 0400.
        EXPECT_EQ(modeOf(target(u"bin/run.exe"_s)), 0755) << "executable, set-id dropped";
        EXPECT_EQ(contents(target(u" 前后空白 .txt"_s)), "blank");
        EXPECT_EQ(contents(target(u"empty.dat"_s)), "");
        EXPECT_EQ(QFileInfo(target(u"bin/current"_s)).symLinkTarget(), target(u"bin/run.exe"_s));
        // Reading through the link proves that its relative target resolves: two folders up from
        // "程序/子 文件夹" is the install folder, and from there bin/run.exe.
        EXPECT_EQ(contents(target(u"程序/子 文件夹/toRun"_s)), program);
        EXPECT_EQ(contents(target(u"Movarin.conf"_s)), "second: a later entry wins");
        EXPECT_EQ(contents(target(u"keep.txt"_s)), "not in the archive");
        // A fixed time is expected, so the file cannot simply carry the moment of its extraction.
        EXPECT_EQ(QFileInfo(target(u"bin/run.exe"_s)).lastModified().toSecsSinceEpoch(),
                  1700000000);
        if (c.hardLinks) {
            struct stat a, b;
            ASSERT_EQ(::stat(QFile::encodeName(target(u"bin/run.exe"_s)).constData(), &a), 0);
            ASSERT_EQ(::stat(QFile::encodeName(target(u"bin/again.exe"_s)).constData(), &b), 0);
            // Equal inode numbers mean two names of one file; a copy with the same contents would
            // have a number of its own.
            EXPECT_EQ(a.st_ino, b.st_ino);
        }
        // New contents are written under hidden names first, and none of these may outlive a
        // successful run.
        for (const QString &path : folderSnapshot(target()).keys())
            EXPECT_FALSE(path.contains(u".unpacking-"_s)) << path.toStdString();
        expectOutsideUntouched();
    }
}

TEST_F(Extraction, RefusesAnArchiveThatLeadsOutAndChangesNothing)
{
    const QByteArray victim = QFile::encodeName(outside(u"victim.txt"_s));
    // The link leads from inside the install folder to the outside one. It is made before the
    // snapshot, so it belongs to the state that must survive.
    ASSERT_TRUE(QFile::link(sandbox.filePath(u"outside"_s), target(u"linked"_s)));
    ASSERT_TRUE(writeFile(target(u"first.txt"_s), "old first"));
    const QMap<QString, QString> before = folderSnapshot(target());

    struct Case
    {
        const char *name;
        TestEntry entry;
    };
    // Several rows depend on the entries placed around them below: "a/../.." passes through the
    // archived link a, "first.txt/inner" treats an archived file as a folder, and the hard link to
    // last.txt names an entry that has not come yet.
    const Case cases[] = {
        { "parent", TestEntry::file("../outside/victim.txt", "overwritten") },
        { "parent inside a path", TestEntry::file("sub/../../outside/victim.txt", "overwritten") },
        { "absolute path", TestEntry::file(victim, "overwritten") },
        { "link to the root", TestEntry::symlink("root", "/") },
        { "link to an absolute file", TestEntry::symlink("v", victim) },
        { "link above the folder", TestEntry::symlink("sub/up", "../../outside") },
        { "link through a link", TestEntry::symlink("b", "a/../..") },
        { "hard link out", TestEntry::hardLink("h", "../outside/victim.txt") },
        { "hard link to an absolute file", TestEntry::hardLink("h", victim) },
        { "hard link to a later entry", TestEntry::hardLink("h", "last.txt") },
        { "through a link in the folder", TestEntry::file("linked/victim.txt", "overwritten") },
        { "inside an archived file", TestEntry::file("first.txt/inner", "x") },
        { "a fifo", TestEntry::fifo("pipe") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = archive(u"archive.tar"_s);
        // The refused entry stands behind a replacement, new folders and a link that are fine in
        // themselves, and before one more good file. A run that put entries in place as it read
        // them would already have changed first.txt when it met the bad one.
        ASSERT_TRUE(writeTestArchive(path,
                                     { TestEntry::file("first.txt", "new first"),
                                       TestEntry::folder("made/by/archive/"),
                                       TestEntry::symlink("a", "."),
                                       c.entry,
                                       TestEntry::file("last.txt", "last") }));

        const ProgramRun run = unpack(path, target());
        // A code of its own separates a refused entry from an unreadable archive or a failed
        // write.
        EXPECT_EQ(run.exitCode, int(UnpackerExit::RefusedEntry)) << run.errorOutput.toStdString();
        EXPECT_TRUE(run.errorOutput.startsWith("WinRar.exe: 拒绝“"))
            << run.errorOutput.toStdString();
        // The same snapshot serves for all rows without resetting the folder, because a refused
        // archive must leave it exactly as it was.
        EXPECT_EQ(folderSnapshot(target()), before);
        expectOutsideUntouched();
    }
}

TEST_F(Extraction, UnreadableArchiveLeavesNoHalfWrittenFile)
{
    // The big file makes up nearly the whole archive, so the cut falls inside it: small.txt is
    // complete before the damage and after.txt is lost behind it.
    const QByteArray big = noise(3 * 1024 * 1024);
    const QList<TestEntry> entries = { TestEntry::file("small.txt", "small"),
                                       TestEntry::file("big.bin", big),
                                       TestEntry::file("after.txt", "after") };
    ASSERT_TRUE(writeTestArchive(archive(u"archive.zip"_s), entries, "zip"));
    ASSERT_TRUE(writeTestArchive(archive(u"archive.tar.gz"_s), entries, "pax", "gzip"));
    const auto cutCopy = [&](const QString &from, const QString &to) {
        const QByteArray whole = contents(archive(from));
        // Keeps the first 60 percent: of a file of 3,000,000 bytes, 1,800,000 remain. The
        // multiplication comes first, since 6 / 10 in whole numbers would be 0.
        return writeFile(archive(to), whole.left(whole.size() * 6 / 10));
    };
    ASSERT_TRUE(cutCopy(u"archive.zip"_s, u"archive-cut.zip"_s));
    ASSERT_TRUE(cutCopy(u"archive.tar.gz"_s, u"archive-cut.tar.gz"_s));
    // Text that is no archive, a file of no bytes, an archive without entries and a path that does
    // not exist share one exit code with the damaged archives.
    ASSERT_TRUE(writeFile(archive(u"archive.txt"_s), "<html>404 Not Found</html>\n"));
    ASSERT_TRUE(writeFile(archive(u"archive-empty.zip"_s), ""));
    ASSERT_TRUE(writeTestArchive(archive(u"archive-nothing.zip"_s), {}, "zip"));
    ASSERT_TRUE(writeFile(target(u"big.bin"_s), "old big"));
    const QMap<QString, QString> before = folderSnapshot(target());

    const QString cases[]
        = { u"archive-cut.zip"_s,   u"archive-cut.tar.gz"_s,  u"archive.txt"_s,
            u"archive-empty.zip"_s, u"archive-nothing.zip"_s, u"archive-missing.zip"_s };
    for (const QString &name : cases) {
        SCOPED_TRACE(name.toStdString());
        const ProgramRun run = unpack(archive(name), target());
        EXPECT_EQ(run.exitCode, int(UnpackerExit::UnreadableArchive))
            << run.errorOutput.toStdString();
        EXPECT_FALSE(run.errorOutput.isEmpty());
        EXPECT_EQ(folderSnapshot(target()), before);

        // The second run aims at a folder that does not exist yet; a failed run must not leave it
        // behind, even empty.
        const ProgramRun fresh = unpack(archive(name), target(u"new/folder"_s));
        EXPECT_EQ(fresh.exitCode, int(UnpackerExit::UnreadableArchive));
        EXPECT_FALSE(QFileInfo::exists(target(u"new/folder"_s)));
        expectOutsideUntouched();
    }
    // The whole archive passes, so the cut is what failed.
    EXPECT_EQ(unpack(archive(u"archive.zip"_s), target()).exitCode, 0);
    EXPECT_EQ(contents(target(u"big.bin"_s)), big);
}

TEST_F(Extraction, OtherCommandLinesAreRefused)
{
    ASSERT_TRUE(writeTestArchive(archive(u"archive.zip"_s), { TestEntry::file("a.txt", "a") }));
    const QString a = archive(u"archive.zip"_s);
    const QString f = target();
    // Apart from the lone "x", each row differs from the accepted form in a single point: no
    // folder, another command, another switch, or one argument too many.
    const QStringList cases[] = {
        { u"x"_s },
        { u"x"_s, u"-y"_s, a },
        { u"e"_s, u"-y"_s, a, f },
        { u"x"_s, u"-n"_s, a, f },
        { u"x"_s, u"-y"_s, a, f, u"extra"_s },
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const ProgramRun run = runProgram(builtUnpacker(), args);
        EXPECT_EQ(run.exitCode, int(UnpackerExit::BadCommandLine));
        // The rows naming both archive and folder could have extracted a.txt, so its absence shows
        // that the refusal came before any work.
        EXPECT_FALSE(QFileInfo::exists(target(u"a.txt"_s)));
    }
}

TEST_F(Extraction, FileOverAFolderFailsWithoutLeftovers)
{
    ASSERT_TRUE(writeTestArchive(
        archive(u"archive.zip"_s),
        { TestEntry::file("a.txt", "a"), TestEntry::file("Sevrant.exe", "program") },
        "zip"));
    // The parent of the written file takes the name Sevrant.exe, so the archive's file of that
    // name meets a folder with something in it. The entry a.txt comes first and could be placed,
    // so the failure must take it back as well.
    ASSERT_TRUE(writeFile(target(u"Sevrant.exe/user file.txt"_s), "mine"));
    const QMap<QString, QString> before = folderSnapshot(target());

    const ProgramRun run = unpack(archive(u"archive.zip"_s), target());
    EXPECT_EQ(run.exitCode, int(UnpackerExit::WriteFailed)) << run.errorOutput.toStdString();
    EXPECT_EQ(folderSnapshot(target()), before);
}

// A program running from a file that the archive replaces still shows that file's name as its
// path ("/proc/<pid>/exe", with " (deleted)" added), by which running programs are found.
TEST_F(Extraction, ProgramRunningFromAReplacedFileKeepsItsPath)
{
    const QString program = target(u"sleeper.exe"_s);
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, program));
    // A running program's file cannot be opened for writing on Linux, so only a replacement under
    // the same name can succeed here.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    ASSERT_TRUE(writeTestArchive(
        archive(u"archive.zip"_s), { TestEntry::file("sleeper.exe", "new program", 0755) }, "zip"));
    QProcess running;
    running.start(program, { u"60"_s });
    ASSERT_TRUE(running.waitForStarted());

    const ProgramRun run = unpack(archive(u"archive.zip"_s), target());
    char path[4096] = {};
    // Read while the sleeper still lives, because the link in /proc no longer resolves once the
    // process has ended. readlink adds no terminating zero, so its return value is the length of
    // the path.
    const ssize_t length = ::readlink(
        QFile::encodeName(u"/proc/%1/exe"_s.arg(running.processId())).constData(), path, 4095);
    running.kill();
    running.waitForFinished();
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(contents(program), "new program");
    ASSERT_GT(length, 0);
    // The kernel's path follows a rename: had the running file ended under a hidden name before it
    // was deleted, that name would appear here instead.
    EXPECT_EQ(QFile::decodeName(QByteArray(path, int(length))), program + u" (deleted)"_s);
}

// What is no regular file is refused at once: a FIFO would keep the unpacker waiting for ever,
// a device feed it without end.
TEST_F(Extraction, AnythingButARegularFileIsRefusedAtOnce)
{
    ASSERT_TRUE(hostilefiles::makeFifo(archive(u"archive-pipe.zip"_s)));
    ASSERT_TRUE(hostilefiles::makeEndlessLink(archive(u"archive-zero.zip"_s)));
    const QMap<QString, QString> before = folderSnapshot(target());

    const QString cases[] = { archive(u"archive-pipe.zip"_s),
                              archive(u"archive-zero.zip"_s),
                              u"/dev/zero"_s,
                              sandbox.path() };
    for (const QString &path : cases) {
        SCOPED_TRACE(path.toStdString());
        QProcess unpacker;
        // QProcess is driven directly so that this test sets its own limit on the wait; an
        // unpacker that blocks then fails the test instead of hanging it.
        unpacker.start(builtUnpacker(), { u"x"_s, u"-y"_s, path, target() });
        const bool ended = unpacker.waitForFinished(10000);
        // The process is ended before the assertion below, which leaves the function when it
        // fails.
        if (!ended) {
            unpacker.kill();
            unpacker.waitForFinished();
        }
        ASSERT_TRUE(ended) << "still waiting after 10 s";
        // An exit code means something only after a normal exit, so a crash is ruled out first.
        EXPECT_EQ(unpacker.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(unpacker.exitCode(), int(UnpackerExit::UnreadableArchive));
        EXPECT_TRUE(QString::fromUtf8(unpacker.readAllStandardError()).contains(u"不是普通文件"_s));
        EXPECT_EQ(folderSnapshot(target()), before);
    }
}

// A folder that cannot be made is reported with the system's own reason.
TEST_F(Extraction, UnmadeFolderNamesTheReason)
{
    ASSERT_TRUE(writeTestArchive(archive(u"archive.zip"_s), { TestEntry::file("a.txt", "a") }));
    struct Case
    {
        QString folder;
        const char *reason;
    };
    // keep.txt is a file and can have no folder below it. The second name is 300 bytes long, over
    // the 255 that common Linux file systems allow for one name.
    const Case cases[] = {
        { target(u"keep.txt/sub"_s), "Not a directory" },
        { target(QString(300, u'n') + u"/sub"_s), "File name too long" },
    };
    const QMap<QString, QString> before = folderSnapshot(target());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason);
        const ProgramRun run = unpack(archive(u"archive.zip"_s), c.folder);
        EXPECT_EQ(run.exitCode, int(UnpackerExit::WriteFailed));
        EXPECT_TRUE(run.errorOutput.contains(c.reason)) << run.errorOutput.toStdString();
        EXPECT_EQ(folderSnapshot(target()), before);
    }
}

// Every folder written into stays open until the renames are done: an archive of more folders
// than the usual soft limit of open files still extracts.
TEST_F(Extraction, MoreFoldersThanTheSoftLimitOfOpenFiles)
{
    QList<TestEntry> entries;
    // With 600 folders held open at once, the run needs far more than the 256 descriptors it
    // inherits, so it must raise its own soft limit.
    for (int i = 0; i < 600; ++i)
        entries.append(TestEntry::file("folder " + QByteArray::number(i) + "/a.txt", "a"));
    ASSERT_TRUE(writeTestArchive(archive(u"archive.tar"_s), entries));
    struct rlimit limit;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A process may raise its soft limit only as far as the hard one; 1024 leaves room for the 600
    // folders and the other open files.
    if (limit.rlim_max < 1024)
        GTEST_SKIP() << "the hard limit of open files is below 1024";
    struct rlimit low = limit;
    low.rlim_cur = 256; // inherited by the unpacker
    // This lowers the limit of the test process too, so the old one is put back straight after the
    // run and before any result is checked.
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const ProgramRun run = unpack(archive(u"archive.tar"_s), target());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(contents(target(u"folder 599/a.txt"_s)), "a");
}
