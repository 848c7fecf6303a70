#include "outputnames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(OutputNames, PatternsOfTheCountAndTheAudioName)
{
    EXPECT_EQ(countedOutputName(0, 0, u"mp4"_s), u"000000.mp4"_s);
    EXPECT_EQ(countedOutputName(1, 0, u"avi"_s), u"000001.avi"_s);
    EXPECT_EQ(countedOutputName(41, 2, u"flv"_s), u"000043.flv"_s);
    EXPECT_EQ(countedOutputName(999999, 1, u"mp4"_s), u"1000000.mp4"_s);
    EXPECT_EQ(audioOutputName(u"song"_s, 0, u"mp4"_s), u"song.mp4"_s);
    EXPECT_EQ(audioOutputName(u"song"_s, 1, u"mp4"_s), u"song_1.mp4"_s);
    EXPECT_EQ(audioOutputName(u"配 音 \"甲\""_s, 12, u"flv"_s), u"配 音 \"甲\"_12.flv"_s);
    EXPECT_EQ(mergeClipPath(u"/mnt/"_s, u"mp4"_s), u"/mnt/MvrTmp/Tmp.mp4"_s);
    EXPECT_EQ(tailClipPath(u"/mnt/"_s, u"avi"_s), u"/mnt/MvrTmp/Tmp2.avi"_s);
}

class Reservation : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString folder() const { return m_dir.path() + u'/'; }

    void writeVideo(const QString &name, const QByteArray &content)
    {
        QFile f(folder() + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    QString reserved(int videosMade, const QString &audioBaseName = {})
    {
        const Result<QString> r = reserveOutputPath(folder(), u"mp4"_s, videosMade, audioBaseName);
        EXPECT_TRUE(r.ok()) << r.error().message.toStdString();
        return r.ok() ? r.value().mid(folder().size()) : QString();
    }

    QTemporaryDir m_dir;
};

TEST_F(Reservation, CountedNamesPassOverTakenOnesAndKeepTheUsersVideo)
{
    writeVideo(u"000000.mp4"_s, "earlier run");
    writeVideo(u"000002.mp4"_s, "another");
    EXPECT_EQ(reserved(0), u"000001.mp4"_s);
    EXPECT_EQ(reserved(0), u"000003.mp4"_s);
    EXPECT_EQ(reserved(1), u"000004.mp4"_s);
    EXPECT_EQ(reserved(9), u"000009.mp4"_s);

    QFile kept(folder() + u"000000.mp4"_s);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "earlier run");
    EXPECT_EQ(QFileInfo(folder() + u"000003.mp4"_s).size(), 0);
}

TEST_F(Reservation, AudioNamesCountOnWithUnderscores)
{
    writeVideo(u"song.mp4"_s, "first");
    EXPECT_EQ(reserved(0, u"song"_s), u"song_1.mp4"_s);
    EXPECT_EQ(reserved(0, u"song"_s), u"song_2.mp4"_s);
    EXPECT_EQ(reserved(0, u"歌 \"乙\""_s), u"歌 \"乙\".mp4"_s);
    // Without an audio file (the mute mode) the count names the video.
    EXPECT_EQ(reserved(5, QString()), u"000005.mp4"_s);
}

TEST_F(Reservation, FolderThatCannotTakeAFileIsAnError)
{
    const Result<QString> r = reserveOutputPath(folder() + u"gone/"_s, u"mp4"_s, 0, {});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrorKind::IoFailed);
    EXPECT_FALSE(QFileInfo::exists(folder() + u"gone"_s));
}

TEST_F(Reservation, ReleaseRemovesTheReservedFile)
{
    const QString name = reserved(0);
    ASSERT_TRUE(QFileInfo::exists(folder() + name));
    releaseOutputReservation(folder() + name);
    EXPECT_FALSE(QFileInfo::exists(folder() + name));
    EXPECT_EQ(reserved(0), name);
}

// Several programs reserving in one folder at once: every name goes to exactly one of them.
TEST_F(Reservation, ProgramsRacingForNamesNeverShareOne)
{
    constexpr int PROGRAMS = 6;
    constexpr int EACH = 25;
    QList<QProcess *> programs;
    for (int i = 0; i < PROGRAMS; ++i) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"RESERVE_FOLDER"_s, folder());
        env.insert(u"RESERVE_COUNT"_s, QString::number(EACH));
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 { u"--gtest_also_run_disabled_tests"_s,
                   u"--gtest_filter=Reservation.DISABLED_ReserveNamesForTheRace"_s });
        programs.append(p);
    }
    QStringList names;
    for (QProcess *p : std::as_const(programs)) {
        EXPECT_TRUE(p->waitForFinished(30000));
        EXPECT_EQ(p->exitCode(), 0);
        for (const QByteArray &line : p->readAllStandardOutput().split('\n')) {
            if (line.startsWith("reserved "))
                names.append(QString::fromUtf8(line.mid(9)));
        }
        delete p;
    }
    EXPECT_EQ(names.size(), PROGRAMS * EACH);
    EXPECT_EQ(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), PROGRAMS * EACH);
}

// One racer of the test above, run in a program of its own.
TEST_F(Reservation, DISABLED_ReserveNamesForTheRace)
{
    const QString target = qEnvironmentVariable("RESERVE_FOLDER");
    const int count = qEnvironmentVariableIntValue("RESERVE_COUNT");
    ASSERT_FALSE(target.isEmpty());
    for (int i = 0; i < count; ++i) {
        const Result<QString> r = reserveOutputPath(target, u"mp4"_s, 0, {});
        ASSERT_TRUE(r.ok());
        std::printf("reserved %s\n", qPrintable(r.value()));
    }
}

} // namespace
