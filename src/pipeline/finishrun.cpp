#include "finishrun.h"

#include <QFile>

#include "dialogs.h"
#include "outsidestarter.h"
#include "processes.h"
#include "runhost.h"
#include "runtexts.h"
#include "workeroutputnote.h"

using namespace Qt::StringLiterals;

namespace {

// Workers are numbered 1 to 10; the tenth copy's name does not begin with "Quorvel1.exe", so it
// takes a turn of its own.
constexpr int WORKER_TURNS = 10;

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
    for (int k = 1; k <= WORKER_TURNS; ++k) {
        const QString copy = u"Quorvel"_s + QString::number(k) + u".exe"_s;
        if (endLeftovers)
            KillProcessByName(copy);
        QFile::remove(dataDir + copy);
        if (endLeftovers) {
            KillProcessByName(u"Sevrant.exe"_s);
            KillProcessByName(u"Quorvel64.exe"_s);
        }
    }
    // The ended workers' unfinished videos must not pass for finished ones.
    if (endLeftovers)
        removeUnfinishedWorkerOutputs(dataDir, options.outputDir);
    QFile::remove(dataDir + u"Abrt.txt"_s);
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
