#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLockFile>
#include <QProcess>

#include "mainwindow/instancelock.h"
#include "support/hostilefiles.h"
#include "support/runningprograms.h"
#include "support/testfiles.h"
#include "mainwindowfixture.h"

using namespace Qt::StringLiterals;

namespace {

constexpr uid_t OTHER_USER = 65534;

const QString RUNNING_TEXT = u"程序正在运行中，禁止重复运行！\r\n是——放弃重复运行\r\n"
                             u"否——强制终止正在运行的异常程序"_s;

bool giveTo(const QString &path, uid_t owner)
{
    return ::lchown(QFile::encodeName(path).constData(), owner, owner) == 0;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// The pid that the lock file at path names; 0 while no regular file stands there (a probe
// must not wait in the open of a FIFO).
qint64 lockHolder(const QString &path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return 0;
    qint64 pid = 0;
    return QLockFile(path).getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

// A running main program (the real one, from the install folder the build laid out) and the
// start of a second one in this process.
class InstanceLockTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        if (m_first.state() != QProcess::NotRunning) {
            m_first.kill();
            m_first.waitForFinished();
        }
        MainWindowFixture::TearDown();
    }

    // Starts the first program and waits until it holds the lock at lockPath, by default where
    // this process finds it.
    ::testing::AssertionResult startFirst(QString lockPath = {})
    {
        if (lockPath.isEmpty()) {
            const Result<QString> found = instanceLockPath();
            if (!found)
                return ::testing::AssertionFailure() << found.error().message.toStdString();
            lockPath = *found;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        m_first.setProcessEnvironment(env);
        m_first.setProgram(QStringLiteral(MOVARIN_DIST_DIR "/Movarin.exe"));
        m_first.start();
        if (!m_first.waitForStarted())
            return ::testing::AssertionFailure() << "the first program did not start";
        if (!QTest::qWaitFor([&] { return lockHolder(lockPath) == m_first.processId(); }, 20000))
            return ::testing::AssertionFailure()
                << "the first program holds no lock at " << lockPath.toStdString();
        return ::testing::AssertionSuccess();
    }

    QProcess m_first;
};

TEST_F(InstanceLockTest, YesEndsThisStartAndLeavesTheFirst)
{
    ASSERT_TRUE(startFirst());
    m_dialogs.queueAnswer(Answer::Yes);
    EXPECT_FALSE(m_form->Form_Load());
    ASSERT_EQ(m_dialogs.messageTexts(), QStringList { RUNNING_TEXT });
    EXPECT_EQ(m_dialogs.shown().first().request.icon, MessageIcon::Exclamation);
    EXPECT_EQ(m_dialogs.shown().first().request.buttons, MessageButtons::YesNo);
    EXPECT_TRUE(endedByOwnTerminate(m_first)) << "the first program was ended";
    // Nothing further of start-up ran.
    EXPECT_EQ(m_server.requestCount(u"/Movarin.txt"_s), 0);
}

TEST_F(InstanceLockTest, NoEndsTheFirstAndThisStartToo)
{
    ASSERT_TRUE(startFirst());
    m_dialogs.queueAnswer(Answer::No);
    EXPECT_FALSE(m_form->Form_Load());
    EXPECT_TRUE(m_first.waitForFinished(5000));
    EXPECT_EQ(m_first.exitStatus(), QProcess::CrashExit);
}

// Every start of the user finds the lock under the same name, in a folder where nobody else can
// put, remove or swap anything: the runtime folder when it is such a folder, else the program's
// own folder in the user's data folder.
TEST_F(InstanceLockTest, LockLiesInAFolderOnlyThisUserCanChange)
{
    const auto folder = [this](const QString &name, mode_t mode) {
        const QString path = m_rootPath + name;
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_TRUE(setMode(path, mode));
        return path;
    };
    const QString own = folder(u"own"_s, 0700);
    const QString others = folder(u"others"_s, 0700);
    ASSERT_TRUE(giveTo(others, OTHER_USER));
    const QString open = folder(u"open"_s, 0777);
    folder(u"shared"_s, 0777);
    const QString inShared = folder(u"shared/runtime"_s, 0700);
    folder(u"sticky"_s, 01777);
    const QString inSticky = folder(u"sticky/runtime"_s, 0700);
    ASSERT_TRUE(QFile::link(own, m_rootPath + u"link"_s));
    writeFile(m_rootPath + u"file"_s);
    const QString fallback = m_rootPath + u"data/Movarin"_s;

    const struct
    {
        const char *name;
        QString runtime; // $XDG_RUNTIME_DIR; unset when empty
        QString lockFolder;
    } cases[] = {
        { "this user's alone", own, own },
        { "in a sticky folder that everybody may write", inSticky, inSticky },
        { "a link to a folder of this user's alone: the folder", m_rootPath + u"link"_s, own },
        { "another user's", others, fallback },
        { "open to everybody", open, fallback },
        { "in a folder that everybody may write", inShared, fallback },
        { "a file", m_rootPath + u"file"_s, fallback },
        { "missing", m_rootPath + u"missing"_s, fallback },
        { "relative", u"own"_s, fallback },
        { "unset", QString(), fallback },
    };
    // Made for this user alone whatever the umask lets others do.
    const mode_t previousUmask = ::umask(0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(c.runtime));
        const Result<QString> lock = instanceLockPath();
        ASSERT_TRUE(lock) << lock.error().message.toStdString();
        EXPECT_EQ(*lock, QString(c.lockFolder + u"/Movarin.lock"_s));
    }
    ::umask(previousUmask);
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_TRUE(QDir(others).isEmpty());
}

// When Qt's runtime folders both belong to another user (then Qt names none), the first program
// locks in the user's own folder, where a second start finds it.
TEST_F(InstanceLockTest, ForeignRuntimeFoldersDoNotLetASecondStartThrough)
{
    const QString runtime = m_rootPath + u"runtime"_s;
    ASSERT_TRUE(giveTo(runtime, OTHER_USER));
    // Qt's second choice: "runtime-<user>" in the temporary folder.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    const QString tmp = m_rootPath + u"tmp"_s;
    const QString qtRuntime
        = tmp + u"/runtime-"_s + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    ASSERT_TRUE(QDir().mkpath(qtRuntime));
    ASSERT_TRUE(setMode(qtRuntime, 0700));
    ASSERT_TRUE(giveTo(qtRuntime, OTHER_USER));
    qputenv("TMPDIR", QFile::encodeName(tmp));

    const bool started = startFirst(m_rootPath + u"data/Movarin/Movarin.lock"_s);
    m_dialogs.queueAnswer(Answer::Yes);
    const bool goesOn = started && m_form->Form_Load();
    qputenv("TMPDIR", savedTmp);
    ASSERT_TRUE(started);
    EXPECT_FALSE(goesOn);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { RUNNING_TEXT });
    for (const QString &foreign : { runtime, qtRuntime })
        EXPECT_TRUE(QDir(foreign).isEmpty()) << foreign.toStdString();
}

