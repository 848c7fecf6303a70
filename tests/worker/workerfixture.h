#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/processes.h"
#include "pipeline/run/runoptions.h"
#include "pipeline/workers/workercommandline.h"
#include "support/testmedia.h"
#include "pipeline/workers/workerdispatch.h"
#include "worker/workerloop.h"
#include "worker/workersources.h"

// Folders of a worker run in a temporary folder, with tiny media made by the real encoder:
// two pictures, one required picture and two one-second audio files; the black canvas at the
// output size in DataDir. Folder names carry blanks and Chinese characters.
class WorkerRunFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QString base = root.path() + QStringLiteral("/运行 run/");
        options.picDir = base + QStringLiteral("图片 pics/");
        options.mustDir = base + QStringLiteral("must/");
        options.audioDir = base + QStringLiteral("audio 'a'/");
        options.outputDir = base + QStringLiteral("处理好的/");
        environment.dataDir = base + QStringLiteral("data/");
        environment.tmpRoot = base + QStringLiteral("tmp/");
        for (const QString &folder : { options.picDir,
                                       options.mustDir,
                                       options.audioDir,
                                       options.outputDir,
                                       environment.dataDir,
                                       environment.tmpRoot })
            ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(
            testmedia::makePicture(options.picDir + QStringLiteral("a.png"), 80, 60, Qt::red));
        ASSERT_TRUE(
            testmedia::makePicture(options.picDir + QStringLiteral("b 图.jpg"), 60, 80, Qt::green));
        ASSERT_TRUE(
            testmedia::makePicture(options.mustDir + QStringLiteral("must.jpg"), 64, 36, Qt::blue));
        ASSERT_TRUE(testmedia::makeAudio(options.audioDir + QStringLiteral("one.mp3"), 1.0));
        ASSERT_TRUE(
            testmedia::makeAudio(options.audioDir + QStringLiteral("two \"2\".mp3"), 1.0, 660));
        ASSERT_TRUE(testmedia::makePicture(
            environment.dataDir + QStringLiteral("BlackCanvas.jpg"), 64, 36, Qt::black));
        options.outputSize = QStringLiteral("64x36");
        options.picturesPerVideo = 1;
        options.requiredPosition = 0;
        options.outputType = QStringLiteral("mp4");
        options.outputTypeIndex = 0;
        options.limitRun = true;
        options.useWorkers = true;
        environment.encoderExe = QStringLiteral("Quorvel64.exe");
        environment.encoderDir = testmedia::distDir();
    }

    // Worker programs and encoder copies started for this fixture's run (their command line,
    // handed over in MOVARIN_CMDLINE, names its folders); other tests' processes do not count.
    int processesOfThisRun() const
    {
        int count = 0;
        const QByteArray mark = QFile::encodeName(root.path());
        for (const ProcessInfo &p : listProcesses()) {
            QFile environ(QStringLiteral("/proc/%1/environ").arg(p.pid));
            if (!environ.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray &entry : environ.readAll().split('\0')) {
                if (entry.startsWith("MOVARIN_CMDLINE=") && entry.contains(mark))
                    ++count;
            }
        }
        return count;
    }

    // The run loop of worker k in this process, with its own encoder copy unless told not to.
    Result<WorkerLoopOutcome>
    runWorkerLoop(int worker, int shareCount, int limitRun = 1, bool copyEncoder = true)
    {
        if (copyEncoder)
            copyWorkerEncoders(testmedia::distDir(), environment.dataDir, worker);
        WorkerCommandLine line = workerCommandLine(options, environment, worker);
        line.shareCount = shareCount;
        line.limitRun = limitRun;
        const Result<WorkerSources> sources = listWorkerSources(line);
        EXPECT_TRUE(sources.ok());
        return RunWorkerLoop(line, *sources, [] { return false; });
    }

    QStringList outputs() const
    {
        return QDir(options.outputDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // Every output is a whole video: the video of the frames and the one-second audio.
    void expectCompleteVideos() const
    {
        for (const QString &name : outputs()) {
            SCOPED_TRACE(name.toStdString());
            const testmedia::Probe p = testmedia::probe(options.outputDir + name);
            EXPECT_TRUE(p.ok);
            EXPECT_EQ(p.videoStreams, 1);
            EXPECT_EQ(p.audioStreams, 1);
            EXPECT_EQ(p.width, 64);
            EXPECT_NEAR(p.duration, 1.0, 0.15);
        }
    }

    QTemporaryDir root;
    RunOptions options;
    RunEnvironment environment;
};
