#include "workerloop.h"

#include <QFile>

#include "platform/pump.h"
#include "pipeline/run/runoptions.h"
#include "pipeline/run/runtexts.h"
#include "pipeline/run/tmpfolder.h"
#include "pipeline/sharednames.h"
#include "pipeline/workers/workercommandline.h"
#include "worker/workerreport.h"
#include "worker/workervideo.h"

using namespace Qt::StringLiterals;

Result<WorkerLoopOutcome> RunWorkerLoop(const WorkerCommandLine &line,
                                        const WorkerSources &sources,
                                        const std::function<bool()> &interrupted)
{
    WorkerLoopOutcome outcome;
    const QString stopFile = line.dataDir + STOP_FILE_NAME;
    const std::optional<QSize> frameSize = frameSizeOf(line.outputSize);
    if (!frameSize)
        return Error { ErrorKind::InvalidInput, u"视频尺寸不是“宽x高”：%1"_s.arg(line.outputSize) };
    // Opened once for the whole run, and removed when the run ends.
    const QString worker = QString::number(line.workerNo);
    const Result<WorkerTmpFolder> tmpFolder
        = WorkerTmpFolder::open(line.tmpRoot, TMP_FOLDER_NAME, worker);
    // Every video then passes its frames over; the reason is told once.
    if (!tmpFolder)
        reportWorkerProblem(withCause(TMP_FOLDER_REASON, tmpFolder.error()) + u"："_s + line.tmpRoot
                            + TMP_FOLDER_NAME + u'/' + worker);
    for (;;) {
        const WorkerVideoRequest request { .outputDir = line.outputDir,
                                           .frameFolder
                                           = tmpFolder ? &tmpFolder->folder() : nullptr,
                                           .requiredPosition = line.requiredSlot(),
                                           .frameSize = *frameSize,
                                           .picturesPerVideo = line.pictureCount(),
                                           .outputType = line.outputType(),
                                           .worker = line.workerNo };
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
