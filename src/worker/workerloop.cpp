#include "workerloop.h"

#include <QFile>

#include "pump.h"
#include "sharednames.h"
#include "workercommandline.h"
#include "workervideo.h"

using namespace Qt::StringLiterals;

Result<WorkerLoopOutcome> RunWorkerLoop(const WorkerCommandLine &line,
                                        const WorkerSources &sources,
                                        const std::function<bool()> &interrupted)
{
    WorkerLoopOutcome outcome;
    const QString stopFile = line.dataDir + STOP_FILE_NAME;
    for (;;) {
        const WorkerVideoRequest request { .outputDir = line.outputDir,
                                           .tmpFolderName = TMP_FOLDER_NAME,
                                           .requiredPosition = line.requiredSlot(),
                                           .sizeText = line.outputSize,
                                           .picturesPerVideo = line.pictureCount(),
                                           .outputType = line.outputType(),
                                           .worker = QString::number(line.workerNo) };
        if (const Result<void> made = MakeWorkerVideo(request, line, sources); !made)
            return made.error();
        ++outcome.videosMade;
        pumpEvents();
        outcome.stopFileFound = QFile::exists(stopFile);
        outcome.interrupted = interrupted();
        if (line.shareCount <= outcome.videosMade || line.limitRun != 1 || outcome.stopFileFound
            || outcome.interrupted)
            return outcome;
    }
}
