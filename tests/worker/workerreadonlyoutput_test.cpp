#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/installfolder.h"
#include "pipeline/run/rundriver.h"
#include "support/privatemounts.h"
#include "support/qtprinters.h"
#include "support/recordingoutsidestarter.h"
#include "support/scripteddialogs.h"
#include "../pipeline/testrunhost.h"
#include "workerfixture.h"

using namespace Qt::StringLiterals;

namespace {

// Entered before the test program starts a thread.
const QString NO_PRIVATE_MOUNTS = privatemounts::enter();

// A worker run whose output folder turns read-only once, the moment the worker's encoder has
// finished its first video and before the worker publishes it. The install folder is the
// built one, but for an encoder that makes the folder read-only after its run.
class WorkerReadOnlyOutputTest : public WorkerRunFixture
{
protected:
    void SetUp() override
    {
        if (!NO_PRIVATE_MOUNTS.isEmpty())
            GTEST_SKIP() << "a folder cannot be made read-only for root here: "
                         << NO_PRIVATE_MOUNTS.toStdString();
        WorkerRunFixture::SetUp();
        const QString install = root.path() + u"/install/"_s;
        ASSERT_TRUE(QDir().mkpath(install));
        const QDir dist(testmedia::distDir());
        for (const QString &name : dist.entryList(QDir::Files)) {
            if (name != u"Quorvel64.exe"_s) {
                ASSERT_TRUE(QFile::link(dist.filePath(name), install + name));
            }
        }
        output.emplace(options.outputDir);
        ASSERT_TRUE(output->isMounted());
        const QString once = root.path() + u"/made read-only"_s;
        ASSERT_TRUE(testmedia::makeEncoderFollowedBy(
            install + u"Quorvel64.exe"_s,
            u"[ -e '%1' ] || { : > '%1'; %2; }"_s.arg(once, output->readOnlyCommand())));
        setInstallFolder(install);

        host.options = options;
        host.options.workerCount = 1;
        host.options.runLimitText = u"2"_s;
        host.environment = environment;
    }

    void TearDown() override { setInstallFolder({}); }

    void run()
    {
        dialogs.clear();
        dialogs.queueAnswer(Answer::No);
        RunDriver driver(host);
        driver.run();
    }

    QStringList hiddenOutputs() const
    {
        return QDir(options.outputDir)
            .entryList({ u".movarin-*"_s }, QDir::Files | QDir::Hidden | QDir::System);
    }

    TestRunHost host;
    ScopedScriptedDialogs dialogs;
    ScopedRecordingOutsideStarter starter;
    std::optional<privatemounts::OwnMount> output;
};

} // namespace

// The worker cannot remove its finished video either: it notes it, the window says why the run
// made nothing and what stays hidden, and its next run takes it back at its start.
TEST_F(WorkerReadOnlyOutputTest, HeldBackVideoIsNamedAndTakenBackByTheNextRun)
{
    run();
    EXPECT_EQ(host.made, 0);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList { u"处理完毕！输出目录无法写入，其中留有1个无法删除的临时文件（以“."
                            u"movarin-”开头的隐藏文件）。\r\n要打开输出目录吗？"_s });
    EXPECT_EQ(hiddenOutputs().size(), 1);
    EXPECT_FALSE(QFile::exists(environment.dataDir + u"Sevrant1.txt"_s));

    ASSERT_TRUE(output->setReadOnly(false));
    run();
    EXPECT_EQ(host.made, 2);
    EXPECT_EQ(outputs(), (QStringList { u"000000.mp4"_s, u"000001.mp4"_s }));
    expectCompleteVideos();
    EXPECT_EQ(dialogs.messageTexts(), QStringList { u"处理完毕！\r\n要打开输出目录吗？"_s });
    EXPECT_EQ(processesOfThisRun(), 0);
}
