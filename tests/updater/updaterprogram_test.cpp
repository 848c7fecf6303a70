#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString UPDATER = QStringLiteral(MOVARIN_DIST_DIR "/Tobrel.exe");

TEST(UpdaterProgram, WithoutADisplayItSaysSoAndEnds)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"MOVARIN_CMDLINE"_s, u"/nowhere/Movarin.rar\t1\tMovarin\tT"_s);
    QProcess updater;
    updater.setProcessEnvironment(environment);
    updater.start(UPDATER, {});
    ASSERT_TRUE(updater.waitForFinished(30000));
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 3);
    EXPECT_TRUE(updater.readAllStandardError().contains("DISPLAY is not set"));
}

} // namespace
