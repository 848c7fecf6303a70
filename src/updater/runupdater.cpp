#include "runupdater.h"

#include "updater/closewatchmode.h"
#include "updater/restartmode.h"
#include "updater/updatemode.h"
#include "updater/updatercommandline.h"

int runUpdater(const QString &line, const QString &ownFileName)
{
    switch (chooseUpdaterMode(line)) {
    case UpdaterMode::CloseWatch:
        return CloseWatchMode(line);
    case UpdaterMode::KillAndRestart:
        return KillAndRestartMode(line, ownFileName);
    case UpdaterMode::Update:
        break;
    }
    return UpdateMode(line);
}
