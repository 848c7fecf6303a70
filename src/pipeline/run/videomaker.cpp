#include "videomaker.h"

#include "imaging/pictureservices.h"
#include "platform/directoryhandle.h"
#include "platform/sourcefile.h"
#include "media/mediaprobes.h"
#include "pipeline/encoder/audiocodecoption.h"
#include "pipeline/encoder/encoderarguments.h"
#include "pipeline/encoder/encoderrun.h"
#include "pipeline/encoder/outputnames.h"
#include "pipeline/merge/mergevideo.h"
#include "pipeline/run/framebudget.h"
#include "pipeline/run/framecomposer.h"
#include "pipeline/run/picking.h"
#include "pipeline/run/runhost.h"
#include "pipeline/run/runtexts.h"

using namespace Qt::StringLiterals;

namespace {

// Clears the selection marks of the lists when the call ends, however it ends.
class ListMarks
{
public:
    ListMarks(RunHost &host, const VideoPlan &plan)
        : m_host(host)
        , m_plan(plan)
    { }
    ~ListMarks()
    {
        for (const int position : m_plan.requiredMarks) {
            m_host.setListMark(PickList::RequiredFiles, position, false);
            m_host.setListMark(PickList::Required, position, false);
        }
        for (const int position : m_plan.pictureMarks) {
            m_host.setListMark(PickList::PictureFiles, position, false);
            m_host.setListMark(PickList::Pictures, position, false);
        }
        if (m_plan.audioMark >= 0) {
            m_host.setListMark(PickList::AudioFiles, m_plan.audioMark, false);
            m_host.setListMark(PickList::Audio, m_plan.audioMark, false);
        }
    }
    ListMarks(const ListMarks &) = delete;
    ListMarks &operator=(const ListMarks &) = delete;

