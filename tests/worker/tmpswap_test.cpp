#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/folderswapper.h"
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
        // Swapped only once the worker works in its folder, that is, once frames are there.
        FolderSwapper swapper(target, decoy.path(), tmpFolder + u"6/000001.jpg"_s);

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
