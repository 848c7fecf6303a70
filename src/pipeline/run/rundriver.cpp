#include "rundriver.h"

#include <optional>

#include <QFile>

#include "platform/installfolder.h"
#include "platform/processes.h"
#include "platform/settingsstore.h"
#include "imaging/pictureservices.h"
#include "pipeline/encoder/outputnames.h"
#include "pipeline/encoder/strandedoutputs.h"
#include "pipeline/merge/mergeprepare.h"
#include "pipeline/merge/mergevideo.h"
#include "pipeline/run/finishrun.h"
#include "pipeline/run/runhost.h"
#include "pipeline/run/runtexts.h"
#include "pipeline/run/tmpfolder.h"
#include "pipeline/run/videomaker.h"
#include "pipeline/workers/workerdispatch.h"

using namespace Qt::StringLiterals;

namespace {

// Kills by name end one process per call; a few more turns than encoders a run starts.
constexpr int ENCODER_KILL_TURNS = 10;

} // namespace

RunDriver::RunDriver(RunHost &host)
    : m_host(host)
{ }

bool RunDriver::prepareRunFiles()
{
    const RunOptions options = m_host.runOptions();
    const RunEnvironment environment = m_host.runEnvironment();
    if (options.merge && !copyMergeTrack(environment))
        return false;
    const std::optional<QSize> size = options.frameSize();
    const QString canvas = environment.dataDir + u"BlackCanvas.jpg"_s;
    QFile::remove(canvas);
    // Outside the merge mode a canvas that cannot be copied leaves the letterbox frames without
    // their base picture; those videos then fail on their own.
    const bool copied = QFile::copy(installFolder() + u"BlackCanvas.dll"_s, canvas);
    if (copied && size)
        ZoomPic(canvas, canvas, size->width(), size->height());
    if (!options.merge)
        return true;
    // Only a run that goes ahead starts an encoder.
    if (copied)
        startSilentTrackCut(environment, options);
    return copied;
}

void RunDriver::run()
{
    if (m_running)
        return;
    m_running = true;
    m_closing = false;
    if (!prepareRunFiles()) {
        refuseMissingResources();
        m_running = false;
        return;
    }

    const RunOptions options = m_host.runOptions();
    m_host.setRunLocked(true);
    storeSourceFolder(1, options.picDir);
    storeSourceFolder(2, options.mustDir);
    storeSourceFolder(3, options.audioDir);
    removeStaleTemporaryOutputs(options.outputDir);
    // This window's own leftovers of earlier runs go at once, whatever their age.
    (void)removeStrandedOutputs();
    m_host.setStopVisible(true);
    m_host.setVideosMade(0);
    m_host.setStopRequested(false);
    m_host.setClockRunning(true);

    const int failedAttempts = makeVideos();

    FinishRun(m_host, closing() ? FinishReason::Closing : FinishReason::Ended, failedAttempts);
    m_running = false;
}

int RunDriver::makeVideos()
{
    const auto isClosing = [this] { return closing(); };
    // The options stay as the run started with them; the pick lists may change between passes.
    const RunOptions options = m_host.runOptions();
    // The worker mode shares the run out among worker programs; the merge mode never does.
    if (options.useWorkers && !options.merge) {
        runWorkers(m_host, isClosing);
        return 0;
    }
    const QSize frameSize = options.frameSize().value_or(QSize());
    const int runLimit = options.runLimit();
    // Opened once: whatever is later put under its name, the run works in this folder.
    const Result<DirectoryHandle> tmpFolder
        = openTmpFolder(m_host.runEnvironment().tmpRoot, TMP_FOLDER_NAME);
    int failed = 0;
    for (int pass = 1;; ++pass) {
        if (options.onePerPicture && pass > m_host.runLists().pictureFiles.size())
            return failed;
        const VideoRequest request { options.outputDir,
                                     tmpFolder,
                                     options.requiredPosition,
                                     frameSize,
                                     options.picturesPerVideo,
                                     options.outputType,
                                     pass };
        std::optional<MergeClip> merge;
        if (options.merge)
            merge.emplace(
                options, m_host.runEnvironment(), tmpFolder ? tmpFolder->path() : QString());
        const VideoOutcome outcome
            = MakeOneVideo(m_host, request, isClosing, merge ? &*merge : nullptr);
        if (outcome == VideoOutcome::Aborted || closing())
            return failed;
        // A skipped video or join leaves its reason in the status line.
        const bool made
            = merge ? joinMergedVideo(m_host, *merge, isClosing) : outcome == VideoOutcome::Made;
        if (closing())
            return failed;
        if (made)
            m_host.setStatus(passText(
                options.merge, { m_host.videosMade(), options.limitRun, options.runLimitText }));
        else
            ++failed;
        m_host.pumpEvents();
        // Attempts, not finished videos, bound the run: a folder of broken files cannot keep
        // it going for ever.
        if (closing() || !options.limitRun || m_host.stopRequested() || runLimit <= pass)
            return failed;
    }
}

bool RunDriver::closing()
{
    if (!m_closing && m_host.closeConfirmed())
        requestClose();
    return m_closing;
}

void RunDriver::requestClose()
{
    if (!m_running)
        return;
    m_closing = true;
    // Only the run's own encoder: a kill by name hits every process of that name, and the
    // window's close ends the 64-bit encoders itself.
    const QString encoder = m_host.runEnvironment().encoderExe;
    for (int turn = 0; turn < ENCODER_KILL_TURNS && IsProcessRunning(encoder); ++turn)
        KillProcessByName(encoder);
}
