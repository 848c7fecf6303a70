#include "pipeline/workers/workeroutputnote.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/hostilefiles.h"
#include "support/testfiles.h"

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

// Another user who may write the data folder (it may be the install folder): a link under a
// note's name leads nothing astray, a FIFO holds nothing up, and a note of theirs that names the
// user's videos deletes none of them.
TEST(WorkerOutputNote, WhatOthersPutUnderANotesNameIsNeverFollowed)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString dataDir = root.filePath(u"data"_s) + u'/';
    const QString outputDir = root.filePath(u"out"_s) + u'/';
    for (const QString &folder : { dataDir, outputDir })
        ASSERT_TRUE(QDir().mkpath(folder));
    const QString userFile = root.filePath(u"user notes.txt"_s);
    touch(userFile);
    touch(outputDir + u"000000.mp4"_s);
    touch(outputDir + u".movarin-aB3dE9.mp4"_s);
    ASSERT_TRUE(QFile::link(userFile, dataDir + u"Sevrant1.txt"_s));
    ASSERT_TRUE(hostilefiles::makeFifo(dataDir + u"Sevrant2.txt"_s));
    const QString othersNote = dataDir + u"Sevrant3.txt"_s;
    touch(othersNote);
    {
        QFile note(othersNote);
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write(QFile::encodeName(outputDir + u"000000.mp4"_s));
    }
    ASSERT_EQ(::chown(QFile::encodeName(othersNote).constData(), 65534, 65534), 0);

    noteWorkerOutputs(dataDir, 1, { outputDir + u".movarin-aB3dE9.mp4"_s });
    EXPECT_EQ(fileBytes(userFile), QByteArray("partial"));
    EXPECT_FALSE(QFileInfo(dataDir + u"Sevrant1.txt"_s).isSymLink());

    EXPECT_TRUE(hostilefiles::returnsPromptly(
        [&] { removeUnfinishedWorkerOutputs(dataDir, outputDir); }, dataDir + u"Sevrant2.txt"_s));
    EXPECT_FALSE(QFile::exists(outputDir + u".movarin-aB3dE9.mp4"_s));
    EXPECT_TRUE(QFile::exists(outputDir + u"000000.mp4"_s));
    EXPECT_EQ(fileBytes(userFile), QByteArray("partial"));
}
