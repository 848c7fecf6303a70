/*
 * Drives the closing of the main window and checks what outlasts it: the window itself, leftover
 * processes and their files. The tests close the window that SetUp loaded, then compare the
 * messages or ended processes that the fixture recorded. The last test puts its own loop in place
 * of the run, because the window has to stay until that run has returned.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "platform/pump.h"
#include "mainwindowfixture.h"

namespace {

class ShutdownTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        for (const char *name : { "a.jpg", "b.mp3" })
            writeFile(m_install + QString::fromUtf8(name));
        ASSERT_TRUE(load());
        // Drops whatever start-up recorded, since the tests compare the whole message list and
        // count the beeps.
        m_dialogs.clear();
    }
};

TEST_F(ShutdownTest, CancelledCloseKeepsTheWindowAndEndsNothing)
{
    m_dialogs.queueAnswer(Answer::Cancel);
    m_form->close();
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { QStringLiteral("关闭程序") });
    EXPECT_EQ(m_dialogs.shown().first().request.buttons, MessageButtons::OkCancel);
    EXPECT_EQ(m_dialogs.beeps(), 1);
    EXPECT_TRUE(m_endedProcesses.isEmpty());
}

TEST_F(ShutdownTest, ConfirmedCloseEndsLeftoversAndDeletesTheirFiles)
{
    const QString dataDir = m_form->runEnvironment().dataDir;
    for (int k = 1; k <= 10; ++k)
        writeFile(dataDir + QStringLiteral("Quorvel%1.exe").arg(k));
    writeFile(dataDir + QStringLiteral("Abrt.txt"));
    // A program of this name is ended as well, but its file has to stay.
    writeFile(dataDir + QStringLiteral("Quorvel64.exe"), "kept");

    m_form->close();
    EXPECT_FALSE(m_form->isVisible());
    QStringList expected;
    // Ten rounds of three names, compared in order: Quorvel1.exe, Sevrant.exe, Quorvel64.exe, then
    // Quorvel2.exe and so on, 30 entries in all.
    for (int k = 1; k <= 10; ++k)
        expected << QStringLiteral("Quorvel%1.exe").arg(k) << QStringLiteral("Sevrant.exe")
                 << QStringLiteral("Quorvel64.exe");
    EXPECT_EQ(m_endedProcesses, expected);
    for (int k = 1; k <= 10; ++k)
        EXPECT_FALSE(QFile::exists(dataDir + QStringLiteral("Quorvel%1.exe").arg(k))) << k;
    EXPECT_FALSE(QFile::exists(dataDir + QStringLiteral("Abrt.txt")));
    EXPECT_TRUE(QFile::exists(dataDir + QStringLiteral("Quorvel64.exe")));
}

TEST_F(ShutdownTest, CloseDuringARunWaitsUntilTheRunHasUnwound)
{
    bool visibleAfterClose = false;
    bool stopSeen = false;
    m_form->setRunStarter([&](const RunOptions &, const RunLists &) {
        // Fires only once the loop below lets events run, so the close arrives in mid-run. Without
        // a stop request the loop gives up after 200 turns of 10 ms, about two seconds.
        QTimer::singleShot(0, m_form.get(), &QWidget::close);
        // The run's loop: it lets events run until it is asked to stop.
        for (int turn = 0; turn < 200 && !m_form->stopRequested(); ++turn)
            waitMilliseconds(10);
        stopSeen = m_form->stopRequested();
        visibleAfterClose = m_form->isVisible();
    });
    click(ui().CmdDo);
    EXPECT_TRUE(stopSeen);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_form->isVisible(); }, 2000));
    // Asked once; the leftovers were ended when the close was confirmed.
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { QStringLiteral("关闭程序") });
    EXPECT_EQ(m_endedProcesses.size(), 30);
}

} // namespace
