#include "updater/closewatchmode.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/settingsstore.h"
#include "privatexserver.h"

using namespace Qt::StringLiterals;

namespace {

const bool g_server = usePrivateXServer(PrivateXServer::WindowManager::Absent);

class CloseWatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
        m_app.kill();
        m_app.waitForFinished();
    }
    void startWindow(const QString &title, const QStringList &more = {})
    {
        m_app.start(QStringLiteral(XWINDOWAPP_PATH), QStringList { title } + more);
        ASSERT_TRUE(m_app.waitForReadyRead(10000));
    }
    // Writes the stop setting once the watched program has ended, or after ms at the latest.
    void stopWhenEnded(int ms)
    {
        auto *timer = new QTimer(&m_app);
        int waited = 0;
        QObject::connect(timer, &QTimer::timeout, [this, timer, waited, ms]() mutable {
            waited += 100;
            if (m_app.state() == QProcess::NotRunning || waited >= ms) {
                SettingsStore(u"WatchApp"_s).setValue(u"CloseExe"_s, u"stop"_s);
                timer->stop();
            }
        });
        timer->start(100);
    }

    QTemporaryDir m_dir;
    QByteArray m_savedConfig;
    QProcess m_app;
};

TEST_F(CloseWatch, EndsTheWindowsProgramEvenWhenItIgnoresTheCloseMessage)
{
    for (const QString &asked : { u"Watched window"_s, u"ched win"_s }) {
        SCOPED_TRACE(qPrintable(asked));
        // A stop text left from an earlier watch does not end this one.
        SettingsStore(u"WatchApp"_s).setValue(u"CloseExe"_s, u"old"_s);
        startWindow(u"Watched window"_s, { u"--ignore-close"_s });
        stopWhenEnded(20000);
        EXPECT_EQ(CloseWatchMode(u"close\tWatchApp\t"_s + asked), 0);
        EXPECT_EQ(m_app.state(), QProcess::NotRunning);
        EXPECT_EQ(m_app.exitStatus(), QProcess::CrashExit) << "ended by a kill";
    }
}

TEST_F(CloseWatch, ALineWithoutApplicationOrTitleEndsAtOnce)
{
    for (const QString &line : { u"close"_s, u"close\tWatchApp"_s, u"close\tWatchApp\t"_s }) {
        SCOPED_TRACE(qPrintable(line));
        SettingsStore(u"WatchApp"_s).setValue(u"CloseExe"_s, u"kept"_s);
        EXPECT_EQ(CloseWatchMode(line), 2);
        EXPECT_EQ(SettingsStore(u"WatchApp"_s).value(u"CloseExe"_s), u"kept"_s);
    }
}

} // namespace
