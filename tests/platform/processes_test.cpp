/*
 * Checks how a process name is matched against an argument, and how listing, finding and killing
 * by name treat real processes. Those processes are copies of sleep whose names hold this test's
 * pid, which keeps the kills away from unrelated programs. A start or an end takes a moment to
 * show in the process list, so the tests wait for it with waitUntil before they judge. The pids
 * are collected in m_started, from which TearDown ends what a test left running.
 */
#include "platform/processes.h"

#include <algorithm>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/pump.h"
#include "platform/shellstart.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ProcessNameMatches, EqualsOrBeginsWithWildcardsKeepingTheirMeaning)
{
    struct Case
    {
        const char *name;
        QString process;
        QString argument;
        bool matches;
    };
    // An argument has to equal the name or fit its beginning: "Quorvel1.exe" fails on
    // "Quorvel10.exe" at the dot against the 0, while "Quorvel[56]4" fits "Quorvel64" and leaves
    // ".exe" over. A set that is never closed makes the pattern fit nothing, so "Quorvel[6"
    // matches only the equal name.
    const Case cases[] = {
        { "equal", u"Quorvel64.exe"_s, u"Quorvel64.exe"_s, true },
        { "case ignored", u"quorvel64.EXE"_s, u"QUORVEL64.exe"_s, true },
        { "begins with the stem", u"Quorvel64.exe"_s, u"Quorvel"_s, true },
        { "worker 1 is not worker 10", u"Quorvel10.exe"_s, u"Quorvel1.exe"_s, false },
        { "worker 10 is not worker 1", u"Quorvel1.exe"_s, u"Quorvel10.exe"_s, false },
        { "longer argument", u"Quorvel"_s, u"Quorvel64.exe"_s, false },
        { "different name", u"Sevrant.exe"_s, u"Quorvel"_s, false },
        { "question mark is one character", u"Quorvel7.exe"_s, u"Quorvel?.exe"_s, true },
        { "question mark is not zero characters", u"Quorvel.exe"_s, u"Quorvel?.exe"_s, false },
        { "hash is one digit", u"Quorvel7.exe"_s, u"Quorvel#.exe"_s, true },
        { "hash is not a letter", u"QuorvelX.exe"_s, u"Quorvel#.exe"_s, false },
        { "star is any run", u"Quorvel64.exe"_s, u"Q*4.exe"_s, true },
        { "star in the middle must still match the rest", u"Quorvel64.dll"_s, u"Q*.exe"_s, false },
        { "set", u"Quorvel64.exe"_s, u"Quorvel[56]4"_s, true },
        { "set misses", u"Quorvel64.exe"_s, u"Quorvel[57]4"_s, false },
        { "range", u"Quorvel64.exe"_s, u"Quorvel[0-9]"_s, true },
        { "negated set", u"Quorvel64.exe"_s, u"Quorvel[!0-5]"_s, true },
        { "negated set misses", u"Quorvel64.exe"_s, u"Quorvel[!6]"_s, false },
        { "set compared without case", u"Quorvel64.exe"_s, u"[Q]uorvel"_s, true },
        { "open set matches nothing", u"Quorvel[64.exe"_s, u"Quorvel[6"_s, false },
        { "open set still matches an equal name", u"Quorvel[6"_s, u"Quorvel[6"_s, true },
        { "dot is literal", u"QuorvelX64.exe"_s, u"Quorvel.64"_s, false },
        { "Chinese", u"视频编码器64.exe"_s, u"视频编码器"_s, true },
        { "empty argument matches nothing", u"Quorvel64.exe"_s, QString(), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(processNameMatches(c.process, c.argument), c.matches);
    }
}

// Goes by listProcesses and not by kill with signal 0, so a zombie or another user's process,
// which the list leaves out, counts as not alive.
bool alive(qint64 pid)
{
    const QList<ProcessInfo> all = listProcesses();
    return std::any_of(
        all.cbegin(), all.cend(), [pid](const ProcessInfo &p) { return p.pid == pid; });
}

// Starts copies of sleep under names unique to this test run, and ends every one of them (and
// nothing else) when the test is over.
class OwnProcesses : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        // The result is ignored, since some tests have already ended their processes.
        for (qint64 pid : m_started)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    // A name no other process bears: the stem holds this test's pid.
    static QString uniqueName(const QString &suffix)
    {
        // With pid 1234 the suffix "64.exe" gives "Mvt123464.exe".
        return u"Mvt"_s + QString::number(::getpid()) + suffix;
    }

    qint64 start(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        // A second start under the same name uses the file already there, because QFile::copy does
        // not overwrite.
        if (!QFile::exists(path)) {
            EXPECT_TRUE(QFile::copy(u"/bin/sleep"_s, path));
        }
        // sleep runs for 60 seconds, far longer than one wait of at most 5, and ends by itself
        // should TearDown not get to run.
        const ShellStart s = shellOpen(name, u"60"_s, m_dir.path());
        EXPECT_TRUE(s.started()) << s.code;
        m_started.append(s.pid);
        return s.pid;
    }

    // Waits (up to 5 s) for the process list to show or no longer show pid.
    static bool waitUntil(qint64 pid, bool present)
    {
        QElapsedTimer timer;
        timer.start();
        while (alive(pid) != present && timer.elapsed() < 5000)
            waitMilliseconds(10);
        // Asked afresh, so that the answer is the state at the end and not merely whether time was
        // left.
        return alive(pid) == present;
    }

    QTemporaryDir m_dir;
    QList<qint64> m_started;
};

