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

// The steps of one MakeOneVideo call, in their order, over what they share. A step that fails
// returns the reason that the status line gives for the skipped video.
class OneVideo
{
public:
    OneVideo(RunHost &host,
             const VideoRequest &request,
             const std::function<bool()> &closing,
             MergeClip *merge)
        : m_host(host)
        , m_request(request)
        , m_closing(closing)
        , m_merge(merge)
        , m_options(host.runOptions())
        , m_lists(host.runLists())
        , m_environment(host.runEnvironment())
        , m_drawer(m_options, m_lists, m_random)
        , m_marks(host, m_plan)
        , m_encoder { m_environment.encoderExe, m_environment.encoderDir }
    { }

    VideoOutcome make();

private:
    using Failure = std::optional<QString>;

    // The frame size: the size of a main video drawn from List1 in the merge mode (which says
    // why when it cannot be read), else the request's. False ends the call.
    bool takeFrameSize();
    Failure drawPictures();
    // The audio and the video's length: the dubbing's, probed through a handle that is held
    // until the encoder has ended, or the merge clip's length.
    Failure takeAudioAndLength();
    // Empties the run's temporary folder; in the merge mode starts the main video's extraction,
    // and with an effect or in the merge mode sizes the black canvas to the frame.
    Failure prepareTmpFolder();
    // Writes the frames. Nothing once they are all written; otherwise Aborted when the window
    // closes meanwhile, else Failed with the reason in the status line.
    std::optional<VideoOutcome> composeFrames();
    // Encodes frames and dubbing into a temporary output, waits for the encoder and publishes
    // the output once it proves to be the planned video.
    VideoOutcome encodeAndPublish();

    VideoOutcome skipped(const QString &reason);
    RunCounts runCounts() const
    {
        return { m_host.videosMade(), m_options.limitRun, m_options.runLimitText };
    }
    // After every frame step: the progress text, and events; false once the window closes.
    bool step(int frameCounter);

    RunHost &m_host;
    const VideoRequest &m_request;
    const std::function<bool()> &m_closing;
    MergeClip *m_merge;
    const RunOptions m_options;
    const RunLists m_lists;
    const RunEnvironment m_environment;
    const RandomValues m_random = timeOfDayRandom();
    PictureDrawer m_drawer;
    VideoPlan m_plan;
    ListMarks m_marks;
    const EncoderLocation m_encoder;
    // The merge mode's clips last clipSeconds() over the silent track, whatever mute says: that
    // track may still be being cut, and its length is padded beyond the clip's.
    const bool m_withAudio = !m_options.mute && !m_merge;
    // Held from the probe until the encoder has ended, which reads it through this handle: a
    // FIFO put under its name meanwhile would hold the encoder in its open() for ever.
    std::unique_ptr<QFile> m_audio;
    QString m_tmpFolder; // the held folder's path()
    std::optional<FrameComposer::Settings> m_settings;
};

VideoOutcome OneVideo::make()
{
    if (!takeFrameSize())
        return VideoOutcome::Failed;
    if (const Failure reason = drawPictures())
        return skipped(*reason);
    if (const Failure reason = takeAudioAndLength())
        return skipped(*reason);
    if (const Failure reason = prepareTmpFolder())
        return skipped(*reason);
    if (const std::optional<VideoOutcome> ended = composeFrames())
        return *ended;
    if (m_merge) {
        const auto mark = [this](const DrawnPicture &picture) { m_marks.mark(picture); };
        return encodeMergePieces(
            m_host,
            *m_merge,
            m_plan,
            m_drawer,
            m_request,
            *m_settings,
            mark,
            [this](int frameCounter) { return step(frameCounter); },
            m_closing);
    }
    return encodeAndPublish();
}

bool OneVideo::takeFrameSize()
{
    if (m_merge)
        return drawMainVideo(m_host, m_lists.mainVideos, m_random, *m_merge, m_plan);
    if (m_request.frameSize.isEmpty())
        return false;
    m_plan.width = m_request.frameSize.width();
    m_plan.height = m_request.frameSize.height();
    return true;
}

OneVideo::Failure OneVideo::drawPictures()
{
    m_host.setStatus(DRAWING_TEXT);
    const bool drawn = m_drawer.drawPictures(
        m_plan, m_request.requiredPosition, m_request.picturesPerVideo, m_request.counter);
    for (const DrawnPicture &picture : std::as_const(m_plan.pictures))
        m_marks.mark(picture);
    if (!drawn)
        return NO_PICTURES_REASON;
    return std::nullopt;
}

