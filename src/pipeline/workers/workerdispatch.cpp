#include "workerdispatch.h"

#include <QDir>
#include <QFile>

#include "platform/installfolder.h"
#include "platform/processes.h"
#include "platform/pump.h"
#include "platform/shellstart.h"
#include "pipeline/run/runhost.h"
#include "pipeline/run/runoptions.h"
#include "pipeline/run/runtexts.h"
#include "pipeline/sharednames.h"
#include "pipeline/workers/workercommandline.h"

using namespace Qt::StringLiterals;

namespace {

// The watch looks this often; the process list it reads on every turn costs more than the pause.
constexpr int WATCH_POLL_MS = 40;

bool anyWorkerRunning(int workerCount)
{
    if (IsProcessRunning(WORKER_PROGRAM_NAME))
        return true;
    for (int k = 1; k <= workerCount; ++k) {
        if (IsProcessRunning(workerEncoderName(k)))
            return true;
    }
    return false;
}

} // namespace

void copyWorkerEncoders(const QString &installFolder, const QString &dataDir, int workerCount)
{
    const QString encoder = installFolder + ENCODER64_NAME;
    for (int k = 1; k <= workerCount; ++k) {
        const QString copy = dataDir + workerEncoderName(k);
        (void)QFile::remove(copy);
        (void)QFile::copy(encoder, copy);
    }
}

int countFolderFiles(const QString &folder)
{
    return static_cast<int>(QDir(folder).entryList(QDir::Files | QDir::System).size());
}

bool createWorkerStopFile(const QString &dataDir)
{
    QFile stop(dataDir + STOP_FILE_NAME);
    return stop.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

int DispatchWorkers(const RunOptions &options,
                    const RunEnvironment &environment,
                    const QString &installFolder,
                    const WorkerProgressSink &progress,
                    const std::function<bool()> &closing)
{
    const int filesBefore = countFolderFiles(options.outputDir);
    (void)QFile::remove(environment.dataDir + STOP_FILE_NAME);
    // A worker that fails to start only shortens the watch; nothing is retried.
    for (int k = 1; k <= options.workerCount; ++k)
        (void)shellOpen(installFolder + WORKER_PROGRAM_NAME,
                        workerCommandLine(options, environment, k).toString(),
                        installFolder);

    for (;;) {
        // Looked at before counting, so that the last count sees the last worker's video.
        const bool running = anyWorkerRunning(options.workerCount);
        const int videosMade = countFolderFiles(options.outputDir) - filesBefore;
        if (progress)
            progress(videosMade,
                     passText(false, { videosMade, options.limitRun, options.runLimitText }));
        if (!running || (closing && closing()))
            return videosMade;
        waitMilliseconds(WATCH_POLL_MS);
    }
}

void runWorkers(RunHost &host, const std::function<bool()> &closing)
{
    const RunOptions options = host.runOptions();
    const RunEnvironment environment = host.runEnvironment();
    copyWorkerEncoders(installFolder(), environment.dataDir, options.workerCount);
    const int made = DispatchWorkers(
        options,
        environment,
        installFolder(),
        [&host](int videosMade, const QString &status) {
            host.setVideosMade(videosMade);
            host.setStatus(status);
        },
        closing);
    host.setVideosMade(made);
}
