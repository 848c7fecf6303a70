/*
 * Drives the main window's controls as a user would and compares what the handlers leave behind.
 * The bulk is a table: each row names its actions and the control properties expected afterwards,
 * and gets a newly built and loaded window, so rows share no state and may be reordered. The
 * remaining tests cover what a property table can't hold: the order of the dialogs, what is really
 * visible, the window's position and the calls of a callback. Those load one window and go on
 * using it, so there each step builds on the ones before.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

#include "support/scripteddialogs.h"
#include "mainwindowfixture.h"

namespace {

// One expected property of a control after the actions: "enabled", "checked", "text",
// "currentText" or "width" of the window ("FMovarin").
struct Expect
{
    // The Qt object name, which is looked up at run time: a misspelling compiles and fails only
    // when the row runs.
    const char *control;
    const char *property;
    // Its type has to be that of the property: bool for "checked", int for "width" and "count", a
    // string for "text", even where the text is a number such as "1000".
    QVariant value;
};

struct InterlockCase
{
    const char *name;
    // Runs once the window is loaded. Both arguments are handed in because the rows are lambdas
    // outside any fixture method; a row without actions checks the state after loading.
    std::function<void(MainWindowFixture &, FMovarinControls &)> actions;
    std::vector<Expect> expected;
};

class InterlockTest : public MainWindowFixture
{
public:
    // Carries out one row on the current window. The actions all run before the first comparison,
    // so a row sees only the final state, not the steps between. A control that isn't found ends
    // this row alone, since the assertion returns from here and not from the calling test.
    void run(const InterlockCase &c)
    {
        c.actions(*this, ui());
        for (const Expect &e : c.expected) {
            SCOPED_TRACE(std::string(e.control) + "." + e.property);
            // findChild searches below the window and never returns the window itself, so its own
            // name needs a branch.
            QObject *o = QLatin1String(e.control) == QLatin1String("FMovarin")
                ? m_form.get()
                : m_form->findChild<QObject *>(QLatin1String(e.control));
            ASSERT_NE(o, nullptr);
            // A property name that the object doesn't have yields an invalid QVariant, which
            // equals none of the expected values, so a typing error shows up as a failure.
            EXPECT_EQ(o->property(e.property), e.value)
                << o->property(e.property).toString().toStdString();
        }
    }
};

TEST_F(InterlockTest, HandlersKeepTheOptionsConsistent)
{
    const InterlockCase cases[] = {
        { "start-up states",
          [](auto &, auto &) {},
          { { "ChToEnd", "enabled", false },
            { "ChHeadEnd", "enabled", false },
            { "ChUpdate", "enabled", false },
            { "TTime", "enabled", false },
            { "UpDown4", "enabled", false },
            { "ChOne", "enabled", false },
            { "UpDown3", "enabled", false },
            { "Frame3", "enabled", false },
            { "ChMul", "enabled", true },
            { "ChMul", "checked", false },
            { "TMax", "text", "1000" },
            { "TMax", "enabled", true },
            { "CmbEff", "currentText", "无特效" },
            { "CmbType", "currentText", "mp4" },
            { "CmbSize", "currentText", "960x540" },
            { "FMovarin", "width", 685 } } },
        { "merge without a main video falls back",
          [](auto &, auto &c) { click(c.ChAddToVideos); },
          { { "ChAddToVideos", "checked", false },
            { "FMovarin", "width", 685 },
            { "ChMute", "checked", true },
            { "UpDown4", "enabled", false },
            { "TTime", "enabled", true },
            { "ChToEnd", "enabled", false },
            { "CmbSize", "enabled", true } } },
        { "merge with a main video widens the window",
          [](auto &t, auto &c) {
              // Has to come before the click: the click is what takes the video into the list, and
              // without one the merge box falls back, as in the row above.
              t.addMainVideo();
              click(c.ChAddToVideos);
          },
          { { "ChAddToVideos", "checked", true },
            { "FMovarin", "width", 1068 },
            { "List1", "count", 1 },
            { "LMain", "text", "1" },
            { "ChToEnd", "enabled", true },
            { "ChHeadEnd", "enabled", true },
            { "CmbSize", "enabled", false },
            { "ChMul", "enabled", false },
            { "ChMute", "checked", true },
            { "UpDown4", "enabled", true },
            { "CmdAudios", "enabled", false },
            { "CmdMust", "enabled", false },
            { "UpDown2", "enabled", false },
            { "ChOne", "enabled", true } } },
        { "leaving the merge mode keeps mute and locks the clip spinner",
          [](auto &t, auto &c) {
              t.addMainVideo();
              click(c.ChAddToVideos);
              // Set first so that leaving the merge mode has something to clear; the box was clear
              // at the start and would otherwise prove nothing.
              click(c.ChToEnd);
              click(c.ChAddToVideos);
          },
          { { "FMovarin", "width", 685 },
            { "ChToEnd", "checked", false },
            { "ChToEnd", "enabled", false },
            { "ChMute", "checked", true },
            { "TTime", "enabled", true },
            { "UpDown4", "enabled", false },
            { "CmbSize", "enabled", true },
            { "ChMul", "enabled", true },
            { "List1", "count", 1 } } },
        { "mute set again releases the clip spinner",
          [](auto &t, auto &c) {
              t.addMainVideo();
              click(c.ChAddToVideos);
              click(c.ChAddToVideos);
              // Mute is still set from the merge mode, so the first click clears it and the second
              // sets it. Only this real change unlocks the spinner that leaving the merge mode had
              // locked.
              click(c.ChMute);
              click(c.ChMute);
          },
          { { "ChMute", "checked", true }, { "UpDown4", "enabled", true } } },
        { "a box set to its own state runs nothing: the clip length stays",
          [](auto &t, auto &c) {
              // The user sets mute before the merge does, so the merge finds it set and no change
              // is signalled. The length, 2 + 5 = 7, therefore outlives both merge clicks.
              click(c.ChMute);
              step(c.UpDown4, 5);
              t.addMainVideo();
              click(c.ChAddToVideos);
              click(c.ChAddToVideos);
          },
          { { "TTime", "text", "7" }, { "UpDown4", "enabled", false } } },
        { "both ends sets and offers the tail renewal",
          [](auto &t, auto &c) {
              t.addMainVideo();
              click(c.ChAddToVideos);
              click(c.ChHeadEnd);
          },
          { { "ChUpdate", "checked", true }, { "ChUpdate", "enabled", true } } },
        { "the end clears both ends and with it the tail renewal",
          [](auto &t, auto &c) {
              t.addMainVideo();
              click(c.ChAddToVideos);
              click(c.ChHeadEnd);
              // One click has a chain of effects: the end clears both ends, and this in turn
              // clears and disables the tail renewal.
              click(c.ChToEnd);
          },
          { { "ChToEnd", "checked", true },
            { "ChHeadEnd", "checked", false },
            { "ChUpdate", "checked", false },
            { "ChUpdate", "enabled", false } } },
        { "both ends after the end clears the end",
          [](auto &t, auto &c) {
              t.addMainVideo();
              click(c.ChAddToVideos);
              click(c.ChToEnd);
              click(c.ChHeadEnd);
          },
          { { "ChToEnd", "checked", false }, { "ChHeadEnd", "checked", true } } },
        { "an effect withdraws the workers, also across the merge box",
          [](auto &, auto &c) {
              click(c.ChMul);
              choose(c.CmbEff, 1);
              // With no main video the merge box springs back, and on that way the workers would
              // be offered again; the effect still chosen has to keep them withdrawn.
              click(c.ChAddToVideos);
          },
          { { "ChMul", "checked", false },
            { "ChMul", "enabled", false },
            { "UpDown3", "enabled", false } } },
        { "no effect offers the workers again",
          [](auto &, auto &c) {
              choose(c.CmbEff, 1);
              click(c.ChAddToVideos);
              choose(c.CmbEff, 0);
          },
          { { "ChMul", "enabled", true } } },
        { "no effect in the merge mode keeps the workers withdrawn",
          [](auto &t, auto &c) {
              choose(c.CmbEff, 1);
              // Here the merge mode holds, unlike in the row before, so it is a second reason to
              // withdraw the workers and outlasts the effect.
              t.addMainVideo();
              click(c.ChAddToVideos);
              choose(c.CmbEff, 0);
          },
          { { "ChMul", "enabled", false } } },
        { "choosing the shown effect again still clears the workers",
          [](auto &, auto &c) {
              click(c.ChMul);
              // Entry 0 is current already, so a handler that acted only on a changed index would
              // leave the worker box set.
              choose(c.CmbEff, 0);
          },
          { { "ChMul", "checked", false }, { "ChMul", "enabled", true } } },
        { "the worker box resets the count and follows with its spinner",
          [](auto &, auto &c) {
              click(c.ChMul);
              // The count starts from 3, so four steps give 7.
              step(c.UpDown3, 4);
          },
          { { "LMul", "text", "7" }, { "UpDown3", "enabled", true } } },
        { "clearing the worker box shows 3 again",
          [](auto &, auto &c) {
              click(c.ChMul);
              step(c.UpDown3, 4);
              click(c.ChMul);
          },
          { { "LMul", "text", "3" }, { "UpDown3", "enabled", false } } },
        { "run limit off and on again",
          [](auto &, auto &c) {
              c.TMax->setText(QStringLiteral("25"));
              click(c.ChShut);
              // The limit is on at the start, so this click turns it off: 25 goes back to 1000,
              // and the shut-down box, set just before, is cleared and disabled.
              click(c.ChMax);
          },
          { { "TMax", "text", "1000" },
            { "TMax", "enabled", false },
            { "ChShut", "checked", false },
            { "ChShut", "enabled", false } } },
        { "run limit back on",
          [](auto &, auto &c) {
              click(c.ChShut);
              click(c.ChMax);
              // Text set by the program reaches a disabled field too. The 25 shows that turning
              // the limit on writes 1000 again, rather than keeping what stands there.
              c.TMax->setText(QStringLiteral("25"));
              click(c.ChMax);
          },
          { { "TMax", "text", "1000" },
            { "TMax", "enabled", true },
            { "ChShut", "checked", false },
            { "ChShut", "enabled", true } } },
        { "mute offers clip length and one per picture",
          [](auto &, auto &c) {
              click(c.ChMute);
              // Must follow mute, which enables this box.
              click(c.ChOne);
          },
          { { "TTime", "enabled", true },
            { "TTime", "text", "2" },
            { "UpDown4", "enabled", true },
            { "UpDown2", "enabled", false },
            { "CmdAudios", "enabled", false },
            { "CmdMust", "enabled", false },
            { "ChOne", "checked", true },
            { "ChOne", "enabled", true } } },
        { "mute cleared resets the clip and one per picture",
          [](auto &, auto &c) {
              click(c.ChMute);
              click(c.ChOne);
              step(c.UpDown4, 10);
              click(c.ChMute);
          },
          { { "TTime", "text", "2" },
            { "TTime", "enabled", false },
            { "UpDown4", "enabled", false },
            { "ChOne", "checked", false },
            { "ChOne", "enabled", false },
            { "CmdAudios", "enabled", true },
            { "UpDown2", "enabled", true } } },
        { "the text effect box enables its frame",
          [](auto &, auto &c) { click(c.ChTxt); },
          { { "Frame3", "enabled", true }, { "TTxt", "enabled", true } } },
        { "fewer pictures pull the required position down",
          [](auto &, auto &c) {
              // The position may be at most one more than the pictures. Six steps run into that
              // limit, 4 for 3 pictures; with one picture fewer the limit is 3 and the position
              // follows.
              step(c.UpDown2, 6);
              step(c.UpDown1, -1);
          },
          { { "TNum1", "text", "2" }, { "LPos", "text", "3" } } },
        { "more pictures raise the limit and leave the position",
          [](auto &, auto &c) {
              step(c.UpDown2, 6);
              step(c.UpDown1, -1);
              // Back at 3 pictures the limit is 4 again, but the position stays at the 3 it was
              // pulled down to.
              step(c.UpDown1, 1);
          },
          { { "TNum1", "text", "3" }, { "LPos", "text", "3" } } },
        { "spinners stop at their limits",
          [](auto &, auto &c) {
              // Pictures go first, because their number sets the limit of the position: 3 + 12
              // stops at 10, which lets the position climb to 11. In the other order it would stop
              // at 4.
              step(c.UpDown1, 12);
              step(c.UpDown2, 15);
          },
          { { "TNum1", "text", "10" }, { "LPos", "text", "11" } } },
    };
    for (const InterlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Done before the row calls ui(), since references to the controls of the previous window
        // end with that window.
        m_form = std::make_unique<FMovarin>();
        m_dialogs.clear();
        ASSERT_TRUE(load());
        run(c);
    }
}

TEST_F(InterlockTest, MergeBoxAsksBeforeEmptyingTheMainVideos)
{
    ASSERT_TRUE(load());
    addMainVideo();
    click(ui().ChAddToVideos);
    // Leaves the merge mode again. The list keeps its video, and a list that isn't empty is what
    // brings up the question at the next merge.
    click(ui().ChAddToVideos);
    ASSERT_EQ(ui().List1->count(), 1);

    struct Case
    {
        const char *name;
        Answer answer;
        int count;
    };
    for (const Case &c : { Case { "keep", Answer::No, 2 }, Case { "empty", Answer::Yes, 1 } }) {
        SCOPED_TRACE(c.name);
        const int before = ui().List1->count();
        m_dialogs.clear();
        m_dialogs.queueAnswer(c.answer);
        // The video is taken in only after the question is answered. So No goes from 1 to 2, and
        // Yes from 2 to 1: the old ones go, the new one stays.
        addMainVideo();
        click(ui().ChAddToVideos);
        EXPECT_EQ(m_dialogs.messageTexts(),
                  QStringList({ QStringLiteral("要清空现有主视频列表吗？"),
                                QStringLiteral("主视频文件添加完毕！") }));
        EXPECT_EQ(m_dialogs.shown().first().request.buttons, MessageButtons::YesNo);
        EXPECT_EQ(ui().List1->count(), c.answer == Answer::No ? before + 1 : 1);
        EXPECT_EQ(ui().LMain->text(), QString::number(ui().List1->count()));
        // Leaves the merge mode, so that the click of the next turn enters it instead of leaving
        // it.
        click(ui().ChAddToVideos);
    }
}

TEST_F(InterlockTest, MergeWithoutVideosStillReportsTheAdding)
{
    ASSERT_TRUE(load());
    click(ui().ChAddToVideos);
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { QStringLiteral("主视频文件添加完毕！") });
    // The file dialog comes first: an empty list has nothing to ask about.
    EXPECT_EQ(m_dialogs.shown().first().kind, ScriptedDialogs::Shown::OpenFiles);
    EXPECT_TRUE(ui().List1->visibleRegion().isEmpty());
}

TEST_F(InterlockTest, MainVideoPanelShowsOnlyInTheMergeWidth)
{
    ASSERT_TRUE(load());
    // The panel lies beyond the narrow window's edge. isVisible() may be true for such a child,
    // while visibleRegion() is cut to what the window shows.
    EXPECT_TRUE(ui().List1->visibleRegion().isEmpty());
    addMainVideo();
    click(ui().ChAddToVideos);
    for (QWidget *w : { static_cast<QWidget *>(ui().List1),
                        static_cast<QWidget *>(ui().Label14),
                        static_cast<QWidget *>(ui().LMain) }) {
        SCOPED_TRACE(w->objectName().toStdString());
        // Wholly inside, since a panel cut off at the edge would still have a visible region.
        EXPECT_TRUE(m_form->rect().contains(w->geometry()));
        EXPECT_FALSE(w->visibleRegion().isEmpty());
    }
    click(ui().ChAddToVideos);
    EXPECT_TRUE(ui().List1->visibleRegion().isEmpty());
}

// The merge width moves a window near the screen's right edge to the left; the narrow width
// returns it to where it was, unless the user has moved it meanwhile.
TEST_F(InterlockTest, NarrowWidthReturnsTheWindowWhereItWas)
{
    ASSERT_TRUE(load());
    const QRect screen = m_form->screen()->availableGeometry();
    // Leaves about 10 pixels to the right of the narrow window. Widening from 685 to 1068 needs
    // 383 more, so the window has to move left.
    const QPoint nearRightEdge(screen.right() - m_form->frameGeometry().width() - 10,
                               screen.top() + 20);
    for (const bool userMoves : { false, true }) {
        SCOPED_TRACE(userMoves ? "moved by the user" : "left alone");
        m_form->move(nearRightEdge);
        addMainVideo();
        click(ui().ChAddToVideos);
        // If the box had fallen back, the window would have stayed narrow and the position checks
        // would mean nothing.
        ASSERT_TRUE(ui().ChAddToVideos->isChecked());
        EXPECT_LT(m_form->x(), nearRightEdge.x());
        const QPoint moved = userMoves ? m_form->pos() + QPoint(0, 30) : m_form->pos();
        // When left alone this moves the window to where it already is, which must not count as a
        // move by the user.
        m_form->move(moved);
        click(ui().ChAddToVideos);
        EXPECT_EQ(m_form->pos(), userMoves ? moved : nearRightEdge);
    }
}

TEST_F(InterlockTest, WorkerBoxCallsTheWorkerProgramCheckOnEveryChange)
{
    ASSERT_TRUE(load());
    QStringList seen;
    // Set after loading, so only the changes below are noted. The box is read during the call,
    // which shows that it already has its new state by then.
    m_form->setWorkerProgramCheck([&] {
        seen.append(ui().ChMul->isChecked() ? QStringLiteral("set") : QStringLiteral("clear"));
    });
    click(ui().ChMul);
    choose(ui().CmbEff, 2);
    // The effect before has cleared the box already, so this choice changes nothing and adds no
    // third call.
    choose(ui().CmbEff, 0);
    EXPECT_EQ(seen, QStringList({ QStringLiteral("set"), QStringLiteral("clear") }));
}

} // namespace
