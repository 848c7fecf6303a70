#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimer>

#include "support/folderswapper.h"
#include "support/hostilefiles.h"
#include "workerfixture.h"

using namespace Qt::StringLiterals;

namespace {

// A real worker run in this process (worker 6) while another thread keeps exchanging the
// worker's own subfolder with a folder of the user's, and another time "MvrTmp" itself.
using TmpSwapTest = WorkerRunFixture;

} // namespace

TEST_F(TmpSwapTest, SwappedFoldersAreNeverWrittenOrEmptied)
{
    const QString tmpFolder = environment.tmpRoot + u"MvrTmp/"_s;
    const QString targets[] = { tmpFolder + u'6', environment.tmpRoot + u"MvrTmp"_s };
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        for (const QString &name : outputs())
            ASSERT_TRUE(QFile::remove(options.outputDir + name));
        const DecoyFolder decoy(root.filePath(u"user folder"_s));
        ASSERT_TRUE(decoy.isValid());
        // Swapped only once the worker works in its folder, that is, once frames are there;
        // hundreds of times a second, with pauses that leave the run some time of its own.
        FolderSwapper swapper(target, decoy.path(), tmpFolder + u"6/000001.jpg"_s, 1000);

        const Result<WorkerLoopOutcome> outcome = runWorkerLoop(6, 2);

        EXPECT_GT(swapper.stop(), 0) << "the run ended before a swap";
        EXPECT_EQ(decoy.touchedFiles({ target }), 0);
        ASSERT_TRUE(outcome.ok());
        // The run went on in the folder it had opened: every video was made, and whole.
        EXPECT_EQ(outputs().size(), 2);
        expectCompleteVideos();
        ASSERT_TRUE(QDir(decoy.path()).removeRecursively());
    }
}

// Every dubbing is deleted and a FIFO nobody writes to put under its name once the worker has
// probed one and writes the frames: the encoder still reads the file that was probed, through
// the worker's handle, and the video is whole.
TEST_F(TmpSwapTest, DubbingSwappedForAFifoAfterTheProbeIsStillRead)
{
    const QString firstFrame = environment.tmpRoot + u"MvrTmp/6/000001.jpg"_s;
    QStringList dubbings;
    for (const QString &name : QDir(options.audioDir).entryList(QDir::Files))
        dubbings.append(options.audioDir + name);
    QTimer swap;
    QObject::connect(&swap, &QTimer::timeout, [&] {
        if (!QFileInfo::exists(firstFrame))
            return;
        swap.stop();
        for (const QString &dubbing : std::as_const(dubbings))
            EXPECT_TRUE(QFile::remove(dubbing) && hostilefiles::makeFifo(dubbing));
    });
    swap.start(1);
    const hostilefiles::FifoRelease release(dubbings, 15);

    const Result<WorkerLoopOutcome> outcome = runWorkerLoop(6, 1);

    EXPECT_FALSE(swap.isActive()) << "the frames were never written";
    EXPECT_FALSE(release.released()) << "the encoder waited in the open() of a FIFO";
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outputs().size(), 1);
    expectCompleteVideos();
}
