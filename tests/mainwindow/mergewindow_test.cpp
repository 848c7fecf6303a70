/*
 * Runs a whole merge in the real window with a real encoder and stops it part-way. The fixture
 * prepares the encoder, pictures, source folders and main videos, and the test then starts the
 * run, presses Stop from a timer and probes the files that were written. The click that starts the
 * run returns when the run is over, so anything that must happen during it has to come from the
 * event loop.
 */
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "platform/settingsstore.h"
#include "mainwindow/fmovarinrun.h"
#include "support/testmedia.h"
#include "mainwindowfixture.h"

using namespace Qt::StringLiterals;

namespace {

struct MainVideo
{
    QString name;
    int width, height, fps;
};

// The sizes must stay different from each other: the test finds out which main video a result was
// made from by its size alone.
const MainVideo MAIN_VIDEOS[] = {
    { u"主 video.flv"_s, 192, 108, 24 },
    { u"it's.avi"_s, 160, 120, 25 },
};

// The real window in the merge mode with the real encoder: pictures only (merge switches mute
// on), two main videos of other sizes and rates added through the open-file dialog.
class MergeWindowFixture : public MainWindowFixture
{
public:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(QFile::link(testmedia::encoderPath(), m_install + u"Quorvel64.exe"_s));
        for (const QString &resource : { u"BlackCanvas.dll"_s, u"Audo.dll"_s })
            ASSERT_TRUE(QFile::copy(testmedia::distDir() + resource, m_install + resource));
        const QString pictures = makeFolder(u"图片 pictures"_s);
        for (const auto &[name, color] :
             { std::pair { u"red.jpg"_s, Qt::red }, { u"b l.jpg"_s, Qt::blue } }) {
            QImage image(96, 64, QImage::Format_RGB32);
            image.fill(color);
            ASSERT_TRUE(image.save(pictures + name, "JPEG"));
        }
        // Stored before load(), which reads the three source folders from the settings.
        storeSourceFolder(1, pictures);
        storeSourceFolder(2, makeFolder(u"must"_s));
        storeSourceFolder(3, makeFolder(u"audio"_s));
        installVideoRun(*m_form);
        ASSERT_TRUE(load());

        QStringList mainVideos;
        for (const MainVideo &main : MAIN_VIDEOS) {
            mainVideos.append(m_rootPath + main.name);
            // One second long; together with the one-second setting below this gives the two
            // seconds expected of each joined video.
            ASSERT_TRUE(
                testmedia::makeVideo(mainVideos.last(), 1, main.width, main.height, main.fps));
        }
        // Ticking the merge box opens the file dialog at once, so its answer has to be waiting.
        m_dialogs.queueFiles(mainVideos);
        click(ui().ChAddToVideos);
        ASSERT_TRUE(ui().ChAddToVideos->isChecked());
        ASSERT_EQ(ui().List1->count(), 2);
        ui().TTime->setText(u"1"_s);
        ui().TMax->setText(u"5"_s);
    }

    QString outputDir() const { return m_form->controls().LOutDir->text(); }
    FMovarinControls &ui() const { return m_form->controls(); }
};

} // namespace

// Stop confirmed while the second video is joined: that join finishes and counts, the run ends
// with two joined videos, each at its own main video's size and rate.
TEST_F(MergeWindowFixture, StopDuringTheSecondJoin)
{
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // "1/5" means one video is finished out of the limit of five, so the second is in hand.
        if (!ui().LSt->text().contains(u"Mb；已制作：1/5"_s))
            return;
        // Stopped before the click, so that a later tick cannot press Stop a second time.
        watch.stop();
        // Answers are used in the order of the questions: Ok confirms the stop, No declines to
        // open the output folder.
        m_dialogs.queueAnswer(Answer::Ok);
        m_dialogs.queueAnswer(Answer::No);
        click(ui().CmdStop);
    });
    watch.start();
    click(ui().CmdDo);

    const QStringList names = QDir(outputDir()).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names, QStringList({ u"000000.mp4"_s, u"000001.mp4"_s }));
    QString lastSize;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const testmedia::Probe probe = testmedia::probe(outputDir() + name);
        // The run picks the main video itself, so the test looks up the match rather than
        // expecting a fixed order.
        const auto main
            = std::find_if(std::begin(MAIN_VIDEOS), std::end(MAIN_VIDEOS), [&](const MainVideo &m) {
                  return m.width == probe.width && m.height == probe.height;
              });
        ASSERT_NE(main, std::end(MAIN_VIDEOS)) << probe.width << "x" << probe.height;
        EXPECT_NEAR(probe.frameRate, main->fps, 0.01);
        EXPECT_EQ(probe.audioStreams, 1);
        EXPECT_NEAR(probe.duration, 2, 0.2);
        lastSize = u"%1x%2"_s.arg(probe.width).arg(probe.height);
    }
    EXPECT_EQ(ui().CmbSize->currentText(), lastSize);
    // After the loop lastSize belongs to 000001.mp4, the last name in sorted order. List1 was
    // filled in the order of MAIN_VIDEOS, so its current row can index that table.
    const int drawn = ui().List1->currentRow();
    ASSERT_GE(drawn, 0);
    EXPECT_EQ(u"%1x%2"_s.arg(MAIN_VIDEOS[drawn].width).arg(MAIN_VIDEOS[drawn].height), lastSize);
    EXPECT_EQ(ui().LSt->text(), u"状态：视频片头/片尾添加图片制作中...已制作：2/5"_s);
    EXPECT_TRUE(ui().CmdDo->isEnabled());
    EXPECT_FALSE(ui().CmdStop->isVisible());
    // Just the last two messages are compared, which leaves room for earlier ones.
    EXPECT_EQ(m_dialogs.messageTexts().mid(m_dialogs.messageTexts().size() - 2),
              (QStringList { u"终止视频制作？"_s, u"处理完毕！\r\n要打开输出目录吗？"_s }));
}
