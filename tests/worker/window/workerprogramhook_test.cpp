#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "mainwindow/workerprogramhook.h"
#include "../../mainwindow/mainwindowfixture.h"

using namespace Qt::StringLiterals;

namespace {

class WorkerProgramHookTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        installWorkerProgramCheck(*m_form);
        ASSERT_TRUE(load());
        m_dialogs.clear();
        m_desktop = m_form->desktopDir() + u'/';
    }

    QString m_desktop;
};

} // namespace

TEST_F(WorkerProgramHookTest, ProgramInPlaceLeavesTheBoxAsTheUserSetIt)
{
    writeFile(m_install + u"Sevrant.exe"_s, "worker");

    click(ui().ChMul);
    EXPECT_TRUE(ui().ChMul->isChecked());
    EXPECT_TRUE(ui().UpDown3->isEnabled());
    EXPECT_EQ(ui().LMul->text(), u"3"_s);
    click(ui().ChMul);
    EXPECT_FALSE(ui().ChMul->isChecked());
    EXPECT_FALSE(ui().UpDown3->isEnabled());

    EXPECT_TRUE(m_dialogs.shown().isEmpty());
    EXPECT_TRUE(m_starts.calls().isEmpty());
}

TEST_F(WorkerProgramHookTest, SpareCopyClearsTheBoxWithOneMessage)
{
    writeFile(m_install + u"Sevrant.dll"_s, "spare");

    click(ui().ChMul);

    EXPECT_FALSE(ui().ChMul->isChecked());
    EXPECT_FALSE(ui().UpDown3->isEnabled());
    EXPECT_TRUE(QFile::exists(m_desktop + u"Sevrant.exe"_s));
    EXPECT_EQ(m_dialogs.messageTexts().size(), 1);
    EXPECT_EQ(m_starts.calls().size(), 2);
}

TEST_F(WorkerProgramHookTest, FailedDownloadRunsOnceForTheClick)
{
    click(ui().ChMul);

    EXPECT_FALSE(ui().ChMul->isChecked());
    EXPECT_FALSE(ui().UpDown3->isEnabled());
    // The signature comes first; without it the program itself is not fetched.
    EXPECT_EQ(m_server.requestCount(u"/Sevrant.rar.sig"_s), 1);
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList {
                  u"资源文件丢失，多线程功能禁用！须立即下载资源文件，请连接网络和保持网络畅通！"_s,
                  u"资源文件下载失败！请稍后重试！"_s }));
    EXPECT_FALSE(QFile::exists(m_desktop + u"Sevrant.exe"_s));
}
