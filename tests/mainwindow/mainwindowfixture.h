#pragma once

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "platform/dialogs.h"
#include "platform/drives.h"
#include "platform/installfolder.h"
#include "platform/outsidestarter.h"
#include "mainwindow/fmovarin.h"
#include "mainwindow/updown.h"
#include "support/httptestserver.h"
#include "support/recordingoutsidestarter.h"
#include "support/scripteddialogs.h"

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

// A main window in a private world: home, settings, data and runtime folders, an install folder
// and a download server on 127.0.0.1 of its own, scripted dialogs and recorded outside starts.
class MainWindowFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_rootPath = m_root.path() + QLatin1Char('/');
        const std::pair<const char *, const char *> folders[] = {
            { "HOME", "home" },
            { "XDG_CONFIG_HOME", "config" },
            { "XDG_DATA_HOME", "data" },
            { "XDG_RUNTIME_DIR", "runtime" },
        };
        for (const auto &[variable, folder] : folders) {
            const QString path = m_rootPath + QLatin1String(folder);
            ASSERT_TRUE(QDir().mkpath(path));
            qputenv(variable, QFile::encodeName(path));
        }
        QFile::setPermissions(m_rootPath + QStringLiteral("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qunsetenv("programfiles");
        qunsetenv("programdata");
        m_windows = m_rootPath + QStringLiteral("windows/");
        QDir().mkpath(m_windows);
        qputenv("windir", QFile::encodeName(m_windows));

        m_install = m_rootPath + QStringLiteral("install/");
        QDir().mkpath(m_install);
        setInstallFolder(m_install);
        writeFile(m_install + QStringLiteral("Movarin.conf"),
                  "[General]\nDownloadUrl=" + m_server.url(QStringLiteral("/")).toUtf8()
                      + "\nHomePage=http://127.0.0.1:9/home\n");
        setTmpRootCandidates({ m_rootPath });

        m_form = std::make_unique<FMovarin>();
        m_form->setProcessEnder([this](const QString &name) {
            m_endedProcesses.append(name);
            return 0;
        });
    }

    void TearDown() override
    {
        m_form.reset();
        setInstallFolder({});
        setTmpRootCandidates({});
    }

    // Start-up, then the window on screen and active.
    bool load()
    {
        if (!m_form->Form_Load())
            return false;
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        return QTest::qWaitForWindowActive(m_form.get());
    }

    FMovarinControls &ui() { return m_form->controls(); }

    static void writeFile(const QString &path, const QByteArray &content = {})
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // A folder below the root holding empty files of these names; ends with "/".
    QString makeFolder(const QString &name, const QStringList &files = {})
    {
        const QString folder = m_rootPath + name + QLatin1Char('/');
        QDir().mkpath(folder);
        for (const QString &f : files)
            writeFile(folder + f);
        return folder;
    }

    // The next open-file dialog picks one main video.
    void addMainVideo() { m_dialogs.queueFiles({ m_rootPath + QStringLiteral("main.mp4") }); }

    void doubleClickRow(QListWidget *list, int row)
    {
        // The view lays its items out on the next turn of the event loop.
        QTest::qWait(0);
        const QRect r = list->visualItemRect(list->item(row));
        // A double click arrives as a click followed by the double-click press.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }

    static void click(QAbstractButton *b) { b->click(); }

    // A choice in a drop-down list, as the user makes it.
    static void choose(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    // Presses a spinner's arrow; negative counts step down.
    static void step(UpDown *spinner, int steps)
    {
        const Qt::ArrowType arrow = steps > 0 ? Qt::UpArrow : Qt::DownArrow;
        for (QToolButton *b : spinner->findChildren<QToolButton *>()) {
            if (b->arrowType() != arrow)
                continue;
            for (int i = 0; i < std::abs(steps); ++i)
                b->click();
        }
    }

    HttpTestServer m_server;
    QTemporaryDir m_root;
    QString m_rootPath;
    QString m_install;
    QString m_windows;
    ScopedScriptedDialogs m_dialogs;
    ScopedRecordingOutsideStarter m_starts;
    QStringList m_endedProcesses;
    std::unique_ptr<FMovarin> m_form;
};
