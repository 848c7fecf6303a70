#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/testmedia.h"

// The tool of the install folder, started with its command line in MOVARIN_CMDLINE from a
// working folder of its own.
struct KestrumTest : testing::Test
{
    struct Outcome
    {
        int exitCode = -1;
        QByteArray errors;
    };

    KestrumTest()
    {
        frames = dir.filePath(QStringLiteral("帧 frames/"));
        work = dir.filePath(QStringLiteral("work"));
        QDir().mkpath(work);
    }

    void start(QProcess &tool, const QString &line)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MOVARIN_CMDLINE"), line);
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(work);
        tool.start(testmedia::distDir() + QStringLiteral("Kestrum.exe"), QStringList());
    }

    static Outcome finish(QProcess &tool)
    {
        EXPECT_TRUE(tool.waitForFinished(60000));
        Outcome outcome;
        if (tool.exitStatus() == QProcess::NormalExit)
            outcome.exitCode = tool.exitCode();
        outcome.errors = tool.readAllStandardError();
        return outcome;
    }

    Outcome run(const QString &line)
    {
        QProcess tool;
        start(tool, line);
        return finish(tool);
    }

    QString line(const QString &rate, const QString &out) const
    {
        return frames + QStringLiteral("\t*.jpg\t") + rate + QLatin1Char('\t') + out;
    }

    void put(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QStringList workFiles() const
    {
        return QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
    QString frames;
    QString work;
};
