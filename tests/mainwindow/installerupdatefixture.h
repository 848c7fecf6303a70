#pragma once

#include <functional>

#include <QPushButton>

#include "platform/pump.h"
#include "support/testfiles.h"
#include "support/updatetestsite.h"
#include "installerruns.h"
#include "mainwindowfixture.h"

// The Update button of a window whose unpacker is not registered, against a signed test site
// that publishes the stand-in installer (it notes each run in the install folder's
// "installer-runs.txt") and an update archive. The clock of the registration wait moves on by
// 7 s at each look, so that its minute passes at once; onEachLook runs first.
class InstallerUpdateFixture : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(m_site.isValid());
        ASSERT_TRUE(m_site.writeConfig(m_install));
        m_site.serve(QStringLiteral("Movarin.txt"), "031\r\n");
        m_site.publish(QStringLiteral("Movarin.rar"), QByteArray("an update archive"));
        m_site.publish(QStringLiteral("wrar411sc.rar"), fileBytes(QStringLiteral(FAKE_INSTALLER)));
        setTimeOfDayClock([this] {
            if (onEachLook)
                onEachLook();
            return m_now += 7;
        });
    }
    void TearDown() override
    {
        setTimeOfDayClock({});
        qunsetenv("MOVARIN_TEST_INSTALLER_REGISTERS");
        MainWindowFixture::TearDown();
    }

    void clickUpdate()
    {
        ASSERT_TRUE(load());
        ASSERT_TRUE(ui().CmdUpdate->isVisible());
        QTest::mouseClick(ui().CmdUpdate, Qt::LeftButton);
    }

    static bool startsWith(const QStringList &texts, const QStringList &beginnings)
    {
        if (texts.size() != beginnings.size())
            return false;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            if (!texts.at(i).startsWith(beginnings.at(i)))
                return false;
        }
        return true;
    }

    UpdateTestSite m_site;
    std::function<void()> onEachLook;

    // The beginnings of the command's boxes: its instructions, the Retry question, and the
    // notice of a finished download.
    const QString INSTRUCTIONS = QStringLiteral("资源文件缺失，请先安装默认经典的WinRAR");
    const QString RETRY = QStringLiteral("资源文件缺失，请先安装WinRAR解压缩应用程序！");
    const QString SUCCESS = QStringLiteral("更新升级文件包下载完毕！");

private:
    double m_now = 1000;
};
