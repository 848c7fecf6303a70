#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include "platform/installfolder.h"
#include "platform/processes.h"
#include "platform/pump.h"
#include "pipeline/workers/workerdispatch.h"
#include "../pipeline/testrunhost.h"
#include "workerfixture.h"

using namespace Qt::StringLiterals;

namespace {

class WorkerDispatchTest : public WorkerRunFixture
{
protected:
    int dispatch()
    {
        copyWorkerEncoders(testmedia::distDir(), environment.dataDir, options.workerCount);
        const QStringList before = visibleFiles();
        QStringList seen = before;
        const int made = DispatchWorkers(
            options, environment, testmedia::distDir(), [&](int made, const QString &status) {
                counts << made;
                statuses << status;
                // A video in the making is hidden until it is finished: it is not counted yet,
                // and a name that shows is a whole video from the moment it shows.
                const QStringList visible = visibleFiles();
                EXPECT_LE(made, visible.size() - before.size());
                for (const QString &name : visible) {
                    if (seen.contains(name))
                        continue;
                    seen << name;
                    EXPECT_TRUE(testmedia::probe(options.outputDir + name).ok)
                        << name.toStdString();
                }
            });
        EXPECT_EQ(made, visibleFiles().size() - before.size());
        return made;
    }

    QStringList visibleFiles() const { return QDir(options.outputDir).entryList(QDir::Files); }

    void expectNoWorkerLeft() const { EXPECT_EQ(processesOfThisRun(), 0); }

    QList<int> counts;
    QStringList statuses;
};

} // namespace

TEST_F(WorkerDispatchTest, ThreeWorkersMakeTheirSharesUnderDistinctNames)
{
    options.runLimitText = u"7"_s;
    options.workerCount = 3;
    QFile stale(environment.dataDir + u"Abrt.txt"_s);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); // left by an earlier run: must not stop this one
    stale.close();
    QFile earlier(options.outputDir + u"000000.mp4"_s);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("the user's video");
    earlier.close();

    const int made = dispatch();

    EXPECT_EQ(made, 7);
    QStringList expected { u"000000.mp4"_s };
    for (int n = 1; n <= 7; ++n)
        expected << u"%1.mp4"_s.arg(n, 6, 10, QChar(u'0'));
    EXPECT_EQ(outputs(), expected);
    EXPECT_EQ(QFileInfo(options.outputDir + u"000000.mp4"_s).size(), 16);
    ASSERT_TRUE(QFile::remove(options.outputDir + u"000000.mp4"_s));
    expectCompleteVideos();
    expectNoWorkerLeft();
    ASSERT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), u"状态：图片转配音视频制作中...已制作：7/7"_s);
}

TEST(WorkerOutputCount, HiddenFilesAndFoldersDoNotCount)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    ASSERT_TRUE(QDir().mkpath(folder + u"sub"_s));
    for (const QString &name : { u"000000.mp4"_s, u".movarin-aB3xYz.mp4"_s, u"sub/000001.mp4"_s }) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(countFolderFiles(folder), 1);
}

TEST_F(WorkerDispatchTest, StopEndsEveryWorkerAfterItsVideoAndTheStopFileStays)
{
    options.runLimitText = u"30"_s;
    options.workerCount = 3;
    // Stop as soon as the first video shows in the output folder.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (countFolderFiles(options.outputDir) > 0) {
            EXPECT_TRUE(createWorkerStopFile(environment.dataDir));
            stopper.stop();
        }
    });
    stopper.start(10);

    const int made = dispatch();

    EXPECT_GE(made, 3); // every worker makes at least one video
    EXPECT_LE(made, 6); // and ends after the one it was making when the stop file appeared
    EXPECT_EQ(outputs().size(), made);
    expectCompleteVideos();
    expectNoWorkerLeft();
    EXPECT_TRUE(QFile::exists(environment.dataDir + u"Abrt.txt"_s));
}

TEST_F(WorkerDispatchTest, WithoutRunLimitEveryWorkerMakesOneVideo)
{
    options.limitRun = false;
    options.runLimitText = u"1000"_s;
    options.workerCount = 5;

    EXPECT_EQ(dispatch(), 5);

    EXPECT_EQ(outputs().size(), 5);
    expectCompleteVideos();
    expectNoWorkerLeft();
    for (const QString &status : statuses)
        EXPECT_FALSE(status.contains(u'/')) << status.toStdString();
}

TEST_F(WorkerDispatchTest, WorkerWithoutEncoderCopyMakesNothingAndTheWatchEnds)
{
    options.runLimitText = u"4"_s;
    options.workerCount = 2;
    copyWorkerEncoders(testmedia::distDir(), environment.dataDir, 2);
    ASSERT_TRUE(QFile::remove(environment.dataDir + u"Quorvel2.exe"_s));

    const int made = DispatchWorkers(options, environment, testmedia::distDir(), {});

    EXPECT_EQ(made, 2); // worker 1's share only; worker 2's reservations are released again
    EXPECT_EQ(outputs().size(), 2);
    expectCompleteVideos();
    expectNoWorkerLeft();
}

TEST_F(WorkerDispatchTest, ClosingWindowEndsTheWatchAtOnce)
{
    options.limitRun = false;
    options.workerCount = 2;
    copyWorkerEncoders(testmedia::distDir(), environment.dataDir, 2);

    int looks = 0;
    DispatchWorkers(options, environment, testmedia::distDir(), {}, [&] { return ++looks > 0; });

    EXPECT_EQ(looks, 1);
    EXPECT_GT(processesOfThisRun(), 0); // the workers are still making their videos
    for (int turn = 0; turn < 600 && processesOfThisRun() > 0; ++turn)
        waitMilliseconds(50);
    expectNoWorkerLeft();
}

TEST_F(WorkerDispatchTest, RunOfTheHostFollowsTheWatch)
{
    TestRunHost host;
    host.options = options;
    host.options.runLimitText = u"2"_s;
    host.options.workerCount = 2;
    host.environment = environment;
    setInstallFolder(testmedia::distDir());

    runWorkers(host, [] { return false; });
    setInstallFolder({});

    EXPECT_EQ(host.made, 2);
    ASSERT_FALSE(host.statuses.isEmpty());
    EXPECT_EQ(host.statuses.last(), u"状态：图片转配音视频制作中...已制作：2/2"_s);
    EXPECT_TRUE(QFileInfo(environment.dataDir + u"Quorvel2.exe"_s).isExecutable());
    EXPECT_EQ(outputs().size(), 2);
    expectNoWorkerLeft();
}

TEST(WorkerEncoderCopies, OneRunnableCopyPerWorkerOverOlderOnes)
{
    QTemporaryDir data;
    const QString dataDir = data.path() + u'/';
    QFile old(dataDir + u"Quorvel2.exe"_s);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old copy");
    old.close();

    copyWorkerEncoders(testmedia::distDir(), dataDir, 3);

    const qint64 encoderSize = QFileInfo(testmedia::encoderPath()).size();
    for (int k = 1; k <= 3; ++k) {
        const QFileInfo copy(dataDir + u"Quorvel%1.exe"_s.arg(k));
        SCOPED_TRACE(copy.fileName().toStdString());
        EXPECT_FALSE(copy.isSymLink());
        EXPECT_EQ(copy.size(), encoderSize);
        EXPECT_TRUE(copy.isExecutable());
    }
    EXPECT_FALSE(QFile::exists(dataDir + u"Quorvel4.exe"_s));
}
