/*
 * Checks what happens between pressing the start button and the run itself: which settings are
 * refused, and which options and lists are handed over. A recording starter takes the place of the
 * real run, so nothing is encoded and the tests read the recorded arguments. Source folders go
 * into the settings before load(), which fills the lists from them; controls are changed after it,
 * and the start button comes last.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/settingsstore.h"
#include "mainwindowfixture.h"

namespace {

// Installs the recorder but does not load the window, so each test can store its folders first and
// then call load() itself.
class RunChecksTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        m_form->setRunStarter([this](const RunOptions &options, const RunLists &lists) {
            m_started.emplace_back(options, lists);
        });
    }

    // Folders for the three lists: pictures always, the others when asked.
    void loadSources(bool required, bool audio)
    {
        // Slot 1 is the picture folder, 2 the required pictures and 3 the audio.
        storeSourceFolder(1, makeFolder(QStringLiteral("p"), { QStringLiteral("1.jpg") }));
        // A list that is not wanted gets an empty folder of its own rather than no setting, since
        // the required folder would otherwise default to the install folder.
        storeSourceFolder(
            2,
            makeFolder(QStringLiteral("n"),
                       required ? QStringList { QStringLiteral("r.png") } : QStringList {}));
        storeSourceFolder(
            3,
            makeFolder(QStringLiteral("a"),
                       audio ? QStringList { QStringLiteral("s.mp3") } : QStringList {}));
    }

    // One entry per started run; an empty vector means that the start was refused.
    std::vector<std::pair<RunOptions, RunLists>> m_started;
};

// Each case sets up its sources, merge and mute, presses the start button and expects either one
// recorded run or one refusal with no run.
TEST_F(RunChecksTest, DoRefusesWhatTheRunCannotMake)
{
    const QString allThree = QStringLiteral("3个文件列表都必须存在至少1个文件方能继续执行！\r\n请更"
                                            "改源目录，或者往指定目录如存入目标文件。");
    const QString noPictures = QStringLiteral(
        "请先加载图片文件列表方能继续执行！\r\n请更改源目录，或者往指定目录如存入目标文件。");
    const QString noEncoder
        = QStringLiteral("本机缺失资源文件，须重新下载安装包覆盖安装后方能继续使用！");
    struct Case
    {
        const char *name;
        bool pictures, required, audio;
        bool merge, mute, encoder;
        QString refusal; // "" when the run starts
    };
    // An ordinary run needs all three lists, even when muted. A merge needs the encoder and
    // pictures, and mute lifts its need for the other two lists. In each refused case one missing
    // thing, or the ordinary rule, decides the message.
    const Case cases[] = {
        { "ordinary run with all lists", true, true, true, false, false, true, {} },
        { "ordinary run without audio", true, true, false, false, false, true, allThree },
        { "mute does not relax the ordinary test",
          true,
          false,
          false,
          false,
          true,
          true,
          allThree },
        { "merge without the 64-bit encoder", true, true, true, true, false, false, noEncoder },
        { "merge without pictures", false, true, true, true, false, true, noPictures },
        { "merge without required pictures", true, false, true, true, false, true, allThree },
        { "merge with mute needs only pictures", true, false, false, true, true, true, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first because the install folder is shared by all the cases; an empty file is
        // enough to pass the test for the encoder.
        QFile::remove(m_install + QStringLiteral("Quorvel64.exe"));
        if (c.encoder)
            writeFile(m_install + QStringLiteral("Quorvel64.exe"));
        const QString empty = makeFolder(QStringLiteral("empty"));
        storeSourceFolder(
            1, c.pictures ? makeFolder(QStringLiteral("p"), { QStringLiteral("1.jpg") }) : empty);
        storeSourceFolder(
            2, c.required ? makeFolder(QStringLiteral("n"), { QStringLiteral("r.png") }) : empty);
        storeSourceFolder(
            3, c.audio ? makeFolder(QStringLiteral("a"), { QStringLiteral("s.mp3") }) : empty);
        // Built anew so that load() reads the folders just stored. The starter belongs to the
        // window and has to be set again.
        m_form = std::make_unique<FMovarin>();
        m_form->setRunStarter([this](const RunOptions &options, const RunLists &lists) {
            m_started.emplace_back(options, lists);
        });
        m_started.clear();
        ASSERT_TRUE(load());
        if (c.merge) {
            // Queues the file that the merge box asks for as soon as it is ticked.
            addMainVideo();
            click(ui().ChAddToVideos);
        }
        // The merge box sets mute; the user may clear it again.
        if (ui().ChMute->isChecked() != c.mute)
            click(ui().ChMute);
        // Start-up may have recorded outside starts already, so just those after this point are
        // compared.
        const qsizetype startsBefore = m_starts.calls().size();
        m_dialogs.clear();
        // A mouse event, unlike click(), can move the keyboard focus, which is checked at the end
        // of the case.
        QTest::mouseClick(ui().CmdDo, Qt::LeftButton);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(m_dialogs.shown().isEmpty());
            EXPECT_EQ(m_started.size(), 1u);
            continue;
        }
        EXPECT_TRUE(m_started.empty());
        ASSERT_EQ(m_dialogs.messageTexts(), QStringList { c.refusal });
        EXPECT_EQ(m_dialogs.shown().first().request.icon, MessageIcon::Critical);
        EXPECT_EQ(m_dialogs.shown().first().request.title, QStringLiteral("消息"));
        // A missing encoder also opens the download of the setup archive; the other refusals start
        // nothing outside.
        EXPECT_EQ(m_starts.calls().mid(startsBefore),
                  c.refusal == noEncoder
                      ? QStringList { QStringLiteral("open ") + m_server.url(QStringLiteral("/"))
                                      + QStringLiteral("Movarin_Setup.rar") }
                      : QStringList {});
        // Checked both ways: the focus goes to the picture folder button when pictures are
        // missing, and must not be there after any other refusal.
        EXPECT_EQ(ui().CmdInDir->hasFocus(), c.refusal == noPictures);
    }
}

// Moves many controls away from their start values, so that an option read from the wrong control
// is likely to show. A click toggles a box, so a value of false can be the result of a click too.
TEST_F(RunChecksTest, RunReadsEveryOptionFromTheControls)
{
    loadSources(true, true);
    ASSERT_TRUE(load());
    step(ui().UpDown1, 2);
    step(ui().UpDown2, 3);
    ui().CmbSize->setEditText(QStringLiteral("640x480"));
    // Sets the index without the activated signal that choose() sends as well; index 2 is expected
    // to arrive as "flv".
    ui().CmbType->setCurrentIndex(2);
    choose(ui().CmbEff, 3);
    click(ui().ChComp);
    click(ui().ChZoom);
    click(ui().ChNoDuplicate);
    click(ui().ChNameAudio);
    click(ui().ChShut);
    ui().TMax->setText(QStringLiteral("25"));
    click(ui().ChMute);
    click(ui().ChOne);
    step(ui().UpDown4, 8);
    // Replaces the effect chosen earlier, so the run must report 0 and not 3.
    choose(ui().CmbEff, 0);
    click(ui().ChMul);
    step(ui().UpDown3, 2);
    // Takes the only picture out of the visible list. The run still starts, with pictures empty
    // and pictureFiles still naming 1.jpg.
    doubleClickRow(ui().ListM, 0);
    m_dialogs.clear();
    // Written straight to the label, because the output folder is read from there.
    ui().LOutDir->setText(m_rootPath + QStringLiteral("out/"));

    click(ui().CmdDo);
    ASSERT_EQ(m_started.size(), 1u);
    const RunOptions &o = m_started.front().first;
    EXPECT_EQ(o.picDir, m_rootPath + QStringLiteral("p/"));
    EXPECT_EQ(o.mustDir, m_rootPath + QStringLiteral("n/"));
    EXPECT_EQ(o.audioDir, m_rootPath + QStringLiteral("a/"));
    EXPECT_EQ(o.outputDir, m_rootPath + QStringLiteral("out/"));
    EXPECT_EQ(o.picturesPerVideo, 5);
    EXPECT_EQ(o.requiredPosition, 3);
    EXPECT_EQ(o.outputSize, QStringLiteral("640x480"));
    EXPECT_EQ(o.outputType, QStringLiteral("flv"));
    EXPECT_EQ(o.outputTypeIndex, 2);
    EXPECT_EQ(o.effect, 0);
    EXPECT_TRUE(o.compress);
    EXPECT_FALSE(o.stretchToFrame);
    EXPECT_FALSE(o.noRepeats);
    EXPECT_TRUE(o.mute);
    EXPECT_TRUE(o.onePerPicture);
    EXPECT_TRUE(o.nameAfterAudio);
    EXPECT_FALSE(o.merge);
    EXPECT_FALSE(o.mergeAtEnd);
    EXPECT_FALSE(o.mergeAtBothEnds);
    EXPECT_FALSE(o.renewTail);
    // Handed over as the text in the box, as is the run limit below, and not as a number.
    EXPECT_EQ(o.clipSecondsText, QStringLiteral("10"));
    EXPECT_TRUE(o.limitRun);
    EXPECT_EQ(o.runLimitText, QStringLiteral("25"));
    EXPECT_TRUE(o.useWorkers);
    EXPECT_EQ(o.workerCount, 5);
    EXPECT_TRUE(o.shutDownAfter);

    const RunLists &l = m_started.front().second;
    // RunLists carries each source twice: the list as the user left it and the full set of names
    // from the folder. They differ here for the pictures alone.
    EXPECT_TRUE(l.pictures.isEmpty());
    EXPECT_EQ(l.pictureFiles, QStringList { QStringLiteral("1.jpg") });
    EXPECT_EQ(l.required, QStringList { QStringLiteral("r.png") });
    EXPECT_EQ(l.requiredFiles, QStringList { QStringLiteral("r.png") });
    EXPECT_EQ(l.audio, QStringList { QStringLiteral("s.mp3") });
    EXPECT_EQ(l.audioFiles, QStringList { QStringLiteral("s.mp3") });
    EXPECT_TRUE(l.mainVideos.isEmpty());
}

TEST_F(RunChecksTest, MergeRunReadsItsPlacementAndMainVideos)
{
    // Pictures alone are enough here, because ticking the merge box also turns mute on.
    loadSources(false, false);
    writeFile(m_install + QStringLiteral("Quorvel64.exe"));
    ASSERT_TRUE(load());
    // Two paths in one answer; they must reach mainVideos in full and in this order.
    m_dialogs.queueFiles(
        { m_rootPath + QStringLiteral("m1.mp4"), m_rootPath + QStringLiteral("m2.mkv") });
    click(ui().ChAddToVideos);
    click(ui().ChHeadEnd);
    click(ui().CmdDo);
    ASSERT_EQ(m_started.size(), 1u);
    const RunOptions &o = m_started.front().first;
    EXPECT_TRUE(o.merge);
    EXPECT_TRUE(o.mute);
    EXPECT_TRUE(o.mergeAtBothEnds);
    EXPECT_TRUE(o.renewTail);
    // The worker option was not ticked, so it stays off in this run.
    EXPECT_FALSE(o.useWorkers);
    EXPECT_EQ(m_started.front().second.mainVideos,
              QStringList({ m_rootPath + QStringLiteral("m1.mp4"),
                            m_rootPath + QStringLiteral("m2.mkv") }));
}

} // namespace
