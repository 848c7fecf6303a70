#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "platform/installfolder.h"
#include "platform/outsidestarter.h"
#include "support/recordingoutsidestarter.h"
#include "support/scripteddialogs.h"
#include "support/testmedia.h"
#include "testrunhost.h"

// Texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

// Folders of pictures, required pictures and audio made for one test, an output folder, DataDir
// and TmpRoot, all in a temporary folder, with the real encoder of the install folder.
struct RunFixture : testing::Test
{
    RunFixture()
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
        setInstallFolder(testmedia::distDir());
        RunOptions &o = host.options;
        o.picDir = folder(QStringLiteral("图片 pictures"));
        o.mustDir = folder(QStringLiteral("must"));
        o.audioDir = folder(QStringLiteral("配音 audio"));
        o.outputDir = folder(QStringLiteral("out"));
        o.outputSize = QStringLiteral("160x90");
        o.picturesPerVideo = 3;
        o.requiredPosition = 2;
        o.runLimitText = QStringLiteral("3");
        host.environment.dataDir = folder(QStringLiteral("data"));
        host.environment.tmpRoot = folder(QStringLiteral("tmp"));
        // A run's close ends its encoder by name: a name of this test's own spares other tests'.
        host.environment.encoderExe
            = QStringLiteral("Quorvel%1.exe").arg(QCoreApplication::applicationPid());
        host.environment.encoderDir = folder(QStringLiteral("encoder"));
        EXPECT_TRUE(QFile::link(testmedia::encoderPath(),
                                host.environment.encoderDir + host.environment.encoderExe));
    }

    QString folder(const QString &name)
    {
        QDir(dir.path()).mkpath(name);
        return dir.filePath(name) + u'/';
    }

    // A picture of one colour in folder, listed in the pick list and the file list.
    void addPicture(QStringList &pickList,
                    QStringList &fileList,
                    const QString &folder,
                    const QString &name,
                    const QColor &color)
    {
        QImage picture(96, 64, QImage::Format_RGB32);
        picture.fill(color);
        ASSERT_TRUE(picture.save(folder + name, "JPEG"));
        pickList.append(name);
        fileList.append(name);
    }
    void addPicture(const QString &name, const QColor &color)
    {
        addPicture(host.lists.pictures, host.lists.pictureFiles, host.options.picDir, name, color);
    }
    void addRequired(const QString &name, const QColor &color)
    {
        addPicture(
            host.lists.required, host.lists.requiredFiles, host.options.mustDir, name, color);
    }
    void addAudio(const QString &name, double seconds)
    {
        ASSERT_TRUE(testmedia::makeAudio(host.options.audioDir + name, seconds));
        host.lists.audio.append(name);
        host.lists.audioFiles.append(name);
    }
    // A file with an audio or picture name that holds no such thing.
    static void writeJunk(const QString &path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no media file\n");
    }

    QStringList outputs() const
    {
        return QDir(host.options.outputDir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QTemporaryDir dir;
    TestRunHost host;
    ScopedScriptedDialogs dialogs;
    ScopedRecordingOutsideStarter starter;
};