TEST_F(OwnProcesses, ListShowsFullFileNamesInAscendingPidOrder)
{
    // Longer than the 15 bytes the kernel keeps in /proc/<pid>/comm, so a name taken from there
    // would arrive cut and fail the comparison.
    const QString longName = uniqueName(u"-a-rather-long-name.exe"_s);
    const QString chinese = uniqueName(u"视频编码器.exe"_s);
    const qint64 first = start(longName);
    const qint64 second = start(chinese);
    ASSERT_TRUE(waitUntil(first, true));
    ASSERT_TRUE(waitUntil(second, true));

    const QList<ProcessInfo> all = listProcesses();
    EXPECT_TRUE(std::is_sorted(
        all.cbegin(), all.cend(), [](const auto &a, const auto &b) { return a.pid < b.pid; }));
    // A pid that is not listed gives an empty name, which equals none of the expected ones.
    const auto nameOf = [&](qint64 pid) {
        for (const ProcessInfo &p : all) {
            if (p.pid == pid)
                return p.fileName;
        }
        return QString();
    };
    EXPECT_EQ(nameOf(first), longName);
    EXPECT_EQ(nameOf(second), chinese);
    // The list also holds the calling process, under the name of its program file.
    EXPECT_EQ(nameOf(::getpid()), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

TEST_F(OwnProcesses, IsProcessRunningComparesWholeNamesWithoutCase)
{
    const QString name = uniqueName(u"64.exe"_s);
    ASSERT_TRUE(waitUntil(start(name), true));
    EXPECT_TRUE(IsProcessRunning(name));
    EXPECT_TRUE(IsProcessRunning(name.toUpper()));
    // chopped(4) removes ".exe". The stem alone is not enough here, but it is for
    // IsProcessRunningLike below.
    EXPECT_FALSE(IsProcessRunning(name.chopped(4)));
    EXPECT_FALSE(IsProcessRunning(uniqueName(u"65.exe"_s)));
    // The worker's look also takes names that begin with the given one.
    EXPECT_TRUE(IsProcessRunningLike(name.chopped(4).toLower()));
    EXPECT_FALSE(IsProcessRunningLike(uniqueName(u"65"_s)));
}

TEST_F(OwnProcesses, KillEndsOneProcessPerCallInPidOrder)
{
    const QString name = uniqueName(u"Quorvel64.exe"_s);
    qint64 a = start(name);
    qint64 b = start(name);
    // Both must be listed before the first kill; with only one visible, the call could end the
    // higher pid.
    ASSERT_TRUE(waitUntil(a, true) && waitUntil(b, true));
    // Pid numbers wrap around, so the process started second may have the lower one. From here on
    // a is the lower pid, the one to go first.
    if (a > b)
        std::swap(a, b);

    EXPECT_EQ(KillProcessByName(name.toUpper()), 1);
    EXPECT_TRUE(waitUntil(a, false));
    EXPECT_TRUE(alive(b));

    EXPECT_EQ(KillProcessByName(name), 1);
    EXPECT_TRUE(waitUntil(b, false));
    // The return value tells how many processes were ended: 1 for each of the two calls above, 0
    // now that none is left.
    EXPECT_EQ(KillProcessByName(name), 0);
}

TEST_F(OwnProcesses, KillByWorkerNameSparesOtherWorkersAndTheStemEndsThem)
{
    const qint64 tenth = start(uniqueName(u"Quorvel10.exe"_s));
    ASSERT_TRUE(waitUntil(tenth, true));

    EXPECT_EQ(KillProcessByName(uniqueName(u"Quorvel1.exe"_s)), 0);
    EXPECT_TRUE(alive(tenth));

    // The stem fits the beginning of "Quorvel10.exe", which "Quorvel1.exe" did not.
    EXPECT_EQ(KillProcessByName(uniqueName(u"Quorvel"_s)), 1);
    EXPECT_TRUE(waitUntil(tenth, false));
}

TEST_F(OwnProcesses, AnEndedButUnreapedChildDoesNotRun)
{
    const QString name = uniqueName(u"zombie.exe"_s);
    const QByteArray path = QFile::encodeName(m_dir.filePath(name));
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, m_dir.filePath(name)));
    char seconds[] = "60";
    char *argv[] = { const_cast<char *>(path.constData()), seconds, nullptr };
    pid_t child = 0;
    // Spawned directly instead of through start(), so that this process is the parent and the
    // child stays a zombie until the waitpid at the end.
    ASSERT_EQ(::posix_spawn(&child, path.constData(), nullptr, nullptr, argv, environ), 0);
    // Recorded in case an assertion leaves the test before the kill below.
    m_started.append(child);
    ASSERT_TRUE(waitUntil(child, true));
    EXPECT_TRUE(IsProcessRunning(name));

    ::kill(child, SIGKILL);
    // Until it is reaped the kernel keeps the child as a zombie under its name.
    EXPECT_TRUE(waitUntil(child, false));
    EXPECT_FALSE(IsProcessRunning(name));
    EXPECT_EQ(KillProcessByName(name), 0);
    ::waitpid(child, nullptr, 0);
}

