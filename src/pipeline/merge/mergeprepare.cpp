#include "mergeprepare.h"

#include <QFile>

#include "platform/dialogs.h"
#include "platform/installfolder.h"
#include "platform/outsidestarter.h"
#include "pipeline/encoder/encoderarguments.h"
#include "pipeline/encoder/encoderrun.h"

using namespace Qt::StringLiterals;

bool copyMergeTrack(const RunEnvironment &environment)
{
    const QString track = environment.dataDir + u"Audo.mp3"_s;
    QFile::remove(track);
    if (!QFile::copy(installFolder() + u"Audo.dll"_s, track))
        return false;
    // A cut of an earlier run must not stand in for this run's clip length.
    QFile::remove(environment.dataDir + u"Audio.mp3"_s);
    return true;
}

void startSilentTrackCut(const RunEnvironment &environment, const RunOptions &options)
{
    StartEncoder({ environment.encoderExe, environment.encoderDir },
                 silentTrackArguments(environment.dataDir, options.clipSecondsText));
}

void refuseMissingResources()
{
    showMessage(MISSING_RESOURCES_TEXT, MessageIcon::Critical);
    OutsideStarter::instance().openPath(InstallConfig::load().downloadUrl + u"Movarin_Setup.rar"_s);
}