    void mark(const DrawnPicture &picture)
    {
        m_host.setListMark(picture.list, picture.position, true);
    }

private:
    RunHost &m_host;
    const VideoPlan &m_plan;
};

RunCounts runCounts(const RunHost &host, const RunOptions &options)
{
    return { host.videosMade(), options.limitRun, options.runLimitText };
}

QString fileName(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// What the skip text names: the drawn audio file, else the first picture of the row.
QString videoName(const VideoPlan &plan)
{
    if (plan.audioMark >= 0)
        return fileName(plan.audioPath);
    return plan.pictures.isEmpty() ? QString() : fileName(plan.pictures.constFirst().path);
}

} // namespace

VideoOutcome MakeOneVideo(RunHost &host,
                          const VideoRequest &request,
                          const std::function<bool()> &closing,
                          MergeClip *merge)
{
    const RunOptions options = host.runOptions();
    const RunLists lists = host.runLists();
    const RunEnvironment environment = host.runEnvironment();
    const RandomValues random = timeOfDayRandom();
    PictureDrawer drawer(options, lists, random);
    VideoPlan plan;
    ListMarks marks(host, plan);
    const auto skipped = [&](const QString &reason) {
        host.setStatus(skippedVideoText(reason, videoName(plan), runCounts(host, options)));
        return VideoOutcome::Failed;
    };

    if (merge) {
        if (!drawMainVideo(host, lists.mainVideos, random, *merge, plan))
            return VideoOutcome::Failed;
    } else {
        if (request.frameSize.isEmpty())
            return VideoOutcome::Failed;
        plan.width = request.frameSize.width();
        plan.height = request.frameSize.height();
    }

    host.setStatus(DRAWING_TEXT);
    const bool drawn = drawer.drawPictures(
        plan, request.requiredPosition, request.picturesPerVideo, request.counter);
    for (const DrawnPicture &picture : std::as_const(plan.pictures))
        marks.mark(picture);
    if (!drawn)
        return skipped(NO_PICTURES_REASON);

    host.setStatus(FRAMES_TEXT);
    if (!drawer.drawAudio(
            plan, environment.dataDir, request.requiredPosition, request.picturesPerVideo))
        return skipped(NO_AUDIO_REASON);
    // The merge mode's clips last ClipSeconds over the silent track, whatever Mute says: that
    // track may still be being cut, and its length is padded beyond the clip's.
    const bool withAudio = !options.mute && !merge;
    // Held from the probe until the encoder has ended, which reads it through this handle: a
    // FIFO put under its name meanwhile would hold the encoder in its open() for ever.
    std::unique_ptr<QFile> audio;
    if (withAudio) {
        host.setListMark(PickList::AudioFiles, plan.audioMark, true);
        audio = openSourceFile(plan.audioPath).value_or(nullptr);
        plan.duration = audio ? GetAudioDuration(openedFilePath(*audio)) : 0;
    }
    // A file that is not audio (or a clip length of 0) gives no frames to show.
    if (plan.duration <= 0)
        return skipped(AUDIO_UNREADABLE_REASON);
    const FrameBudget budget = frameBudget(plan.duration, plan.slotCount);
    plan.totalFrames = budget.totalFrames;
    plan.framesPerSlot = budget.framesPerSlot;

    host.setStatus(CLEANING_TEXT);
    if (!*request.tmpFolder)
        return skipped(withCause(TMP_FOLDER_REASON, request.tmpFolder->error()));
    const DirectoryHandle &heldTmpFolder = request.tmpFolder->value();
    if (const Result<void> emptied = heldTmpFolder.removeContents(); !emptied)
        return skipped(withCause(TMP_FOLDER_REASON, emptied.error()));
    const QString tmpFolder = heldTmpFolder.path();
    plan.frameCounter = 1;
    const EncoderLocation encoder { environment.encoderExe, environment.encoderDir };
    if (merge)
        merge->startExtraction(encoder);
    const QString canvas = environment.dataDir + u"BlackCanvas.jpg"_s;
    // Every main video has a size of its own.
    if (options.effect != 0 || merge)
        ZoomPic(canvas, canvas, plan.width, plan.height);

    const FrameComposer::Settings settings { tmpFolder,
                                             environment.dataDir,
                                             options.stretchToFrame,
                                             options.effect,
                                             options.onePerPicture };
    FrameComposer composer(settings, host.zoomRect());
    const auto replace = [&](int index) -> std::optional<QString> {
        const std::optional<DrawnPicture> next = drawer.replace(plan, index);
        if (!next)
            return std::nullopt;
        marks.mark(*next);
        return next->path;
    };
    const auto step = [&](int frameCounter) {
        host.setStatus(frameProgressText(frameCounter, plan.totalFrames, runCounts(host, options)));
        host.pumpEvents();
        return !closing();
    };
    if (!composer.compose(plan, replace, step)) {
        if (closing())
            return VideoOutcome::Aborted;
        if (merge)
            merge->abandon(encoder);
        return skipped(PICTURES_UNREADABLE_REASON);
    }
    if (merge) {
        const auto mark = [&marks](const DrawnPicture &picture) { marks.mark(picture); };
        return encodeMergePieces(
            host, *merge, plan, drawer, request, settings, mark, step, closing);
    }

    const Result<QString> temporary
        = createTemporaryOutput(request.outputFolder, request.outputType);
    if (!temporary)
        return skipped(withCause(OUTPUT_FOLDER_REASON, temporary.error()));
    const QString framePattern = chooseFramePattern(tmpFolder);
    const int frames = framesInSequence(tmpFolder, framePattern);
    const PlannedVideo planned = plannedVideo(withAudio, plan.duration, frames);
    const QString audioSource = audio ? openedFilePath(*audio) : plan.audioPath;
    // Only the video with audio takes the codec option: a mute one is not probed for it.
    const QString audioCodec
        = withAudio ? audioCodecOptionFor(audioSource, request.outputType) : QString();
    StartEncoder(encoder,
                 makeOneVideoArguments(
                     options, tmpFolder, audioSource, framePattern, *temporary, 0, 0, audioCodec));
    WaitForEncoder(encoder,
                   [&host](const QString &text) { host.setStatus(text); },
                   { options.limitRun, host.videosMade(), options.runLimitText, { *temporary } });
    if (closing()) {
        discardTemporaryOutput(*temporary);
        return VideoOutcome::Aborted;
    }
    const CheckedOutput output
        = publishCheckedOutput(*temporary, planned, [&](const QString &temporaryPath) {
              return publishOutput(temporaryPath, host.videosMade(), plan.audioBaseName);
          });
    if (output.outcome == CheckedOutput::NotAVideo)
        return skipped(ENCODING_FAILED_REASON);
    if (output.outcome == CheckedOutput::NotPublished)
        return skipped(OUTPUT_FOLDER_REASON);
    plan.outputPath = output.path;
    host.setVideosMade(host.videosMade() + 1);
    host.setStatus(videoDoneText(runCounts(host, options)));
    return VideoOutcome::Made;
}
