#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/settingsstore.h"
#include "media/mediaprobes.h"
#include "mainwindow/fmovarinrun.h"
#include "support/testmedia.h"
#include "../pipeline/processwatch.h"
#include "mainwindowfixture.h"

using namespace Qt::StringLiterals;

namespace {

// One frame at 25 frames per second, and a little for the container's rounding.
constexpr double FRAME = 0.04 + 1e-3;

// The real window with the real encoder: an install folder with the encoder and the black
// canvas, folders of pictures, required pictures and audio with awkward names, stored as the
// source folders so that start-up lists them.
class RunWindowFixture : public MainWindowFixture
{
public:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(QFile::link(testmedia::encoderPath(), m_install + m_encoderName));
        ASSERT_TRUE(QFile::copy(testmedia::distDir() + u"BlackCanvas.dll"_s,
                                m_install + u"BlackCanvas.dll"_s));
        const QString pictures = makeFolder(u"图片 pictures"_s);
        const QString required = makeFolder(u"must"_s);
        m_audio = makeFolder(u"配音 audio"_s);
        picture(pictures + u"a b.jpg"_s, Qt::red);
        picture(pictures + u"引号\"q\".jpg"_s, Qt::green);
        picture(pictures + u"it's.jpg"_s, Qt::blue);
        picture(required + u"必选 1.jpg"_s, Qt::white);
        picture(required + u"must 2.jpg"_s, Qt::yellow);
        ASSERT_TRUE(testmedia::makeAudio(m_audio + u"配音 one.mp3"_s, 1.0));
        ASSERT_TRUE(testmedia::makeAudio(m_audio + u"say \"hi\" it's two.mp3"_s, 2.0, 660));
        storeSourceFolder(1, pictures);
        storeSourceFolder(2, required);
        storeSourceFolder(3, m_audio);
        installVideoRun(*m_form);
        ASSERT_TRUE(load());
        ASSERT_EQ(ui().ListM->count(), 3);
        ui().CmbSize->setCurrentText(u"160x90"_s);
        ui().TMax->setText(u"3"_s);
    }

    static void picture(const QString &path, const QColor &color)
    {
        QImage image(96, 64, QImage::Format_RGB32);
        image.fill(color);
        ASSERT_TRUE(image.save(path, "JPEG"));
    }

