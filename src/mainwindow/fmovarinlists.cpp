#include "mainwindow/fmovarin.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/dialogs.h"
#include "platform/installfolder.h"
#include "platform/outsidestarter.h"
#include "platform/pump.h"
#include "mainwindow/filelist.h"
#include "mainwindow/folderpicker.h"

using namespace Qt::StringLiterals;

namespace {

const QString MAIN_VIDEO_FILTER
    = QStringLiteral("媒体文件 (*.mp4 *.wmv *.flv *.mpeg *.avi *.rm *.rmvb *.3gp *.mkv)");
// Names are appended in slices of this length, with pending events run after each, so a folder
// of thousands of pictures neither freezes the window nor waits for a repaint per name.
constexpr int LOAD_SLICE_MS = 15;

} // namespace

bool FMovarin::chooseSourceFolder(const QString &title,
                                  const QString *otherPictureFolder,
                                  const QString &overlapMessage,
                                  QString &folder)
{
    const QString chosen = BrowseForFolder(title, QString(), m_environment.dataDir);
    if (chosen.isEmpty())
        return false;
    if (otherPictureFolder && foldersOverlap(chosen, *otherPictureFolder)) {
        Dialogs::instance().beep();
        showMessage(overlapMessage, MessageIcon::Critical);
        return false;
    }
    folder = chosen;
    return true;
}

void FMovarin::CmdInDir_Click()
{
    if (chooseSourceFolder(u"指定源图片文件夹(不允许跟必选图片库的相同。)"_s,
                           &m_folders.mustDir,
                           u"不能跟必选图片库列表中的重复！"_s,
                           m_folders.picDir))
        loadFolder(m_folders.picDir, m_ui.File1, m_ui.ListM, m_ui.LNum1, true);
}

void FMovarin::CmdMust_Click()
{
    if (chooseSourceFolder(u"指定必选图片文件夹(不能跟源图片库列表中的相同)。"_s,
                           &m_folders.picDir,
                           u"不能跟源图片库列表中的重复！"_s,
                           m_folders.mustDir))
        loadFolder(m_folders.mustDir, m_ui.File2, m_ui.ListN, m_ui.LNum2, true);
}

void FMovarin::CmdAudios_Click()
{
    if (chooseSourceFolder(u"指定源配音文件夹"_s, nullptr, QString(), m_folders.audioDir))
        loadFolder(m_folders.audioDir, m_ui.File3, m_ui.ListA, m_ui.LNum3, true);
}

void FMovarin::CmdSaveDir_Click()
{
    const QString chosen
        = BrowseForFolder(u"指定生成的视频保存的文件夹"_s, QString(), m_environment.dataDir);
    if (chosen.isEmpty()) {
        Dialogs::instance().beep();
        return;
    }
    m_ui.LOutDir->setText(chosen);
}

void FMovarin::loadFolder(
    const QString &folder, FileList *files, QListWidget *pick, QLabel *count, bool interactive)
{
    LoopScope loop(*this);
    files->setFolder(folder);
    pick->clear();
    if (interactive)
        m_ui.Frame2->setEnabled(false);
    const QStringList &names = files->names();
    QElapsedTimer slice;
    slice.start();
    for (qsizetype i = 0; i < names.size() && !m_closeConfirmed; ++i) {
        pick->addItem(names.at(i));
        if (slice.elapsed() >= LOAD_SLICE_MS) {
            pumpEvents();
            slice.restart();
        }
    }
    count->setText(QString::number(files->count()));
    if (interactive) {
        if (!m_closeConfirmed)
            showMessage(u"图片加载完毕！"_s, MessageIcon::Information);
        m_ui.Frame2->setEnabled(true);
    }
}

void FMovarin::removeCurrentEntry(QListWidget *pick, QLabel *count)
{
    const int row = pick->currentRow();
    if (row >= 0)
        delete pick->takeItem(row);
    count->setText(QString::number(pick->count()));
}

void FMovarin::ListM_DblClick()
{
    removeCurrentEntry(m_ui.ListM, m_ui.LNum1);
}

void FMovarin::ListN_DblClick()
{
    removeCurrentEntry(m_ui.ListN, m_ui.LNum2);
}

void FMovarin::ListA_DblClick()
{
    removeCurrentEntry(m_ui.ListA, m_ui.LNum3);
}

void FMovarin::AddMainVideos()
{
    const QStringList picked
        = Dialogs::instance().openFiles(u"添加主视频文件列表"_s, QString(), MAIN_VIDEO_FILTER);
    for (const QString &path : picked) {
        m_ui.List1->addItem(path);
        m_ui.LMain->setText(QString::number(m_ui.List1->count()));
        pumpEvents();
    }
    m_ui.LMain->setText(QString::number(m_ui.List1->count()));
}

void FMovarin::List1_MouseUp(Qt::MouseButton button)
{
    if (button != Qt::RightButton || m_ui.List1->count() == 0)
        return;
    if (showMessage(u"清空已加载的文件列表？"_s,
                    MessageIcon::Exclamation,
                    MessageButtons::YesNo,
                    Answer::Yes)
        != Answer::Yes)
        return;
    m_ui.List1->clear();
    m_ui.LMain->setText(u"0"_s);
}

void FMovarin::Label11_DblClick()
{
    OutsideStarter::instance().openPath(InstallConfig::load().homePage);
}
