// The real updater ended while its last box is open, when it still holds its checked copy of the
// archive: by SIGTERM, SIGINT, SIGHUP, SIGKILL, or by the loss of its X display. It leaves
// nothing behind, in the temporary folder or under /dev/shm.
#include <csignal>

#include <QDir>
#include <QDirIterator>

#include "realupdatefixture.h"

// After the fixture: Xlib's macros would break what it includes.
#include "windowautomation/xconnection.h"

namespace {

const bool g_server = usePrivateXServer(PrivateXServer::WindowManager::Absent);

using EndedUpdater = RealUpdateFixture;

// Entries below /dev/shm that hold exactly bytes.
QStringList sharedMemoryHolding(const QByteArray &bytes)
{
    QStringList holding;
    QDirIterator it(
        u"/dev/shm"_s, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        if (QFileInfo(entry).size() == bytes.size() && contents(entry) == bytes)
            holding.append(entry);
    }
    return holding;
}

// Looks at the windows of the X server display while it lives, then at those of $DISPLAY again.
class LookingAt
{
public:
    explicit LookingAt(const QString &display)
        : m_saved(qgetenv("DISPLAY"))
    {
        closeXDisplay();
        qputenv("DISPLAY", display.toLatin1());
    }
    ~LookingAt()
    {
        closeXDisplay();
        qputenv("DISPLAY", m_saved);
    }
    LookingAt(const LookingAt &) = delete;
    LookingAt &operator=(const LookingAt &) = delete;

private:
    QByteArray m_saved;
};

TEST_F(EndedUpdater, LeavesNothingBehindWhenEndedWhileItsBoxIsOpen)
{
    registerUnpacker();
    ASSERT_TRUE(QDir(m_root.path()).mkpath(u"tmp"_s));
    const QString temporaryFolder = path(u"tmp"_s);
    struct Case
    {
        const char *name;
        int signal; // 0: its display is lost
    };
    const Case cases[] = {
        { "SIGTERM", SIGTERM }, { "SIGINT", SIGINT },  { "SIGHUP", SIGHUP },
        { "SIGKILL", SIGKILL }, { "display lost", 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A display of its own that can be lost without the others.
        XvfbServer server;
        const QString problem = server.start();
        ASSERT_TRUE(problem.isEmpty()) << qPrintable(problem);
        const QString archive = signedArchive({ TestEntry::file("signed.txt", "signed") });
        const QByteArray archiveBytes = contents(archive);

        QProcess updater;
        {
            const LookingAt look(server.display());
            ASSERT_TRUE(startUpdate(updater, archive, temporaryFolder));
            ASSERT_GT(awaitBox(updater.processId(), 60000), 0) << "no box of the updater";
        }
        if (c.signal != 0)
            ::kill(pid_t(updater.processId()), c.signal);
        else
            server.stop();
        ASSERT_TRUE(updater.waitForFinished(30000));
        if (c.signal == 0) {
            EXPECT_EQ(updater.exitCode(), 3) << "the no-display status";
        }

        EXPECT_EQ(
            QDir(temporaryFolder)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            QStringList());
        EXPECT_EQ(sharedMemoryHolding(archiveBytes), QStringList());
        EXPECT_EQ(contents(install(u"signed.txt"_s)), "signed") << "the update was done";
        QFile::remove(install(u"signed.txt"_s));
    }
}

} // namespace
