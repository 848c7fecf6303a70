#include "runupdater.h"

#include "closewatchmode.h"
#include "restartmode.h"
#include "updatemode.h"
#include "updatercommandline.h"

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
