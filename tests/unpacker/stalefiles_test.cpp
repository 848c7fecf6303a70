/*
 * Checks what a run does with the hidden files that an earlier, killed run left in the same
 * folder. HeldUnpacker stops an unpacker at a named point, where the test kills it or lets it wait
 * while another run works beside it. The lock file carries the run's 16-digit identifier, from
 * which the tests build the names of its other hidden files. The tests list the hidden files
 * before and after the next run, to tell what it removed from what it left.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/unpackerregistry.h"
#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

// The runs whose lock file lies in folder.
QStringList lockedRuns(const QString &folder)
{
    // The anchor at the end keeps out the contents files, whose names go on after the identifier
    // with "-1" or "-3.old".
    static const QRegularExpression lockName(u"^\\.unpacking-([0-9a-f]{16})$"_s);
    QStringList runs;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (const QRegularExpressionMatch match = lockName.match(name); match.hasMatch())
            runs.append(match.captured(1));
    }
    return runs;
}

bool isThere(const QString &path)
{
    struct stat info;
    // lstat reports a link as present even when its target is missing, so a link that should have
    // been removed cannot pass unnoticed.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QStringList without(QStringList list, const QStringList &removed)
{
    for (const QString &item : removed)
        list.removeAll(item);
    return list;
}

} // namespace

// A run killed before its renames leaves its hidden files and its lock file; the next run into
// the folder removes them all, and nothing else: not those of a run still going, not another
// user's, not names that only look like them, nothing through a link.
TEST(StaleFiles, TheNextRunRemovesThoseOfARunKilledBeforeItsRenames)
{
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString target = sandbox.filePath(u"安装 目录"_s);
    const auto at = [&](const QString &name) -> QString { return target + u'/' + name; };
    ASSERT_TRUE(writeFile(at(u"Movarin.exe"_s), "old program"));
    const QString outside = sandbox.filePath(u"outside"_s);
    ASSERT_TRUE(writeFile(outside + u"/victim.txt"_s, "precious"));

    ASSERT_TRUE(writeTestArchive(
        sandbox.filePath(u"live.tar"_s),
        { TestEntry::file("live/a.txt", "a"), TestEntry::file("live/b.txt", "b") }));
    // The live run is started first and held after two entries, so its files and its lock are
    // known before the killed run adds its own. It stays held until the next run has finished.
    HeldUnpacker live(sandbox.filePath(u"live.tar"_s), target, "entry:2");
    ASSERT_TRUE(live.waitUntilHeld()) << live.errorOutput().toStdString();
    const QStringList ofTheLiveRun = hiddenFilesBelow(target);
    ASSERT_EQ(ofTheLiveRun.size(), 3) << "its lock and two hidden files";
    const QStringList liveRuns = lockedRuns(target);

    QList<TestEntry> killedEntries = { TestEntry::file("Movarin.exe", "killed program") };
    killedEntries += fillers("data", 40);
    ASSERT_TRUE(writeTestArchive(sandbox.filePath(u"killed.tar"_s), killedEntries));
    HeldUnpacker killed(sandbox.filePath(u"killed.tar"_s), target, "entry:30");
    ASSERT_TRUE(killed.waitUntilHeld()) << killed.errorOutput().toStdString();
    // The signal is sent while the process is held, so it dies without a chance to clean up.
    killed.signal(SIGKILL);
    ASSERT_EQ(killed.releaseAndWait(), -1);
    // Two lock files lie in the folder now; taking away the live run's leaves the one identifier
    // needed to build the look-alikes.
    const QStringList killedRuns = without(lockedRuns(target), liveRuns);
    ASSERT_EQ(killedRuns.size(), 1);
    const QString dead = killedRuns.first();
    const QStringList leftByKilled = without(hiddenFilesBelow(target), ofTheLiveRun);
    ASSERT_GT(leftByKilled.size(), 30) << "the lock and a hidden file an entry";

    // Alike, but not the killed run's own.
    const QString prefix = u".unpacking-"_s + dead;
    const QStringList lookAlikes = {
        prefix + u"-9999"_s, // another user's
        prefix + u"-7x"_s,
        prefix + u"-"_s,
        u"x"_s + prefix + u"-1"_s,
        u".unpacking-notes.txt"_s,
        u".unpacking-%1-3"_s.arg(::getpid() + 1000000), // an earlier version's name
        prefix + u"-5/inside.txt"_s, // a folder by such a name, and what is in it
    };
    for (const QString &name : lookAlikes)
        ASSERT_TRUE(writeFile(at(name), "not the killed run's"));
    // Giving a file to another user needs privilege, so the test stops here when it runs as an
    // ordinary user.
    ASSERT_EQ(::chown(QFile::encodeName(at(lookAlikes.first())).constData(), 65534, 65534), 0);
    // A file outside bears a name of the killed run and can be reached through data/linked; it
    // survives only if the clean-up does not follow links to folders.
    ASSERT_TRUE(writeFile(outside + u'/' + prefix + u"-1"_s, "outside"));
    ASSERT_TRUE(QFile::link(outside, at(u"data/linked"_s)));
    // Here the link itself bears such a name: the link must go, while victim.txt behind it stays.
    ASSERT_TRUE(QFile::link(outside + u"/victim.txt"_s, at(prefix + u"-77"_s)));

    ASSERT_TRUE(writeTestArchive(sandbox.filePath(u"next.tar"_s),
                                 { TestEntry::file("Movarin.exe", "next program") }));
    const ProgramRun next
        = runProgram(builtUnpacker(), { u"x"_s, u"-y"_s, sandbox.filePath(u"next.tar"_s), target });
    EXPECT_EQ(next.exitCode, 0) << next.errorOutput.toStdString();
    EXPECT_EQ(contents(at(u"Movarin.exe"_s)), "next program");

    for (const QString &path : leftByKilled)
        EXPECT_FALSE(isThere(at(path))) << path.toStdString();
    EXPECT_FALSE(isThere(at(prefix + u"-77"_s))) << "a link of the killed run's name goes";
    // Checked while the live run is still held, since it removes its own hidden files once
    // released.
    for (const QString &path : ofTheLiveRun + lookAlikes)
        EXPECT_TRUE(isThere(at(path))) << path.toStdString();
    EXPECT_EQ(contents(outside + u"/victim.txt"_s), "precious");
    EXPECT_EQ(contents(outside + u'/' + prefix + u"-1"_s), "outside");

    // The live run never noticed.
    EXPECT_EQ(live.releaseAndWait(), 0) << live.errorOutput().toStdString();
    EXPECT_EQ(contents(at(u"live/a.txt"_s)), "a");
    EXPECT_EQ(contents(at(u"live/b.txt"_s)), "b");
    // The folder ending in "-5" is left over because the list of look-alikes names only the file
    // inside it.
    EXPECT_EQ(without(hiddenFilesBelow(target), lookAlikes), QStringList { prefix + u"-5"_s })
        << "nothing of the live run left";
}

// A run killed while renaming leaves the new contents it had not yet placed, which the next run
// removes, and what it had moved aside, which may be all that is left of a file and stays.
TEST(StaleFiles, OfARunKilledWhileRenamingOnlyTheNewContentsGo)
{
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    const QString target = sandbox.filePath(u"安装 目录"_s);
    ASSERT_TRUE(writeFile(target + u"/Movarin.exe"_s, "old program"));
    ASSERT_TRUE(writeFile(target + u"/Sevrant.exe"_s, "old worker"));
    const QString archive = sandbox.filePath(u"update.tar"_s);
    ASSERT_TRUE(writeTestArchive(archive,
                                 { TestEntry::file("Movarin.exe", "new program"),
                                   TestEntry::file("Sevrant.exe", "new worker") }));
    // Held after the first rename: Movarin.exe is already new, Sevrant.exe still old.
    HeldUnpacker killed(archive, target, "rename:1");
    ASSERT_TRUE(killed.waitUntilHeld()) << killed.errorOutput().toStdString();
    killed.signal(SIGKILL);
    ASSERT_EQ(killed.releaseAndWait(), -1);
    const QString run = lockedRuns(target).value(0);
    ASSERT_FALSE(run.isEmpty());
    const QString hidden = u".unpacking-"_s + run;
    // The new files were numbered 1 and 2; number 1 has become Movarin.exe, and the old program
    // was moved aside as number 3.
    QStringList left { hidden, hidden + u"-2"_s, hidden + u"-3.old"_s };
    left.sort();
    ASSERT_EQ(hiddenFilesBelow(target), left) << "the lock, the new worker, the old program";
    EXPECT_EQ(contents(target + u"/Movarin.exe"_s), "new program");

    // The next archive contains neither program, so a change to the hidden files can come only
    // from the clean-up.
    ASSERT_TRUE(writeTestArchive(archive, { TestEntry::file("notes.txt", "next") }));
    const ProgramRun next = runProgram(builtUnpacker(), { u"x"_s, u"-y"_s, archive, target });
    EXPECT_EQ(next.exitCode, 0) << next.errorOutput.toStdString();
    EXPECT_EQ(hiddenFilesBelow(target), QStringList { hidden + u"-3.old"_s });
    EXPECT_EQ(contents(target + u'/' + hidden + u"-3.old"_s), "old program");
}
