#pragma once

#include <optional>

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include "windowautomation/clswindow.h"
#include "privatexserver.h"
#include "updatefixture.h"

// The real updater, "Tobrel.exe" copied into the install folder, run on the X display of
// $DISPLAY with a runtime folder of its own and the temporary folder that a test chooses; its
// message boxes are closed as they come.
class RealUpdateFixture : public UpdateFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        UpdateFixture::SetUp();
        ASSERT_TRUE(QDir(m_root.path()).mkpath(u"runtime"_s));
        ASSERT_TRUE(QFile::setPermissions(path(u"runtime"_s),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(MOVARIN_DIST_DIR "/Tobrel.exe"), install(u"Tobrel.exe"_s)));
    }

    QProcessEnvironment updaterEnvironment(const QString &temporaryFolder) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        environment.insert(u"TMPDIR"_s, temporaryFolder);
        environment.insert(u"XDG_RUNTIME_DIR"_s, path(u"runtime"_s));
        return environment;
    }

    // Starts the updater with the command line of an update of archive that restarts the
    // program; through starter (a program and its first arguments) when given.
    bool startUpdate(QProcess &updater,
                     const QString &archive,
                     const QString &temporaryFolder,
                     const QStringList &starter = {}) const
    {
        QProcessEnvironment environment = updaterEnvironment(temporaryFolder);
        environment.insert(u"MOVARIN_CMDLINE"_s, archive + u"\t1\tMovarin\tT"_s);
        updater.setProcessEnvironment(environment);
        updater.setWorkingDirectory(install());
        const QStringList command = starter + QStringList { install(u"Tobrel.exe"_s) };
        updater.start(command.first(), command.mid(1));
        return updater.waitForStarted();
    }

    // A whole update: its exit status once the boxes have been closed as they came, -1 when it
    // did not end by itself within two minutes. The boxes are those of the updater's process, or
    // any on the display when a starter runs it in a process-id namespace of its own (the X server
    // does not name its processes as this one sees them).
    int update(const QString &archive,
               const QString &temporaryFolder,
               const QStringList &starter = {}) const
    {
        QProcess updater;
        if (!startUpdate(updater, archive, temporaryFolder, starter))
            return -1;
        const std::optional<qint64> boxOwner
            = starter.isEmpty() ? std::optional<qint64>(updater.processId()) : std::nullopt;
        const QDeadlineTimer deadline(120000);
        while (!updater.waitForFinished(100) && !deadline.hasExpired()) {
            clsWindow box;
            box.MainHwnd = box.GetWindowHwndByTitleEx(u"消息"_s, 0, boxOwner);
            if (box.MainHwnd > 0)
                (void)box.CloseWindow(); // one that went meanwhile needs no answer
        }
        if (updater.state() != QProcess::NotRunning) {
            updater.kill();
            updater.waitForFinished();
            return -1;
        }
        return updater.exitStatus() == QProcess::NormalExit ? updater.exitCode() : -1;
    }

    // A box that the process pid shows; 0 when none shows within ms (looked for every half
    // second).
    static qint32 awaitBox(qint64 pid, int ms)
    {
        const QDeadlineTimer deadline(ms);
        for (;;) {
            clsWindow window;
            if (const qint32 box = window.GetWindowHwndByTitleEx(u"消息"_s, 0, pid))
                return box;
            if (deadline.hasExpired())
                return 0;
        }
    }

    // The unpacker's installer in the install folder, with its signature beside it.
    void placeSignedInstaller()
    {
        const QString installer = install(UNPACKER_INSTALLER_FILE_NAME);
        ASSERT_TRUE(QFile::copy(builtUnpacker(), installer));
        ASSERT_TRUE(sign(installer));
    }

    // The update installed the signed archive, and the program restarted was ours.
    void expectTheSignedArchiveInstalled()
    {
        EXPECT_EQ(contents(install(u"signed.txt"_s)), "signed");
        EXPECT_FALSE(restartRecordOnceEnded().isEmpty()) << "our own program was restarted";
    }
};
