#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include "pipeline/workers/workerdispatch.h"
#include "worker/workerloop.h"
#include "worker/workersources.h"
#include "workerfixture.h"

using namespace Qt::StringLiterals;

namespace {

// The run loop in this process, with worker 8's own encoder copy.
class WorkerLoopTest : public WorkerRunFixture
{
protected:
    Result<WorkerLoopOutcome> run(int shareCount, int limitRun, bool copyEncoder = true)
    {
        return runWorkerLoop(8, shareCount, limitRun, copyEncoder);
    }
};

} // namespace

TEST_F(WorkerLoopTest, MakesItsShareAndAtLeastOneVideo)
{
    struct Case
    {
        const char *name;
        int shareCount;
        int limitRun;
        int videos;
    };
    const Case cases[] = {
        { "share of three", 3, 1, 3 },
        { "run limit off", 5, 0, 1 },
        { "share of none", 0, 1, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : outputs())
            ASSERT_TRUE(QFile::remove(options.outputDir + name));
        const Result<WorkerLoopOutcome> outcome = run(c.shareCount, c.limitRun);
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome->videosMade, c.videos);
        EXPECT_FALSE(outcome->stopFileFound);
        EXPECT_EQ(outputs().size(), c.videos);
        // A finished video leaves no note of an output in the making.
        EXPECT_TRUE(QDir(environment.dataDir)
                        .entryList({ QStringLiteral("Sevrant*.txt") }, QDir::Files)
                        .isEmpty());
    }
    expectCompleteVideos();
}

TEST_F(WorkerLoopTest, StopFileEndsTheLoopAfterTheVideoInProgress)
{
    // Created while the third of five videos is being made: its name is reserved by then.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (outputs().size() >= 3) {
            EXPECT_TRUE(createWorkerStopFile(environment.dataDir));
            stopper.stop();
        }
    });
    stopper.start(5);

    const Result<WorkerLoopOutcome> outcome = run(5, 1);

    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->videosMade, 3);
    EXPECT_TRUE(outcome->stopFileFound);
    EXPECT_EQ(outputs().size(), 3);
    expectCompleteVideos();
}

TEST_F(WorkerLoopTest, StopFileBeforeTheStartStillGivesOneVideo)
{
    ASSERT_TRUE(createWorkerStopFile(environment.dataDir));
    const Result<WorkerLoopOutcome> outcome = run(5, 1);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->videosMade, 1);
    EXPECT_EQ(outputs().size(), 1);
}

// "MvrTmp" as a link into a folder of the user's that holds a folder named like the worker: the
// worker neither empties nor removes it, and makes no video.
TEST_F(WorkerLoopTest, LinkedTemporaryFolderLeadsNothingAstray)
{
    QTemporaryDir users;
    ASSERT_TRUE(QDir(users.path()).mkpath(u"8"_s));
    QFile kept(users.filePath(u"8/user file.txt"_s));
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();
    ASSERT_TRUE(QFile::link(users.path(), environment.tmpRoot + u"MvrTmp"_s));

    const Result<WorkerLoopOutcome> outcome = run(1, 1);

    ASSERT_TRUE(outcome.ok());
    EXPECT_TRUE(kept.exists());
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(WorkerLoopTest, OutputThatIsNoVideoIsRemoved)
{
    const QString copy = environment.dataDir + u"Quorvel8.exe"_s;
    ASSERT_TRUE(QFile::copy(QStringLiteral(BROKEN_ENCODER), copy));
    options.compress = true;

    const Result<WorkerLoopOutcome> outcome = run(2, 1, false);

    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->videosMade, 2); // counted as made: the main program counts what arrives
    EXPECT_TRUE(outputs().isEmpty());
    // The worker's own encoder copy ran in DataDir on the frames of its own subfolder, named
    // through the worker's handle of it.
    QFile notes(environment.dataDir + u"arguments.txt"_s);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    const QStringList arguments = QString::fromUtf8(notes.readAll()).split(u'\n');
    EXPECT_TRUE(arguments.contains(u"placebo"_s));
    EXPECT_TRUE(arguments.contains(u"-crf:v"_s));
    const qsizetype frames = arguments.indexOf(u"image2"_s) + 2;
    ASSERT_GT(frames, 1);
    EXPECT_TRUE(
        QRegularExpression(u"^/proc/"_s + QString::number(::getpid()) + u"/fd/\\d+/%06d\\.jpg$"_s)
            .match(arguments.at(frames))
            .hasMatch())
        << arguments.at(frames).toStdString();
    // The audio through the worker's handle of the file it probed.
    EXPECT_TRUE(
        arguments.at(arguments.indexOf(u"-i"_s) + 1).startsWith(u"/proc/%1/fd/"_s.arg(::getpid())));
    EXPECT_FALSE(QFileInfo::exists(environment.tmpRoot + u"/MvrTmp/8"_s));
}
