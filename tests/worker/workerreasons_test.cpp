#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <QFile>
#include <QFileInfo>
#include <QtCore/qtestsupport_core.h>

#include "platform/shellstart.h"
#include "pipeline/workers/workerdispatch.h"
#include "support/chineselocale.h"
#include "support/hostilefiles.h"
#include "support/privatemounts.h"
#include "support/qtprinters.h"
#include "support/testfiles.h"
#include "worker/workerreport.h"
#include "workerfixture.h"

using namespace Qt::StringLiterals;

namespace {

// Entered before the test program starts a thread.
const QString NO_PRIVATE_MOUNTS = privatemounts::enter();

constexpr int WORKER = 9;

// The worker program of the install folder, started as the dispatch starts it: detached, its
// standard error going nowhere. What it says reaches the user only through its reasons file.
class WorkerReasonsTest : public WorkerRunFixture
{
protected:
    void SetUp() override
    {
        WorkerRunFixture::SetUp();
        copyWorkerEncoders(testmedia::distDir(), environment.dataDir, WORKER);
    }

    QString reasonsFile() const { return environment.dataDir + workerReasonsFileName(WORKER); }

    // What the reasons file holds; "not a file" when something else lies under its name.
    QString keptReasons() const
    {
        const QFileInfo reasons(reasonsFile());
        if (!reasons.isFile() || reasons.isSymLink())
            return u"not a file"_s;
        return QString::fromUtf8(fileBytes(reasonsFile()));
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }

    // Runs worker 9 for one video and waits until it and its encoder have ended.
    void runWorker()
    {
        RunOptions o = options;
        o.workerCount = WORKER;
        o.runLimitText = QString::number(WORKER);
        const ShellStart start = shellOpen(testmedia::distDir() + u"Sevrant.exe"_s,
                                           workerCommandLine(o, environment, WORKER).toString(),
                                           testmedia::distDir());
        ASSERT_TRUE(start.started());
        const bool ended = QTest::qWaitFor([this] { return processesOfThisRun() == 0; }, 60000);
        if (!ended)
            ::kill(static_cast<pid_t>(start.pid), SIGKILL);
        ASSERT_TRUE(ended) << "the worker did not end";
    }
};

} // namespace

// The reasons of a run replace the last run's file, whatever lies under its name: a file of an
// earlier run, a link to a file of the user's (never written), a FIFO nobody reads (never
// opened, so the worker does not wait on it).
TEST_F(WorkerReasonsTest, KeepsTheReasonsOfItsRunBesideItsNote)
{
    const QString tmpFolder = environment.tmpRoot + u"MvrTmp"_s;
    const QString userFile = root.filePath(u"user notes.txt"_s);
    const QByteArray userText = "the user's own notes\n";
    const QString linkReason = u"临时文件夹无法使用（它是一个链接）：%1/9\n"_s.arg(tmpFolder);
    const struct
    {
        const char *name;
        bool tmpFolderLinked;
        std::function<bool(const QString &)> placeInTheWay;
        QString expected;
    } cases[] = {
        { "the last run's reasons in the way",
          true,
          [](const QString &path) { return writeFile(path, "old reasons\n"); },
          linkReason },
        { "a link to the user's file in the way",
          true,
          [&](const QString &path) { return QFile::link(userFile, path); },
          linkReason },
        { "a run without trouble, a FIFO in the way",
          false,
          [](const QString &path) { return hostilefiles::makeFifo(path); },
          QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(tmpFolder);
        QFile::remove(reasonsFile());
        ASSERT_TRUE(writeFile(userFile, userText));
        ASSERT_TRUE(!c.tmpFolderLinked || QFile::link(root.path(), tmpFolder));
        ASSERT_TRUE(c.placeInTheWay(reasonsFile()));

        runWorker();

        EXPECT_EQ(keptReasons(), c.expected);
        EXPECT_EQ(fileBytes(userFile), userText);
    }
}

// Under a Chinese locale the system's words in the reasons are Chinese too: a full disk where
// the frames go.
TEST_F(WorkerReasonsTest, SystemsWordsComeInTheUsersLanguage)
{
    if (!NO_PRIVATE_MOUNTS.isEmpty())
        GTEST_SKIP() << "no mounts of the test's own here: " << NO_PRIVATE_MOUNTS.toStdString();
    if (const QString missing = ScopedChineseLocale::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    const privatemounts::FullMount full(environment.tmpRoot);
    ASSERT_TRUE(full.isMounted());
    const ScopedChineseLocale chinese;

    runWorker();

    EXPECT_EQ(keptReasons(),
              u"临时文件夹无法使用（设备上没有空间）：%1MvrTmp/9\n"_s.arg(environment.tmpRoot));
}

// However often a worker has to say something, its file stays small: the last line says that
// the rest was left out.
TEST_F(WorkerReasonsTest, ReasonsFileIsBounded)
{
    keepWorkerReasons(environment.dataDir, WORKER);
    const QString reason = QString(200, u'因');
    // 601 bytes a line: more than the file takes.
    for (int i = 0; i < 120; ++i)
        reportWorkerProblem(reason);
    const QByteArray kept = fileBytes(reasonsFile());
    EXPECT_LE(kept.size(), MAX_REASON_BYTES);
    EXPECT_GT(kept.size(), MAX_REASON_BYTES - 1000);
    EXPECT_TRUE(kept.startsWith(QByteArray(reason.toUtf8() + '\n')));
    EXPECT_TRUE(kept.endsWith("……其余原因已略去\n"));
}
