/*
 * Starts the built worker program as a process of its own and judges it by its exit code, its
 * standard error and the files it leaves. Each test takes a tab-separated line from line(), often
 * damages one field, hands it to start() and then calls finish(), which waits for the end. What
 * the program wrote is read after finish(), when it is complete. The encoder copies made in
 * SetUp() and the lines both belong to worker 9, so the two numbers have to change together.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include "platform/pump.h"

#include "pipeline/workers/workerdispatch.h"
#include "workerfixture.h"

using namespace Qt::StringLiterals;

namespace {

// The worker program of the install folder, started as the dispatch starts it.
class WorkerProgramTest : public WorkerRunFixture
{
protected:
    void SetUp() override
    {
        WorkerRunFixture::SetUp();
        copyWorkerEncoders(testmedia::distDir(), environment.dataDir, 9);
        worker.setProgram(testmedia::distDir() + u"Sevrant.exe"_s);
        worker.setWorkingDirectory(testmedia::distDir());
    }

    // The limit counts for the whole run, so the share is multiplied by the nine workers: line(5,
    // true) asks for 45 videos, five for each. Works on a copy, so the fixture's options stay as
    // they are.
    QString line(int shareCount, bool limitRun) const
    {
        RunOptions o = options;
        o.workerCount = 9;
        o.runLimitText = QString::number(shareCount * 9);
        o.limitRun = limitRun;
        return workerCommandLine(o, environment, 9).toString();
    }

    // The line travels in an environment variable, tabs included, instead of as an argument. The
    // same QProcess serves several runs in a test, so the run before must have been through
    // finish().
    void start(const QString &commandLine)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"MOVARIN_CMDLINE"_s, commandLine);
        worker.setProcessEnvironment(env);
        worker.start();
        ASSERT_TRUE(worker.waitForStarted());
    }

    // A crash gives -1, which no exit code of 0 to 255 can be mistaken for.
    int finish()
    {
        EXPECT_TRUE(worker.waitForFinished(50000));
        return worker.exitStatus() == QProcess::NormalExit ? worker.exitCode() : -1;
    }

    // QProcess kills a process still running when it is destroyed, so a test left early by an
    // ASSERT leaves no worker behind.
    QProcess worker;
};

} // namespace

TEST_F(WorkerProgramTest, EmptyCommandLineBeepsAndTouchesNothing)
{
    start(QString());
    EXPECT_EQ(finish(), 1);
    EXPECT_EQ(worker.readAllStandardError(), QByteArray("\a"));
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_FALSE(QFile::exists(environment.dataDir + u"Tmp9.jpg"_s));
}

TEST_F(WorkerProgramTest, LinesItCannotUseEndWithoutAVideo)
{
    // Fields count from 0: 8 is the frame size, 10 the folder of required pictures.
    const QStringList fields = line(1, true).split(u'\t');
    QStringList missingFolder = fields;
    missingFolder[10] = options.mustDir + u"gone/"_s;
    QStringList badSize = fields;
    badSize[8] = u"64by36"_s;
    QStringList hugeSize = fields;
    // Each side still fits a 32-bit int, so this line tests the limit on the size and not the
    // reading of the numbers.
    hugeSize[8] = u"2147483647x2147483647"_s;
    struct Case
    {
        const char *name;
        QString commandLine;
        int exitCode;
    };
    // A full line has sixteen fields, and mid(0, 15) drops the last one. The worker number is the
    // single digit at the very start, so replacing one character spoils just that field. Code 2
    // stands for a line that cannot be used, 3 for a folder that is not there.
    const Case cases[] = {
        { "fifteen fields", fields.mid(0, 15).join(u'\t'), 2 },
        { "worker number not a number", u"x"_s + line(1, true).mid(1), 2 },
        { "required-picture folder missing", missingFolder.join(u'\t'), 3 },
        { "size without x", badSize.join(u'\t'), 2 },
        { "size beyond the largest frame", hugeSize.join(u'\t'), 2 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(c.commandLine);
        EXPECT_EQ(finish(), c.exitCode);
        EXPECT_TRUE(outputs().isEmpty());
    }
}

TEST_F(WorkerProgramTest, FoldersWithoutTheirSeparatorWorkAsFolders)
{
    QStringList fields = line(1, true).split(u'\t');
    // Fields 9 to 14 are the folders. Joined without a separator, a name such as 000000.mp4 would
    // stick to the folder's own name and land in its parent.
    for (int i = 9; i <= 14; ++i)
        fields[i].chop(1);
    start(fields.join(u'\t'));
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(outputs(), QStringList { u"000000.mp4"_s });
    expectCompleteVideos();
    // Nothing beside the folders: no scratch picture, no video in their parent.
    const QString parent = QFileInfo(options.outputDir + u".."_s).canonicalFilePath() + u'/';
    EXPECT_TRUE(QDir(parent).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(QFile::exists(environment.dataDir + u"Tmp9.jpg"_s));
}

// A temporary folder it cannot use makes no video, and standard error says why in the system's
// words, once for the run.
TEST_F(WorkerProgramTest, UnusableTemporaryFolderIsNamedWithItsCause)
{
    // A path that leads through a regular file fails with ENOTDIR, for root as well, which a
    // folder without permissions would not do.
    const QString file = environment.dataDir + u"a file"_s;
    QFile(file).open(QIODevice::WriteOnly);
    QStringList fields = line(1, true).split(u'\t');
    fields[12] = file + u"/tmp/"_s;
    start(fields.join(u'\t'));
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(worker.readAllStandardError()),
              u"Sevrant: 临时文件夹无法使用（%2）：%1/tmp/MvrTmp/9\n"_s.arg(
                  file, qt_error_string(ENOTDIR)));
}

// An encoder ended early closes a video that plays, only shorter than its sound.
TEST_F(WorkerProgramTest, VideoShorterThanPlannedIsNotPublished)
{
    // Takes the place of the copy SetUp() made for worker 9; the removal also proves that the name
    // is the right one.
    const QString encoder = environment.dataDir + u"Quorvel9.exe"_s;
    ASSERT_TRUE(QFile::remove(encoder));
    ASSERT_TRUE(testmedia::makeCuttingEncoder(encoder, 0.4));
    start(line(1, true));
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
}

TEST_F(WorkerProgramTest, SeventeenthFieldIsIgnored)
{
    // With the run limit off, a share of five still gives one video.
    start(line(5, false) + u"\tsurplus"_s);
    EXPECT_EQ(finish(), 0);
    EXPECT_EQ(outputs(), QStringList { u"000000.mp4"_s });
    expectCompleteVideos();
    EXPECT_FALSE(QFileInfo::exists(environment.tmpRoot + u"/MvrTmp/9"_s));
}

TEST_F(WorkerProgramTest, TerminationEndsAfterTheVideoInProgress)
{
    start(line(5, true));
    // Signal as soon as the first video's name is reserved, that is while it is being made.
    QElapsedTimer clock;
    clock.start();
    while (outputs().isEmpty() && clock.elapsed() < 30000)
        waitMilliseconds(10);
    ASSERT_FALSE(outputs().isEmpty());
    ::kill(static_cast<pid_t>(worker.processId()), SIGTERM);

    // Death by the signal itself would come back as -1 from finish(), so 255 shows that the worker
    // caught SIGTERM and ended on its own.
    EXPECT_EQ(finish(), 255);
    EXPECT_EQ(outputs(), QStringList { u"000000.mp4"_s });
    expectCompleteVideos();
}