TEST_F(OwnProcesses, AnotherUsersProcessIsNeitherSeenNorEnded)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root";
    const QString name = uniqueName(u"other.exe"_s);
    const QString path = m_dir.filePath(name);
    ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, path));
    // QTemporaryDir admits only its owner. Uid 65534 needs search permission on the folder as well
    // as permission to execute the file.
    ASSERT_TRUE(
        QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther));
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOther | QFile::ReadOther));

    const QByteArray file = QFile::encodeName(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group changes first, because after setuid the child would lack the right to do it.
        // If either call fails, the child exits instead of running sleep as root.
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            ::execl(file.constData(), file.constData(), "60", static_cast<char *>(nullptr));
        ::_exit(127);
    }
    m_started.append(child);
    // The kernel's own view, to be sure the process runs before it is looked for.
    QElapsedTimer timer;
    timer.start();
    QByteArray comm;
    while (timer.elapsed() < 5000) {
        QFile f(u"/proc/%1/comm"_s.arg(child));
        // comm holds at most 15 bytes: "Mvt1234567other.exe" appears as "Mvt1234567other". Until
        // execl succeeds it still shows the test program's name, so a match means that sleep has
        // taken over.
        if (f.open(QIODevice::ReadOnly) && (comm = f.readAll().trimmed()) == name.left(15).toUtf8())
            break;
        waitMilliseconds(10);
    }
    // The loop also ends when its 5 seconds are over; this comparison tells the two endings apart.
    ASSERT_EQ(comm, name.left(15).toUtf8());

    // No waiting is needed here: the process is known to run, so its absence from the list is not
    // a matter of time.
    EXPECT_FALSE(alive(child));
    EXPECT_FALSE(IsProcessRunning(name));
    EXPECT_EQ(KillProcessByName(name), 0);
    // Signal 0 delivers nothing and only asks whether the process can be signalled.
    EXPECT_EQ(::kill(child, 0), 0) << "the other user's process must still run";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

} // namespace
