#include "finishrun.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "platform/dialogs.h"
#include "platform/outsidestarter.h"
#include "platform/processes.h"
#include "pipeline/encoder/outputnames.h"
#include "pipeline/encoder/strandedoutputs.h"
#include "pipeline/run/runhost.h"
#include "pipeline/run/runleftovers.h"
#include "pipeline/run/runtexts.h"
#include "pipeline/workers/workeroutputnote.h"

using namespace Qt::StringLiterals;

namespace {

OutputFolderTrouble outputFolderTrouble(const RunOptions &options, const QStringList &stranded)
{
    const QString folder = QDir::cleanPath(QDir(options.outputDir).absolutePath());
    const auto inFolder = [&folder](const QString &path) {
        return QDir::cleanPath(QFileInfo(path).absolutePath()) == folder;
    };
    const int left = static_cast<int>(std::count_if(stranded.begin(), stranded.end(), inFolder));
    return { left > 0 || !outputFolderTakesFiles(options.outputDir, options.outputType), left };
}

} // namespace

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
    // The ended workers' unfinished videos must not pass for finished ones; workers that ended
    // by themselves note only what their output folder would not let them remove.
    if (options.useWorkers)
        removeUnfinishedWorkerOutputs(dataDir, options.outputDir);
    const QStringList stranded = removeStrandedOutputs();
    host.setClockRunning(false);
    if (reason == FinishReason::Ended) {
        if (options.shutDownAfter) {
            OutsideStarter::instance().shutdown();
        } else if (showMessage(
                       closingQuestionText(failedAttempts, outputFolderTrouble(options, stranded)),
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
