/*
 * Drives the main window's folder buttons, file lists and home page label with simulated clicks,
 * then checks the lists, count labels, chosen folders and messages that result. A test queues the
 * dialog answers first, clicks second and reads the dialog record last, because the click handler
 * runs to its end before the click returns. The record grows until it is cleared, so steps that
 * compare a whole message list clear it first. Folders are built below the fixture's private root,
 * and their paths end with a separator.
 */
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "mainwindow/filelist.h"
#include "support/scripteddialogs.h"
#include "mainwindowfixture.h"

namespace {

// Notes whether the button row was locked while each message was shown.
class LockWatchingDialogs : public ScopedScriptedDialogs
{
public:
    // Must be set before the first message arrives: calling an empty std::function throws.
    std::function<bool()> rowEnabled;
    // One entry per message in the order shown, so its size also tells how many messages there
    // were.
    QList<bool> rowEnabledAtMessage;

    Answer message(const MessageRequest &request) override
    {
        // Sampled before the base class records and answers the request, so the value is the one
        // that held while the message was up.
        rowEnabledAtMessage.append(rowEnabled());
        return ScriptedDialogs::message(request);
    }
};

// Starts each test from a loaded, active window. A test that needs different start conditions has
// to build its own window, as the folder table does.
class ListsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // A fatal failure here keeps the test body from running on a window that did not load or
        // did not become active.
        ASSERT_TRUE(load());
        // Drops whatever start-up recorded, so the tests count just their own messages and beeps.
        m_dialogs.clear();
    }

    static QStringList entries(const QListWidget *list)
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names.append(list->item(i)->text());
        return names;
    }

    // Chooses folder with the button, the picker answering folder.
    void choose(QPushButton *button, const QString &folder)
    {
        // Queued before the click, since the picker is answered inside it. This function also
        // hides the fixture's choose() for drop-down lists, so a test here would have to call that
        // one by its qualified name.
        m_dialogs.queueFolder(folder);
        click(button);
    }
};

// Each case picks a required folder, then a picture folder, and expects either a load or a refusal
// that leaves the old picture folder in place.
TEST_F(ListsTest, PictureFoldersMayNotContainEachOther)
{
    const QString pics = makeFolder(QStringLiteral("pics"), { QStringLiteral("m.jpg") });
    const QString inside = makeFolder(QStringLiteral("pics/a"), { QStringLiteral("a.jpg") });
    // Guards against a plain prefix test: "pics2" begins with "pics" but is a sibling, so only a
    // comparison that includes the separator gets it right.
    const QString beside = makeFolder(QStringLiteral("pics2"), { QStringLiteral("b.jpg") });
    const QString upper = makeFolder(QStringLiteral("Pics/a"), { QStringLiteral("c.jpg") });
    // Lies below the install folder, for the case that picks no required folder.
    const QString installPics = m_install + QStringLiteral("sub/");
    QDir().mkpath(installPics);
    const QString refusedPicture = QStringLiteral("不能跟必选图片库列表中的重复！");
    const QString refusedRequired = QStringLiteral("不能跟源图片库列表中的重复！");

    struct Case
    {
        const char *name;
        QString required; // chosen first with CmdMust ("" keeps the start folder)
        QString pictures; // then chosen with CmdInDir
        QString refusal; // "" when accepted
    };
    const Case cases[] = {
        { "inside the required folder", pics, inside, refusedPicture },
        { "a name that only begins alike", pics, beside, {} },
        { "the same folder", pics, pics, refusedPicture },
        { "letter case counts", pics, upper, {} },
        { "the default required folder is the install folder", {}, installPics, refusedPicture },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window drops the folders picked by the case before. The last case relies on this,
        // as it needs the required folder that load() sets.
        m_form = std::make_unique<FMovarin>();
        ASSERT_TRUE(load());
        if (!c.required.isEmpty())
            choose(ui().CmdMust, c.required);
        // Read after the required folder is chosen and just before the picture button, so a
        // refusal can be shown to have changed nothing.
        const QString picturesBefore = m_form->sourceFolders().picDir;
        // Choosing the required folder has already shown its own loading message, which would
        // otherwise stand first in the list compared below.
        m_dialogs.clear();
        choose(ui().CmdInDir, c.pictures);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(m_form->sourceFolders().picDir, c.pictures);
            EXPECT_EQ(m_dialogs.messageTexts(), QStringList { QStringLiteral("图片加载完毕！") });
        } else {
            EXPECT_EQ(m_form->sourceFolders().picDir, picturesBefore);
            EXPECT_EQ(m_dialogs.messageTexts(), QStringList { c.refusal });
            EXPECT_EQ(m_dialogs.shown().last().request.icon, MessageIcon::Critical);
            EXPECT_EQ(m_dialogs.beeps(), 1);
        }
    }

    // The required-picture button makes the same test the other way round.
    m_dialogs.clear();
    // The window of the last case is still in use. The first pick is accepted and the second
    // refused, so the record holds one message of each kind.
    choose(ui().CmdInDir, beside);
    choose(ui().CmdMust, beside);
    EXPECT_EQ(m_dialogs.messageTexts(),
              QStringList({ QStringLiteral("图片加载完毕！"), refusedRequired }));
    // Audio may share a folder with the pictures.
    m_dialogs.clear();
    choose(ui().CmdAudios, beside);
    EXPECT_EQ(m_form->sourceFolders().audioDir, beside);
}