OneVideo::Failure OneVideo::takeAudioAndLength()
{
    m_host.setStatus(FRAMES_TEXT);
    if (!m_drawer.drawAudio(
            m_plan, m_environment.dataDir, m_request.requiredPosition, m_request.picturesPerVideo))
        return NO_AUDIO_REASON;
    if (m_withAudio) {
        m_host.setListMark(PickList::AudioFiles, m_plan.audioMark, true);
        m_audio = openSourceFile(m_plan.audioPath).value_or(nullptr);
        m_plan.duration = m_audio ? GetAudioDuration(openedFilePath(*m_audio)) : 0;
    }
    // A file that is not audio (or a clip length of 0) gives no frames to show.
    if (m_plan.duration <= 0)
        return AUDIO_UNREADABLE_REASON;
    const FrameBudget budget = frameBudget(m_plan.duration, m_plan.slotCount);
    m_plan.totalFrames = budget.totalFrames;
    m_plan.framesPerSlot = budget.framesPerSlot;
    return std::nullopt;
}

OneVideo::Failure OneVideo::prepareTmpFolder()
{
    m_host.setStatus(CLEANING_TEXT);
    if (!m_request.tmpFolder)
        return withCause(TMP_FOLDER_REASON, m_request.tmpFolder.error());
    const DirectoryHandle &heldTmpFolder = m_request.tmpFolder.value();
    if (const Result<void> emptied = heldTmpFolder.removeContents(); !emptied)
        return withCause(TMP_FOLDER_REASON, emptied.error());
    m_tmpFolder = heldTmpFolder.path();
    m_plan.frameCounter = 1;
    if (m_merge)
        m_merge->startExtraction(m_encoder);
    const QString canvas = m_environment.dataDir + u"BlackCanvas.jpg"_s;
    // Every main video has a size of its own.
    if (m_options.effect != 0 || m_merge)
        ZoomPic(canvas, canvas, m_plan.width, m_plan.height);
    return std::nullopt;
}

bool OneVideo::step(int frameCounter)
{
    m_host.setStatus(frameProgressText(frameCounter, m_plan.totalFrames, runCounts()));
    m_host.pumpEvents();
    return !m_closing();
}

std::optional<VideoOutcome> OneVideo::composeFrames()
{
    m_settings = FrameComposer::Settings { m_tmpFolder,
                                           m_environment.dataDir,
                                           m_options.stretchToFrame,
                                           m_options.effect,
                                           m_options.onePerPicture };
    FrameComposer composer(*m_settings, m_host.zoomRect());
    const auto replace = [this](int index) -> std::optional<QString> {
        const std::optional<DrawnPicture> next = m_drawer.replace(m_plan, index);
        if (!next)
            return std::nullopt;
        m_marks.mark(*next);
        return next->path;
    };
    if (composer.compose(m_plan, replace, [this](int frameCounter) { return step(frameCounter); }))
        return std::nullopt;
    if (m_closing())
        return VideoOutcome::Aborted;
    if (m_merge)
        m_merge->abandon(m_encoder);
    return skipped(PICTURES_UNREADABLE_REASON);
}

VideoOutcome OneVideo::encodeAndPublish()
{
    const Result<QString> temporary
        = createTemporaryOutput(m_request.outputFolder, m_request.outputType);
    if (!temporary)
        return skipped(withCause(OUTPUT_FOLDER_REASON, temporary.error()));
    const QString framePattern = chooseFramePattern(m_tmpFolder);
    const int frames = framesInSequence(m_tmpFolder, framePattern);
    const PlannedVideo planned = plannedVideo(m_withAudio, m_plan.duration, frames);
    const QString audioSource = m_audio ? openedFilePath(*m_audio) : m_plan.audioPath;
    // Only the video with audio takes the codec option: a mute one is not probed for it.
    const QString audioCodec
        = m_withAudio ? audioCodecOptionFor(audioSource, m_request.outputType) : QString();
    StartEncoder(
        m_encoder,
        makeOneVideoArguments(
            m_options, m_tmpFolder, audioSource, framePattern, *temporary, 0, 0, audioCodec));
    WaitForEncoder(
        m_encoder,
        [this](const QString &text) { m_host.setStatus(text); },
        { m_options.limitRun, m_host.videosMade(), m_options.runLimitText, { *temporary } });
    if (m_closing()) {
        discardTemporaryOutput(*temporary);
        return VideoOutcome::Aborted;
    }
    const CheckedOutput output
        = publishCheckedOutput(*temporary, planned, [this](const QString &temporaryPath) {
              return publishOutput(temporaryPath, m_host.videosMade(), m_plan.audioBaseName);
          });
    if (output.outcome == CheckedOutput::NotAVideo)
        return skipped(ENCODING_FAILED_REASON);
    if (output.outcome == CheckedOutput::NotPublished)
        return skipped(OUTPUT_FOLDER_REASON);
    m_plan.outputPath = output.path;
    m_host.setVideosMade(m_host.videosMade() + 1);
    m_host.setStatus(videoDoneText(runCounts()));
    return VideoOutcome::Made;
}

VideoOutcome OneVideo::skipped(const QString &reason)
{
    m_host.setStatus(skippedVideoText(reason, videoName(m_plan), runCounts()));
    return VideoOutcome::Failed;
}

} // namespace

VideoOutcome MakeOneVideo(RunHost &host,
                          const VideoRequest &request,
                          const std::function<bool()> &closing,
                          MergeClip *merge)
{
    return OneVideo(host, request, closing, merge).make();
}
