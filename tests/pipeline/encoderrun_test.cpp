#include "pipeline/encoder/encoderrun.h"

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/processes.h"
#include "platform/shellstart.h"
#include "pipeline/encoder/encoderarguments.h"
#include "pipeline/encoder/outputnames.h"
#include "support/testmedia.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int FRAMES = 50; // two seconds at 25 frames per second
constexpr double FRAME_SECONDS = 1.0 / 25;

bool makeFileOfSize(const QString &path, qint64 bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.resize(bytes);
}

TEST(EncoderSizeText, MegabytesToThreeDecimalsHalvesToEven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        const char *name;
        QList<qint64> sizes; // -1: the file does not exist
        QString text;
    };
    const Case cases[] = {
        { "missing file", { -1 }, u"0"_s },
        { "no files", {}, u"0"_s },
        { "empty file", { 0 }, u"0"_s },
        { "quarter", { 262144 }, u"0.25"_s },
        { "whole", { 3 * 1048576 }, u"3"_s },
        { "one decimal", { 13107200 }, u"12.5"_s },
        { "half goes down to even", { 65536 }, u"0.062"_s },
        { "half goes up to even", { 196608 }, u"0.188"_s },
        { "above half", { 65537 }, u"0.063"_s },
        { "sum of files, missing ones count 0", { 65536, -1, 65536 }, u"0.125"_s },
        { "beyond 2 GiB", { 3LL * 1024 * 1048576 + 1024 }, u"3072.001"_s },
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList files;
        for (qint64 size : c.sizes) {
            files.append(dir.filePath(QString::number(++serial)));
            if (size >= 0) {
                ASSERT_TRUE(makeFileOfSize(files.last(), size));
            }
        }
        EXPECT_EQ(encoderSizeText(files), c.text);
    }
}

TEST(EncoderProgressText, WithAndWithoutTheRunLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(u"000002.mp4"_s);
    EncoderWaitTexts texts { true, 3, u"1000"_s, { out } };
    EXPECT_EQ(encoderProgressText(texts), u"状态：视频制作中...0Mb；已制作3/1000"_s);
    ASSERT_TRUE(makeFileOfSize(out, 262144));
    EXPECT_EQ(encoderProgressText(texts), u"状态：视频制作中...0.25Mb；已制作3/1000"_s);
    texts.limitRun = false;
    EXPECT_EQ(encoderProgressText(texts), u"状态：视频制作中...已制作3"_s);
}

// Real encoder runs through the install folder's encoder, in folders whose names hold blanks,
// quotes and Chinese characters.
class EncoderRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_tmpFolder = m_dir.filePath(u"根 目录 \"临时\"/MvrTmp/"_s);
        m_outputDir = m_dir.filePath(u"输出 \"视频\""_s) + u'/';
        m_audio = m_dir.filePath(u"配 音 \"甲\".mp3"_s);
        ASSERT_TRUE(QDir().mkpath(m_outputDir));
        ASSERT_TRUE(testmedia::makeAudio(m_audio, FRAMES * FRAME_SECONDS));
    }

    void makeFrames(const QString &folder)
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int i = 1; i <= FRAMES; ++i) {
            const QColor color = QColor::fromHsv(i * 7 % 360, 200, 200);
            ASSERT_TRUE(testmedia::makePicture(
                folder + u"/%1.jpg"_s.arg(i, 6, 10, QChar(u'0')), 160, 90, color));
        }
    }

    QString temporaryOutput()
    {
        const Result<QString> path = createTemporaryOutput(m_outputDir, u"mp4"_s);
        EXPECT_TRUE(path.ok()) << path.error().message.toStdString();
        return path.ok() ? path.value() : QString();
    }

    static EncoderLocation installedEncoder()
    {
        return { u"Quorvel64.exe"_s, testmedia::distDir() };
    }

    void runAndWait(const EncoderLocation &encoder, const QString &arguments, const QString &out)
    {
        StartEncoder(encoder, arguments);
        WaitForEncoder(encoder,
                       [&](const QString &text) { m_texts.append(text); },
                       { true, 0, u"1000"_s, { out } });
    }

    static void expectVideo(const QString &path, int audioStreams)
    {
        const testmedia::Probe p = testmedia::probe(path, true);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.videoStreams, 1);
        EXPECT_EQ(p.audioStreams, audioStreams);
        EXPECT_EQ(p.width, 160);
        EXPECT_EQ(p.height, 90);
        EXPECT_EQ(p.videoFrames, FRAMES);
        EXPECT_NEAR(p.duration, FRAMES * FRAME_SECONDS, FRAME_SECONDS);
    }

    QTemporaryDir m_dir;
    QString m_tmpFolder;
    QString m_outputDir;
    QString m_audio;
    QStringList m_texts;
};

