#include "fmovarin.h"

#include <QPushButton>

#include "dialogs.h"
#include "fileops.h"
#include "installfolder.h"
#include "outsidestarter.h"
#include "runchecks.h"
#include "sharednames.h"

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
