#include "mainwindow/fmovarin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "platform/dialogs.h"
#include "mainwindow/optionrules.h"
#include "mainwindow/updown.h"

using namespace Qt::StringLiterals;

namespace {

const QString DEFAULT_SIZE = QStringLiteral("960x540");

} // namespace

void FMovarin::ChAddToVideos_Click()
{
    const bool merge = m_ui.ChAddToVideos->isChecked();
    m_ui.ChToEnd->setChecked(false);
    m_ui.ChHeadEnd->setChecked(false);
    m_ui.ChMute->setChecked(true);
    setMergeWidth(merge);
    m_ui.ChUpdate->setChecked(false);
    m_ui.ChMul->setChecked(false);
    applyControlStates();
    if (merge) {
        if (m_ui.List1->count() > 0
            && showMessage(u"要清空现有主视频列表吗？"_s,
                           MessageIcon::Information,
                           MessageButtons::YesNo,
                           Answer::Yes)
                == Answer::Yes)
            m_ui.List1->clear();
        AddMainVideos();
        showMessage(u"主视频文件添加完毕！"_s, MessageIcon::Information);
    }
    // Without main videos the merge mode cannot stay on; clearing the box runs this again.
    if (m_ui.List1->count() == 0)
        m_ui.ChAddToVideos->setChecked(false);
    if (!m_ui.ChAddToVideos->isChecked())
        m_clipSpinnerReleased = false;
    applyControlStates();
}

void FMovarin::ChToEnd_Click()
{
    if (m_ui.ChToEnd->isChecked())
        m_ui.ChHeadEnd->setChecked(false);
    applyControlStates();
}

void FMovarin::ChHeadEnd_Click()
{
    const bool bothEnds = m_ui.ChHeadEnd->isChecked();
    if (bothEnds)
        m_ui.ChToEnd->setChecked(false);
    m_ui.ChUpdate->setChecked(bothEnds);
    applyControlStates();
}

void FMovarin::ChMute_Click()
{
    m_clipSpinnerReleased = m_ui.ChMute->isChecked();
    m_ui.TTime->setText(u"2"_s);
    m_ui.ChOne->setChecked(false);
    applyControlStates();
}

void FMovarin::ChMax_Click()
{
    m_ui.ChShut->setChecked(false);
    m_ui.TMax->setText(u"1000"_s);
    applyControlStates();
}

void FMovarin::CmbEff_Click()
{
    m_ui.ChMul->setChecked(false);
    applyControlStates();
}

void FMovarin::ChTxt_Click()
{
    applyControlStates();
}

void FMovarin::ChMul_Click()
{
    m_ui.LMul->setText(u"3"_s);
    applyControlStates();
    if (m_workerProgramCheck)
        m_workerProgramCheck();
}

void FMovarin::TNum1_Change()
{
    const int maximum = requiredPositionMaximum(m_ui.TNum1->text());
    const int position = m_ui.UpDown2->value();
    m_ui.UpDown2->setRange(0, maximum);
    if (position > maximum)
        m_ui.UpDown2->setValue(maximum);
}

bool FMovarin::CmbSize_KeyPress(QChar c)
{
    if (sizeKeyAllowed(c))
        return true;
    Dialogs::instance().beep();
    return false;
}

bool FMovarin::TMax_KeyPress(QChar c)
{
    if (runLimitKeyAllowed(c))
        return true;
    Dialogs::instance().beep();
    return false;
}

void FMovarin::CmbSize_Validate(bool &cancel)
{
    const std::optional<QString> size = validatedOutputSize(m_ui.CmbSize->currentText());
    if (size) {
        m_ui.CmbSize->setEditText(*size);
        return;
    }
    cancel = true;
    Dialogs::instance().beep();
    m_ui.CmbSize->setEditText(DEFAULT_SIZE);
}

void FMovarin::TMax_Validate()
{
    m_ui.TMax->setText(validatedRunLimit(m_ui.TMax->text()));
}

void FMovarin::TTime_Validate()
{
    m_ui.TTime->setText(validatedClipSeconds(m_ui.TTime->text()));
}