TEST_F(ListsTest, LoadingFillsBothListsAndTheCountUnderALockedButtonRow)
{
    // Takes over from the fixture's m_dialogs for this test, so folders are queued and messages
    // read on this object.
    LockWatchingDialogs dialogs;
    dialogs.rowEnabled = [this] { return ui().Frame2->isEnabled(); };
    const QString folder = makeFolder(QStringLiteral("图片 folder"),
                                      { QStringLiteral("b.png"),
                                        QStringLiteral("A 'quoted'.JPG"),
                                        QStringLiteral("c.gif"),
                                        QStringLiteral("notes.txt"),
                                        QStringLiteral(".hidden.jpg"),
                                        QStringLiteral("d.mp3") });
    dialogs.queueFolder(folder);
    click(ui().CmdInDir);

    // Six files go in and three come out. The endings of notes.txt and d.mp3 do not match,
    // .hidden.jpg is hidden, and the upper-case JPG still counts. The names come back sorted
    // although b.png was created first.
    const QStringList expected
        = { QStringLiteral("A 'quoted'.JPG"), QStringLiteral("b.png"), QStringLiteral("c.gif") };
    EXPECT_EQ(entries(ui().ListM), expected);
    EXPECT_EQ(ui().File1->names(), expected);
    EXPECT_EQ(ui().LNum1->text(), QStringLiteral("3"));
    EXPECT_EQ(dialogs.messageTexts(), QStringList { QStringLiteral("图片加载完毕！") });
    // Exactly one message, shown while the row was disabled; the next check proves the row was
    // enabled again afterwards.
    EXPECT_EQ(dialogs.rowEnabledAtMessage, QList<bool> { false });
    EXPECT_TRUE(ui().Frame2->isEnabled());

    // The audio button lists audio files and shows the same message.
    dialogs.clear();
    dialogs.queueFolder(folder);
    click(ui().CmdAudios);
    EXPECT_EQ(entries(ui().ListA), QStringList { QStringLiteral("d.mp3") });
    EXPECT_EQ(ui().LNum3->text(), QStringLiteral("1"));
    EXPECT_EQ(dialogs.messageTexts(), QStringList { QStringLiteral("图片加载完毕！") });
}

TEST_F(ListsTest, FolderButtonOutcomes)
{
    const QString empty = makeFolder(QStringLiteral("empty"));
    const QString pics = makeFolder(QStringLiteral("pics"), { QStringLiteral("a.jpg") });
    choose(ui().CmdMust, pics);
    // Makes sure the count was 1 before the empty folder is chosen, so that the 0 expected below
    // is a real change.
    ASSERT_EQ(ui().LNum2->text(), QStringLiteral("1"));

    // A folder without matching files: empty lists, count 0, the message all the same.
    m_dialogs.clear();
    choose(ui().CmdMust, empty);
    EXPECT_EQ(ui().ListN->count(), 0);
    EXPECT_EQ(ui().LNum2->text(), QStringLiteral("0"));
    EXPECT_EQ(m_dialogs.messageTexts(), QStringList { QStringLiteral("图片加载完毕！") });

    // A cancelled picker changes nothing, silently.
    m_dialogs.clear();
    // No folder is queued, which the scripted picker treats as a cancel.
    click(ui().CmdMust);
    EXPECT_EQ(m_form->sourceFolders().mustDir, empty);
    EXPECT_TRUE(m_dialogs.messageTexts().isEmpty());
    EXPECT_EQ(m_dialogs.beeps(), 0);

    // A picked path that is no folder falls back to the data folder.
    choose(ui().CmdAudios, m_rootPath + QStringLiteral("gone"));
    EXPECT_EQ(m_form->sourceFolders().audioDir, m_form->runEnvironment().dataDir);

    // The output folder: a doubled separator made single; a cancel beeps and keeps it.
    choose(ui().CmdSaveDir, m_rootPath + QStringLiteral("/pics"));
    // The root path already ends with a separator, so the picked path reads "…//pics". The label
    // shows "…/pics/", with the doubled separator reduced and a closing one added.
    EXPECT_EQ(ui().LOutDir->text(), pics);
    m_dialogs.clear();
    click(ui().CmdSaveDir);
    // Unlike the cancelled required-picture picker above, which stays silent.
    EXPECT_EQ(m_dialogs.beeps(), 1);
    EXPECT_EQ(ui().LOutDir->text(), pics);
    EXPECT_EQ(m_dialogs.shown().first().prompt, QStringLiteral("指定生成的视频保存的文件夹"));
}

