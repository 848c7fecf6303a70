#include "finishrun.h"

#include <QFile>

#include "platform/dialogs.h"
#include "platform/outsidestarter.h"
#include "platform/processes.h"
#include "pipeline/run/runhost.h"
#include "pipeline/run/runleftovers.h"
#include "pipeline/run/runtexts.h"
#include "pipeline/workers/workeroutputnote.h"

using namespace Qt::StringLiterals;

QString outputFolderForOpening(const QString &outputDir)
{
    QString folder = outputDir;
    while (folder.contains(u"//"_s))
        folder.replace(u"//"_s, u"/"_s);
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

void FinishRun(RunHost &host, FinishReason reason, int failedAttempts)
{
    const RunOptions options = host.runOptions();
    const QString dataDir = host.runEnvironment().dataDir;
    // A run in this program has waited for its own encoders, and a worker run's watch for every
    // worker and its encoder; ending processes by name then could only hit other programs'.
    // Only a worker run cut short by closing the window leaves processes of its own.
    const bool endLeftovers = options.useWorkers && reason == FinishReason::Closing;
    std::function<void(const QString &)> end;
    if (endLeftovers)
        end = [](const QString &name) { KillProcessByName(name); };
    endRunLeftovers(dataDir, end);
    // The ended workers' unfinished videos must not pass for finished ones.
    if (endLeftovers)
        removeUnfinishedWorkerOutputs(dataDir, options.outputDir);
    host.setClockRunning(false);
    if (reason == FinishReason::Ended) {
        if (options.shutDownAfter) {
            OutsideStarter::instance().shutdown();
        } else if (showMessage(closingQuestionText(failedAttempts),
                               MessageIcon::Information,
                               MessageButtons::YesNo,
                               Answer::Yes)
                   == Answer::Yes) {
            OutsideStarter::instance().openPath(outputFolderForOpening(options.outputDir));
        }
    }
    host.setStopVisible(false);
    host.setRunLocked(false);
    host.clearCompress();
}
