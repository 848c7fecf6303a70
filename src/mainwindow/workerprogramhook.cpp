#include "workerprogramhook.h"

#include <memory>

#include <QCheckBox>

#include "platform/installfolder.h"
#include "pipeline/workers/workerprogramcheck.h"
#include "download/downloadlimits.h"
#include "download/verifieddownload.h"
#include "mainwindow/fmovarin.h"

using namespace Qt::StringLiterals;

void installWorkerProgramCheck(FMovarin &form)
{
    auto clearing = std::make_shared<bool>(false);
    form.setWorkerProgramCheck([&form, clearing] {
        // Clearing the box below runs ChMul_Click once more; this click has had its check.
        if (*clearing)
            return;
        const InstallConfig config = InstallConfig::load();
        const WorkerProgramPlaces places { installFolder(),
                                           form.desktopDir() + u'/',
                                           config.downloadUrl };
        const bool present
            = ensureWorkerProgram(places, [&config](const QString &url, const QString &file) {
                  return downloadVerified(url, file, config.publicKey, programLimits(config)).ok();
              });
        if (present)
            return;
        *clearing = true;
        form.controls().ChMul->setChecked(false);
        *clearing = false;
    });
}