TEST_F(ListsTest, DoubleClickRemovesOnlyTheEntryWithTheFocus)
{
    const QString folder = makeFolder(QStringLiteral("five"),
                                      { QStringLiteral("1.jpg"),
                                        QStringLiteral("2.jpg"),
                                        QStringLiteral("3.jpg"),
                                        QStringLiteral("4.jpg"),
                                        QStringLiteral("5.jpg") });
    choose(ui().CmdInDir, folder);
    // With all five rows selected, a removal that went by the selection would take more than one
    // entry and be noticed.
    ui().ListM->selectAll();
    ASSERT_EQ(ui().ListM->selectedItems().size(), 5);

    doubleClickRow(ui().ListM, 2);
    // Proves that several rows were still selected after the double click. The helper holds Ctrl
    // for this, since a plain click would cut the selection down to one row.
    ASSERT_GT(ui().ListM->selectedItems().size(), 1);
    EXPECT_EQ(entries(ui().ListM),
              QStringList({ QStringLiteral("1.jpg"),
                            QStringLiteral("2.jpg"),
                            QStringLiteral("4.jpg"),
                            QStringLiteral("5.jpg") }));
    EXPECT_EQ(ui().LNum1->text(), QStringLiteral("4"));

    // Row 0 is removed again and again as the rest move up, four rounds in all; the loop ends only
    // because each double click takes one entry away.
    while (ui().ListM->count() > 0)
        doubleClickRow(ui().ListM, 0);
    EXPECT_EQ(ui().LNum1->text(), QStringLiteral("0"));
    // File1 still holds the folder's five names: removing entries changes ListM and its count but
    // not this list.
    EXPECT_EQ(ui().File1->count(), 5);

    // A new load of the folder brings the entries back.
    choose(ui().CmdInDir, folder);
    EXPECT_EQ(ui().ListM->count(), 5);
}

TEST_F(ListsTest, MainVideosAreAddedInOrderAndClearedByARightClick)
{
    // Neither file is created, so adding a main video does not depend on the file being there.
    const QString a = m_rootPath + QStringLiteral("v/a.mp4");
    const QString b = m_rootPath + QStringLiteral("v/b 视频.mp4");
    m_dialogs.queueFiles({ a });
    m_form->AddMainVideos();
    // The first path is picked a second time on purpose: the list keeps duplicates and appends in
    // picking order, giving a, a, b.
    m_dialogs.queueFiles({ a, b });
    m_form->AddMainVideos();
    m_form->AddMainVideos(); // cancelled
    EXPECT_EQ(entries(ui().List1), QStringList({ a, a, b }));
    EXPECT_EQ(ui().LMain->text(), QStringLiteral("3"));
    EXPECT_EQ(m_dialogs.shown().first().prompt, QStringLiteral("添加主视频文件列表"));

    m_dialogs.queueAnswer(Answer::No); // the merge box asks whether to empty the list first
    click(ui().ChAddToVideos);
    ASSERT_TRUE(ui().ChAddToVideos->isChecked());
    struct Case
    {
        const char *name;
        Qt::MouseButton button;
        Answer answer;
        int questions;
        int left;
    };
    // The rows share one list and must keep this order: three entries survive the first two cases,
    // the third empties the list, and the fourth needs it empty.
    const Case cases[] = {
        { "left button", Qt::LeftButton, Answer::Yes, 0, 3 },
        { "answered no", Qt::RightButton, Answer::No, 1, 3 },
        { "answered yes", Qt::RightButton, Answer::Yes, 1, 0 },
        { "empty list asks nothing", Qt::RightButton, Answer::Yes, 0, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.clear();
        m_dialogs.queueAnswer(c.answer);
        // Sent to the viewport, because that is the child widget of a list view that receives its
        // mouse events.
        QTest::mouseClick(ui().List1->viewport(), c.button, Qt::NoModifier, QPoint(20, 200));
        EXPECT_EQ(m_dialogs.messageTexts().size(), c.questions);
        if (c.questions > 0) {
            EXPECT_EQ(m_dialogs.messageTexts().first(), QStringLiteral("清空已加载的文件列表？"));
            EXPECT_EQ(m_dialogs.shown().first().request.icon, MessageIcon::Exclamation);
        }
        EXPECT_EQ(ui().List1->count(), c.left);
        EXPECT_EQ(ui().LMain->text(), QString::number(c.left));
    }
    // Clearing the list leaves the merge box as it was.
    EXPECT_TRUE(ui().ChAddToVideos->isChecked());
}

TEST_F(ListsTest, HomePageLabelOpensTheConfiguredAddress)
{
    // The address comes from the HomePage entry that the fixture writes to Movarin.conf. The
    // recorder notes the start, so no browser opens.
    QTest::mouseDClick(ui().Label11, Qt::LeftButton);
    EXPECT_EQ(m_starts.calls(), QStringList { QStringLiteral("open http://127.0.0.1:9/home") });
}

} // namespace
