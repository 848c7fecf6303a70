#include "pipeline/workers/workeroutputnote.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("partial");
}

} // namespace

// Workers ended at a close leave their videos in the making, and workers whose output folder
// turned read-only the outputs it held back; only those go, and only from the run's output
// folder.
TEST(WorkerOutputNote, UnfinishedOutputsGoAndNothingElse)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString dataDir = root.filePath(u"data"_s) + u'/';
    const QString outputDir = root.filePath(u"处理 好的"_s) + u'/';
    const QString elsewhere = root.filePath(u"user"_s) + u'/';
    for (const QString &folder : { dataDir, outputDir, elsewhere })
        ASSERT_TRUE(QDir().mkpath(folder));
    touch(outputDir + u"000000.mp4"_s);
    touch(outputDir + u"000001.mp4"_s);
    touch(outputDir + u"000002.mp4"_s);
    touch(outputDir + u".movarin-aB3dE9.mp4"_s);
    touch(elsewhere + u"mine.mp4"_s);

    // Worker 1 left its video in the making beside one its folder held back earlier.
    noteWorkerOutputs(
        dataDir, 1, { outputDir + u"000001.mp4"_s, outputDir + u".movarin-aB3dE9.mp4"_s });
    noteWorkerOutputs(dataDir, 2, { outputDir + u"000002.mp4"_s });
    noteWorkerOutputs(dataDir, 2, {}); // worker 2 finished its video
    noteWorkerOutputs(dataDir, 10, { elsewhere + u"mine.mp4"_s });
    noteWorkerOutputs(dataDir, 3, { outputDir + u"../user/mine.mp4"_s });

    removeUnfinishedWorkerOutputs(dataDir, outputDir);

    EXPECT_TRUE(QFile::exists(outputDir + u"000000.mp4"_s));
    EXPECT_FALSE(QFile::exists(outputDir + u"000001.mp4"_s));
    EXPECT_FALSE(QFile::exists(outputDir + u".movarin-aB3dE9.mp4"_s));
    EXPECT_TRUE(QFile::exists(outputDir + u"000002.mp4"_s));
    EXPECT_TRUE(QFile::exists(elsewhere + u"mine.mp4"_s));
    EXPECT_TRUE(QDir(dataDir).entryList(QDir::Files).isEmpty());
}