// What another user (or a crash) left under the lock's names locks nothing: a FIFO, which a
// lock's reader would wait on for ever, or a link, which is never followed.
TEST_F(InstanceLockTest, PlantedFifosAndLinksNeitherHoldNorBlockTheStart)
{
    const QString lock = m_rootPath + u"runtime/Movarin.lock"_s;
    const QString removalLock = lock + u".rmlock"_s;
    const QString notes = m_rootPath + u"notes.txt"_s;
    writeFile(notes, "my notes\n");
    enum class Plant { FifoAsLock, LinkAsLock, FifoAsRemovalLockOfAStaleLock };
    const struct
    {
        const char *name;
        Plant plant;
    } cases[] = {
        { "a FIFO as the lock", Plant::FifoAsLock },
        { "a link to the user's file as the lock", Plant::LinkAsLock },
        { "a killed program's lock and a FIFO as the lock of its removal",
          Plant::FifoAsRemovalLockOfAStaleLock },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(lock);
        QFile::remove(removalLock);
        QString planted = lock;
        switch (c.plant) {
        case Plant::FifoAsLock:
            ASSERT_TRUE(hostilefiles::makeFifo(lock));
            break;
        case Plant::LinkAsLock:
            ASSERT_TRUE(QFile::link(notes, lock));
            break;
        case Plant::FifoAsRemovalLockOfAStaleLock:
            ASSERT_TRUE(startFirst(lock));
            m_first.kill();
            ASSERT_TRUE(m_first.waitForFinished());
            ASSERT_TRUE(hostilefiles::makeFifo(removalLock));
            planted = removalLock;
            break;
        }
        ASSERT_TRUE(giveTo(planted, OTHER_USER));
        EXPECT_TRUE(startFirst(lock));
        m_first.kill();
        m_first.waitForFinished();
        EXPECT_EQ(fileBytes(notes), "my notes\n");
    }
}

// With no folder to lock in, the start says why and lets the user choose.
TEST_F(InstanceLockTest, WithoutAFolderToLockInTheUserIsToldAndChooses)
{
    const QString runtime = QDir(m_rootPath + u"runtime"_s).canonicalPath();
    const QString data = QDir(m_rootPath + u"data"_s).canonicalPath();
    ASSERT_TRUE(giveTo(runtime, OTHER_USER));
    ASSERT_TRUE(giveTo(data, OTHER_USER));
    for (const Answer answer : { Answer::No, Answer::Yes }) {
        SCOPED_TRACE(answer == Answer::Yes ? "yes" : "no");
        m_dialogs.clear();
        m_form = std::make_unique<FMovarin>();
        m_dialogs.queueAnswer(answer);
        EXPECT_EQ(load(), answer == Answer::Yes);
        ASSERT_EQ(m_dialogs.shown().size(), 1);
        const MessageRequest &box = m_dialogs.shown().first().request;
        EXPECT_EQ(box.text,
                  u"无法确认本程序是否已在运行！同时运行两个本程序会互相干扰。\r\n"
                  u"是——仍然运行\r\n否——退出"_s);
        EXPECT_EQ(box.icon, MessageIcon::Exclamation);
        EXPECT_EQ(box.buttons, MessageButtons::YesNo);
        EXPECT_EQ(box.defaultAnswer, Answer::No);
        EXPECT_EQ(box.detail, runtime + u"：属于另一个用户；"_s + data + u"：属于另一个用户"_s);
    }
    // Start-up went on after Yes only; nothing was made in another user's folders.
    EXPECT_EQ(m_server.requestCount(u"/Movarin.txt"_s), 1);
    EXPECT_TRUE(QDir(runtime).isEmpty());
    EXPECT_TRUE(QDir(data).isEmpty());
}

} // namespace
