#include "mainwindow/fmovarin.h"

#include <QPushButton>

#include "platform/dialogs.h"
#include "platform/fileops.h"
#include "platform/installfolder.h"
#include "platform/outsidestarter.h"
#include "pipeline/sharednames.h"
#include "mainwindow/runchecks.h"

using namespace Qt::StringLiterals;

void FMovarin::CmdDo_Click()
{
    // Events run inside a load or a run; a second start must not nest in them.
    if (m_loopDepth > 0)
        return;
    const RunOptions options = readRunOptions(m_ui, m_folders);
    const RunLists lists = readRunLists(m_ui);
    const bool mergeEncoder = isPresentFile(installFolder() + ENCODER64_NAME);
    if (const std::optional<StartRefusal> refusal = checkRunInputs(options, lists, mergeEncoder)) {
        showMessage(refusal->message, MessageIcon::Critical);
        if (refusal->openSetupArchive)
            OutsideStarter::instance().openPath(InstallConfig::load().downloadUrl
                                                + u"Movarin_Setup.rar"_s);
        if (refusal->focusPictureButton)
            m_ui.CmdInDir->setFocus();
        return;
    }
    if (!m_runStarter)
        return;
    LoopScope loop(*this);
    m_runStarter(options, lists);
}
