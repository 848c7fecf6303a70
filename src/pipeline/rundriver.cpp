#include "rundriver.h"

#include <QFile>

#include "encoderrun.h"
#include "finishrun.h"
#include "installfolder.h"
#include "pictureservices.h"
#include "processes.h"
#include "runhost.h"
#include "runtexts.h"
#include "settingsstore.h"
#include "tmpfolder.h"
#include "videomaker.h"

using namespace Qt::StringLiterals;

namespace {

// Kills by name end one process per call; a few more turns than encoders a run starts.
constexpr int ENCODER_KILL_TURNS = 10;

} // namespace

RunDriver::RunDriver(RunHost &host)
    : m_host(host)
{ }

void RunDriver::prepareRunFiles()
{
    const RunOptions options = m_host.runOptions();
    int width = 0;
    int height = 0;
    const bool sized = options.frameSize(width, height);
    const QString canvas = m_host.runEnvironment().dataDir + u"BlackCanvas.jpg"_s;
    QFile::remove(canvas);
    // Outside the merge mode a canvas that cannot be copied leaves the letterbox frames without
    // their base picture; those videos then fail on their own.
    if (QFile::copy(installFolder() + u"BlackCanvas.dll"_s, canvas) && sized)
        ZoomPic(canvas, canvas, width, height);
}

void RunDriver::run()
{
    if (m_running)
        return;
    m_running = true;
    m_closing = false;
    prepareRunFiles();

    const RunOptions options = m_host.runOptions();
    m_host.setRunLocked(true);
    storeSourceFolder(1, options.picDir);
    storeSourceFolder(2, options.mustDir);
    storeSourceFolder(3, options.audioDir);
    m_host.setStopVisible(true);
    m_host.setVideosMade(0);
    m_host.setStopRequested(false);
    m_host.setClockRunning(true);

    makeVideos();

    FinishRun(m_host, m_closing ? FinishReason::Closing : FinishReason::Ended);
    m_running = false;
}

void RunDriver::makeVideos()
{
    const auto closing = [this] { return m_closing; };
    // The merge mode joins its clips with main videos and the worker mode shares the run out
    // among worker programs; neither is made by this driver.
    if (m_host.runOptions().merge || m_host.runOptions().useWorkers)
        return;
    for (int pass = 1;; ++pass) {
        const RunOptions options = m_host.runOptions();
        if (options.onePerPicture && pass > m_host.runLists().pictureFiles.size())
            return;
        const VideoRequest request { options.outputDir,
                                     TMP_FOLDER_NAME,
                                     options.requiredPosition,
                                     options.outputSize,
                                     options.picturesPerVideo,
                                     options.outputType,
                                     pass };
        if (MakeOneVideo(m_host, request, closing) == VideoOutcome::Aborted || m_closing)
            return;
        m_host.setStatus(
            passText(false, { m_host.videosMade(), options.limitRun, options.runLimitText }));
        m_host.pumpEvents();
        // Attempts, not finished videos, bound the run: a folder of broken files cannot keep
        // it going for ever.
        if (m_closing || !options.limitRun || m_host.stopRequested() || options.runLimit() <= pass)
            return;
    }
}

void RunDriver::requestClose()
{
    if (!m_running)
        return;
    m_closing = true;
    const RunEnvironment environment = m_host.runEnvironment();
    for (const QString &name : { environment.encoderExe, FALLBACK_ENCODER }) {
        for (int turn = 0; turn < ENCODER_KILL_TURNS && IsProcessRunning(name); ++turn)
            KillProcessByName(name);
    }
}
