#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/dialogs.h"
#include "pipeline/run/stopandclock.h"
#include "support/scripteddialogs.h"
#include "testrunhost.h"

using namespace Qt::StringLiterals;

namespace {

TEST(ElapsedClock, TextsAfterTicks)
{
    struct Case
    {
        qint64 seconds;
        QString text;
    };
    const Case cases[] = {
        { 0, u"已耗时：00:00:00"_s },
        { 59, u"已耗时：00:00:59"_s },
        { 60, u"已耗时：00:01:00"_s },
        { 3600, u"已耗时：01:00:00"_s },
        { 86399, u"已耗时：23:59:59"_s },
        { 86400 + 3600 + 60 + 1, u"已耗时：1天01:01:01"_s },
        { 12 * 86400, u"已耗时：12天00:00:00"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(elapsedTimeText(c.seconds), c.text);
    }
}

TEST(ElapsedClock, CountGoesOnFromTheTag)
{
    EXPECT_EQ(nextElapsedSeconds(u"0"_s), 1);
    EXPECT_EQ(nextElapsedSeconds(u"59"_s), 60);
    EXPECT_EQ(nextElapsedSeconds(u"30 s"_s), 31);
    EXPECT_EQ(nextElapsedSeconds(QString()), 1);
}

struct StopFixture : testing::Test
{
    StopFixture()
    {
        host.environment.dataDir = dir.path() + u'/';
        host.stopVisible = true;
    }
    QString stopFile() const { return dir.filePath(u"Abrt.txt"_s); }

    QTemporaryDir dir;
    TestRunHost host;
    ScopedScriptedDialogs dialogs;
};

TEST_F(StopFixture, CancelChangesNothing)
{
    dialogs.queueAnswer(Answer::Cancel);
    host.options.useWorkers = true;
    EXPECT_FALSE(confirmStop(host));
    EXPECT_FALSE(host.stop);
    EXPECT_TRUE(host.stopVisible);
    EXPECT_FALSE(QFile::exists(stopFile()));
    ASSERT_EQ(dialogs.shown().size(), 1);
    const MessageRequest &request = dialogs.shown().at(0).request;
    EXPECT_EQ(request.text, u"终止视频制作？"_s);
    EXPECT_EQ(request.icon, MessageIcon::Exclamation);
    EXPECT_EQ(request.buttons, MessageButtons::OkCancel);
}

TEST_F(StopFixture, OkStopsAndTellsWorkersOnlyInTheWorkerMode)
{
    for (const bool workers : { false, true }) {
        SCOPED_TRACE(workers);
        host.stop = false;
        host.stopVisible = true;
        host.options.useWorkers = workers;
        dialogs.queueAnswer(Answer::Ok);
        EXPECT_TRUE(confirmStop(host));
        EXPECT_TRUE(host.stop);
        EXPECT_FALSE(host.stopVisible);
        EXPECT_EQ(QFile::exists(stopFile()), workers);
    }
    EXPECT_EQ(QFile(stopFile()).size(), 0);
}

} // namespace