TEST_F(EncoderRun, OrdinaryVideoFromFramesAndAudio)
{
    makeFrames(m_tmpFolder);
    const QString out = temporaryOutput();
    runAndWait(installedEncoder(),
               videoArguments(false, m_tmpFolder, m_audio, chooseFramePattern(m_tmpFolder), out),
               out);
    // The hidden name's type alone tells the encoder the container.
    const Result<QString> published = publishOutput(out, 0, {});
    ASSERT_TRUE(published.ok()) << published.error().message.toStdString();
    EXPECT_EQ(published.value(), m_outputDir + u"000000.mp4"_s);
    EXPECT_FALSE(QFileInfo::exists(out));
    expectVideo(published.value(), 1);
}

TEST_F(EncoderRun, MuteVideoFromFramesAlone)
{
    makeFrames(m_tmpFolder);
    const QString out = temporaryOutput();
    runAndWait(installedEncoder(),
               muteVideoArguments(false, m_tmpFolder, chooseFramePattern(m_tmpFolder), out),
               out);
    expectVideo(out, 0);
}

TEST_F(EncoderRun, WorkerVideoFromItsOwnFrameFolder)
{
    makeFrames(m_tmpFolder + u"7/"_s);
    const QString out = temporaryOutput();
    runAndWait(
        installedEncoder(), workerVideoArguments(false, m_tmpFolder + u"7/"_s, m_audio, out), out);
    expectVideo(out, 1);
    for (const QString &text : std::as_const(m_texts))
        EXPECT_TRUE(text.startsWith(u"状态：视频制作中..."_s)
                    && text.endsWith(u"Mb；已制作0/1000"_s))
            << text.toStdString();
}

TEST_F(EncoderRun, FailedStartFallsBackToTheSixtyFourBitNameInTheSameFolder)
{
    makeFrames(m_tmpFolder);
    const QString encoderDir = m_dir.filePath(u"编码 器"_s) + u'/';
    ASSERT_TRUE(QDir().mkpath(encoderDir));
    ASSERT_TRUE(QFile::link(testmedia::encoderPath(), encoderDir + u"Quorvel64.exe"_s));
    const EncoderLocation missing { u"Quorvel32.exe"_s, encoderDir };

    // A relative output lands in the working folder: the fallback starts there too.
    StartEncoder(missing, muteVideoArguments(false, m_tmpFolder, u"%06d"_s, u"相对 输出.mp4"_s));
    WaitForEncoder(missing, nullptr, {});
    expectVideo(encoderDir + u"相对 输出.mp4"_s, 0);
}

// Stand-ins for the encoder: copies of sleep under a name only this test uses.
class EncoderWait : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_encoder = { u"Mvt%1enc.exe"_s.arg(::getpid()), m_dir.path() + u'/' };
        ASSERT_TRUE(QFile::copy(u"/bin/sleep"_s, m_encoder.dir + m_encoder.exe));
        m_out = m_dir.filePath(u"000000.mp4"_s);
        ASSERT_TRUE(makeFileOfSize(m_out, 262144));
    }
    void TearDown() override
    {
        while (KillProcessByName(m_encoder.exe) == 1) { }
    }

    void wait()
    {
        WaitForEncoder(m_encoder,
                       [&](const QString &text) { m_texts.append(text); },
                       { true, 3, u"1000"_s, { m_out } });
    }

    QTemporaryDir m_dir;
    EncoderLocation m_encoder;
    QString m_out;
    QStringList m_texts;
};

TEST_F(EncoderWait, ReturnsOnlyAfterTheEncoderHasEnded)
{
    QElapsedTimer timer;
    timer.start();
    StartEncoder(m_encoder, u"3"_s);
    wait();
    EXPECT_GE(timer.elapsed(), 3000);
    EXPECT_FALSE(IsProcessRunning(m_encoder.exe));
    ASSERT_FALSE(m_texts.isEmpty());
    for (const QString &text : std::as_const(m_texts))
        EXPECT_EQ(text, u"状态：视频制作中...0.25Mb；已制作3/1000"_s);
}

TEST_F(EncoderWait, AnotherProcessOfTheSameNameLengthensTheWait)
{
    QElapsedTimer timer;
    timer.start();
    StartEncoder(m_encoder, u"3"_s);
    // Started from inside the wait's event loop, a second after the first.
    bool secondStarted = false;
    QTimer::singleShot(
        1000, [&] { secondStarted = shellOpen(m_encoder.exe, u"4"_s, m_encoder.dir).started(); });
    wait();
    EXPECT_TRUE(secondStarted);
    EXPECT_GE(timer.elapsed(), 5000);
    EXPECT_FALSE(IsProcessRunning(m_encoder.exe));
}

} // namespace