    QString outputDir() const { return ui().LOutDir->text(); }
    QStringList outputs() const
    {
        return QDir(outputDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    FMovarinControls &ui() const { return m_form->controls(); }

    // Presses Do and comes back when the run has ended; openOutputFolder answers the closing
    // question (the only one asked).
    void runVideos(Answer openOutputFolder = Answer::No)
    {
        m_dialogs.queueAnswer(openOutputFolder);
        click(ui().CmdDo);
    }

    // count videos named by the count, readable at 160 x 90, each as long as one of lengths.
    void expectVideos(int count, const QList<double> &lengths, bool withAudio) const
    {
        const QStringList names = outputs();
        ASSERT_EQ(names.size(), count);
        for (int k = 0; k < count; ++k) {
            SCOPED_TRACE(names.at(k).toStdString());
            EXPECT_EQ(names.at(k), u"%1.mp4"_s.arg(k, 6, 10, QLatin1Char('0')));
            const testmedia::Probe probe = testmedia::probe(outputDir() + names.at(k));
            ASSERT_TRUE(probe.ok);
            EXPECT_EQ(probe.width, 160);
            EXPECT_EQ(probe.height, 90);
            EXPECT_NEAR(probe.frameRate, 25.0, 1e-6);
            EXPECT_EQ(probe.videoStreams, 1);
            EXPECT_EQ(probe.audioStreams, withAudio ? 1 : 0);
            EXPECT_TRUE(std::any_of(lengths.begin(), lengths.end(), [&](double length) {
                return std::abs(probe.duration - length) <= FRAME;
            })) << probe.duration;
            // The program's own probe reads the same video.
            const std::optional<VideoFacts> facts = readVideoFacts(outputDir() + names.at(k));
            ASSERT_TRUE(facts.has_value());
            EXPECT_EQ(facts->width, 160);
            EXPECT_EQ(facts->height, 90);
            EXPECT_EQ(facts->frameRate, 25);
            if (withAudio) {
                EXPECT_NEAR(GetAudioDuration(outputDir() + names.at(k)), probe.duration, FRAME);
            }
        }
    }

    QList<double> audioLengths() const
    {
        return { testmedia::probe(m_audio + u"配音 one.mp3"_s).duration,
                 testmedia::probe(m_audio + u"say \"hi\" it's two.mp3"_s).duration };
    }

    // The window is idle again: unlocked, Stop hidden, the marks of the run cleared.
    void expectIdle() const
    {
        EXPECT_TRUE(ui().CmdDo->isEnabled());
        EXPECT_TRUE(ui().Frame1->isEnabled());
        EXPECT_TRUE(ui().Frame2->isEnabled());
        EXPECT_FALSE(ui().CmdStop->isVisible());
        EXPECT_FALSE(ui().Timer2->isActive());
        for (QListWidget *list : { ui().ListM, ui().ListN, ui().ListA })
            EXPECT_TRUE(list->selectedItems().isEmpty()) << list->objectName().toStdString();
    }

    // Calls action once, as soon as the status line shows text while a run goes on.
    void onStatus(const QString &text, std::function<void()> action)
    {
        m_watch.setInterval(5);
        QObject::connect(&m_watch, &QTimer::timeout, [this, text, action] {
            if (ui().LSt->text().contains(text)) {
                m_watch.stop();
                action();
            }
        });
        m_watch.start();
    }

    // The encoder as start-up finds it in the install folder.
    QString m_encoderName = u"Quorvel.exe"_s;
    QString m_audio;
    QTimer m_watch;
};

// A close ends the run's encoder by its file name; this one is not used by other tests.
class CloseWindowFixture : public RunWindowFixture
{
public:
    CloseWindowFixture() { m_encoderName = u"Quorvel32.exe"_s; }
};

TEST_F(RunWindowFixture, OrdinaryRunOfThreeVideos)
{
    ui().TNum1->setText(u"3"_s);
    step(ui().UpDown2, 2);
    ASSERT_EQ(ui().LPos->text(), u"2"_s);
    ui().ChComp->setChecked(true);
    bool lockedDuringRun = false;
    onStatus(u"状态：视频帧准备中"_s, [&] {
        lockedDuringRun
            = !ui().CmdDo->isEnabled() && !ui().Frame1->isEnabled() && ui().CmdStop->isVisible();
    });
    runVideos(Answer::Yes);
    EXPECT_TRUE(lockedDuringRun);
    expectVideos(3, audioLengths(), true);
    expectIdle();
    EXPECT_FALSE(ui().ChComp->isChecked());
    EXPECT_EQ(ui().LSt->text(), u"状态：图片转配音视频制作中...已制作：3/3"_s);
    EXPECT_NE(ui().LTime->text(), u"已耗时：00:00:00"_s);
    EXPECT_TRUE(ui().LTime->text().startsWith(u"已耗时：00:00:"_s));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { u"处理完毕！\r\n要打开输出目录吗？"_s });
    QString opened = outputDir();
    opened.chop(1);
    EXPECT_EQ(m_starts.calls(), QStringList { u"open "_s + opened });
}

// Dubbing files that turned into something else after the lists were filled: every attempt
// fails, the status line says why, and the closing question how many failed.
TEST_F(RunWindowFixture, FailedVideosAreTold)
{
    const QStringList audio = QDir(m_audio).entryList(QDir::Files);
    ASSERT_EQ(audio.size(), 2);
    for (const QString &name : audio) {
        QFile file(m_audio + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("no sound here\n");
    }
    ui().TMax->setText(u"2"_s);
    runVideos();
    EXPECT_TRUE(outputs().isEmpty());
    const QString status = ui().LSt->text();
    EXPECT_TRUE(status == u"状态：配音时长无法读取，已跳过："_s + audio.at(0) + u"；已制作：0/2"_s
                || status
                    == u"状态：配音时长无法读取，已跳过："_s + audio.at(1) + u"；已制作：0/2"_s)
        << status.toStdString();
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList { u"处理完毕！另有2个视频制作失败，已跳过。\r\n要打开输出目录吗？"_s });
    expectIdle();
}

// The run keeps the options its start checks passed, whatever code writes into the locked
// controls meanwhile.
TEST_F(RunWindowFixture, RunKeepsTheOptionsItStartedWith)
{
    ui().ChMute->setChecked(true);
    ui().TTime->setText(u"1"_s);
    ui().TMax->setText(u"2"_s);
    onStatus(u"状态：视频帧准备中"_s, [&] {
        ui().TMax->setText(u"1"_s);
        ui().TTime->setText(u"3"_s);
    });
    runVideos();
    expectVideos(2, { 1.0 }, false);
}

TEST_F(RunWindowFixture, MuteRunWithFade)
{
    ui().ChMute->setChecked(true);
    ui().TNum1->setText(u"2"_s);
    ui().TTime->setText(u"2"_s);
    ui().TMax->setText(u"1"_s);
    choose(ui().CmbEff, 1);
    runVideos();
    expectVideos(1, { 2.0 }, false);
    expectIdle();
}

TEST_F(RunWindowFixture, OneVideoPerPictureWithZoomIn)
{
    ui().ChMute->setChecked(true);
    ui().ChOne->setChecked(true);
    ui().TTime->setText(u"1"_s);
    ui().TMax->setText(u"1000"_s);
    choose(ui().CmbEff, 3);
    runVideos();
    expectVideos(3, { 1.0 }, false);
    EXPECT_EQ(ui().LSt->text(), u"状态：图片转配音视频制作中...已制作：3/1000"_s);
}

TEST_F(RunWindowFixture, OrdinaryRunsWithZoomAndBlur)
{
    ui().TMax->setText(u"1"_s);
    ui().ChZoom->setChecked(false);
    for (const int effect : { 2, 4 }) {
        SCOPED_TRACE(effect);
        for (const QString &name : outputs())
            QFile::remove(outputDir() + name);
        choose(ui().CmbEff, effect);
        runVideos();
        expectVideos(1, audioLengths(), true);
    }
}

TEST_F(RunWindowFixture, StopConfirmedDuringTheSecondOfFive)
{
    ui().TMax->setText(u"5"_s);
    onStatus(u"；已制作：1/5"_s, [this] {
        m_dialogs.queueAnswer(Answer::Ok);
        m_dialogs.queueAnswer(Answer::No);
        click(ui().CmdStop);
    });
    click(ui().CmdDo);
    expectVideos(2, audioLengths(), true);
    expectIdle();
    EXPECT_EQ(m_dialogs.messageTexts(),
              (QStringList { u"终止视频制作？"_s, u"处理完毕！\r\n要打开输出目录吗？"_s }));
    EXPECT_EQ(ui().LSt->text(), u"状态：图片转配音视频制作中...已制作：2/5"_s);

    // The next run makes its full count again.
    m_watch.disconnect();
    ui().TMax->setText(u"2"_s);
    runVideos();
    expectVideos(4, audioLengths(), true);
    EXPECT_EQ(ui().LSt->text(), u"状态：图片转配音视频制作中...已制作：2/2"_s);
}

TEST_F(RunWindowFixture, StopCancelledChangesNothing)
{
    bool stopVisibleAfterCancel = false;
    onStatus(u"；已制作：1/3"_s, [&] {
        m_dialogs.queueAnswer(Answer::Cancel);
        m_dialogs.queueAnswer(Answer::No);
        click(ui().CmdStop);
        stopVisibleAfterCancel = ui().CmdStop->isVisible();
    });
    click(ui().CmdDo);
    EXPECT_TRUE(stopVisibleAfterCancel);
    expectVideos(3, audioLengths(), true);
}

TEST_F(RunWindowFixture, LimitRunOffMakesOneVideo)
{
    ui().TMax->setText(u"1000"_s);
    ui().ChMax->setChecked(false);
    runVideos();
    expectVideos(1, audioLengths(), true);
    EXPECT_EQ(ui().LSt->text(), u"状态：图片转配音视频制作中...已制作：1"_s);
}

// Three worker programs share a run of three videos; the window counts the files they add.
TEST_F(RunWindowFixture, WorkerModeMakesTheRunThroughWorkerPrograms)
{
    ASSERT_TRUE(QFile::link(testmedia::encoderPath(), m_install + u"Quorvel64.exe"_s));
    ASSERT_TRUE(QFile::link(testmedia::distDir() + u"Sevrant.exe"_s, m_install + u"Sevrant.exe"_s));
    ui().ChMul->setChecked(true);
    ASSERT_TRUE(ui().ChMul->isChecked());
    ASSERT_EQ(ui().LMul->text(), u"3"_s);
    runVideos();
    expectVideos(3, audioLengths(), true);
    EXPECT_EQ(ui().LSt->text(), u"状态：图片转配音视频制作中...已制作：3/3"_s);
    expectIdle();
}

TEST_F(CloseWindowFixture, CloseDuringTheRunRemovesTheUnfinishedVideo)
{
    ASSERT_TRUE(testmedia::makeAudio(m_audio + u"配音 one.mp3"_s, 30.0));
    ui().CmbSize->setCurrentText(u"320x180"_s);
    // Both audio files are 30 s long now, so the encoder is still at work when the close comes.
    ASSERT_TRUE(testmedia::makeAudio(m_audio + u"say \"hi\" it's two.mp3"_s, 30.0));
    // The encoder's hidden file, the only file of the output folder until a video is finished.
    QString output;
    m_watch.setInterval(5);
    QObject::connect(&m_watch, &QTimer::timeout, [&] {
        const QStringList names = outputs();
        if (!names.isEmpty()) {
            output = outputDir() + names.first();
            m_watch.stop();
            m_dialogs.queueAnswer(Answer::Ok);
            m_form->close();
        }
    });
    m_watch.start();
    click(ui().CmdDo);
    EXPECT_EQ(m_form->runEnvironment().encoderExe, m_encoderName);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_form->isVisible(); }, 10000));
    EXPECT_TRUE(output.contains(u"/.movarin-"_s)) << output.toStdString();
    EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
    EXPECT_FALSE(output.isEmpty() || anyProcessMentions(output));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { u"关闭程序"_s });
}

// A close that comes between two videos ends the run at once: it neither asks the closing
// question nor starts the shut-down that the run was to end with. The pictures cannot be read,
// so the first video fails at once and the close lands in the run's pump after it.
TEST_F(CloseWindowFixture, CloseBetweenVideosNeitherAsksNorShutsDown)
{
    for (int row = 0; row < ui().ListM->count(); ++row)
        writeFile(m_rootPath + u"图片 pictures/"_s + ui().ListM->item(row)->text(), "no picture");
    ui().ChMute->setChecked(true);
    ui().ChShut->setChecked(true);
    onStatus(u"状态：图片无法读取，已跳过："_s, [&] {
        m_dialogs.queueAnswer(Answer::Ok);
        m_form->close();
    });
    // Looks at every turn of the event loop.
    m_watch.setInterval(0);
    click(ui().CmdDo);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !m_form->isVisible(); }, 10000));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { u"关闭程序"_s });
    EXPECT_TRUE(m_starts.calls().isEmpty()) << m_starts.calls().join(u' ').toStdString();
    EXPECT_TRUE(outputs().isEmpty());
}

} // namespace
