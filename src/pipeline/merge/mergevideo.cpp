/*
 * Takes a merged video from the draw of its main video to the join. The draw comes first because
 * it sets the frame size in the plan, which the tail's frames take over; then the optional tail is
 * composed, the encoders are started and waited for, and the join follows. One MergeClip carries
 * the chosen video and the pieces through these steps, while the host supplies options, counts and
 * status texts. Wherever the encoding stops early, closing() decides between Aborted and Failed.
 */
#include "mergevideo.h"

#include "pipeline/merge/joinclips.h"
#include "pipeline/merge/mergetail.h"
#include "pipeline/run/runhost.h"

bool drawMainVideo(RunHost &host,
                   const QStringList &mainVideos,
                   const RandomValues &random,
                   MergeClip &merge,
                   VideoPlan &plan)
{
    // An index below 0 means there is nothing to draw; it has to be caught before at(), which
    // needs a valid position.
    const int position = RandomListIndex(int(mainVideos.size()), random);
    if (position < 0)
        return false;
    // Selected before the size is read, so the list points at the drawn video even when that video
    // turns out unusable.
    host.selectMainVideo(position);
    if (!merge.chooseMainVideo(mainVideos.at(position)))
        return false;
    plan.width = merge.mainVideo().width;
    plan.height = merge.mainVideo().height;
    host.setOutputSize(frameSizeText(merge.mainVideo()));
    return true;
}

VideoOutcome encodeMergePieces(RunHost &host,
                               MergeClip &merge,
                               VideoPlan &plan,
                               PictureDrawer &drawer,
                               const VideoRequest &request,
                               FrameComposer::Settings clipSettings,
                               const std::function<void(const DrawnPicture &)> &mark,
                               const FrameComposer::Step &step,
                               const std::function<bool()> &closing)
{
    const RunOptions options = host.runOptions();
    const RunEnvironment environment = host.runEnvironment();
    if (merge.renewsTail()) {
        // clipSettings is this function's own copy, so pointing it at the tail's folder leaves the
        // caller's settings as they were.
        clipSettings.tmpFolder = merge.tailFrameFolder();
        if (!composeTailFrames(plan,
                               drawer,
                               request.requiredPosition,
                               std::move(clipSettings),
                               host.zoomRect(),
                               mark,
                               step)) {
            // The window's close is asked about first: a tail cut short by it returns Aborted
            // without abandon(), which is kept for a real failure.
            if (closing())
                return VideoOutcome::Aborted;
            merge.abandon({ environment.encoderExe, environment.encoderDir });
            return VideoOutcome::Failed;
        }
    }
    const EncoderLocation encoder { environment.encoderExe, environment.encoderDir };
    if (!merge.startEncodes(encoder))
        return closing() ? VideoOutcome::Aborted : VideoOutcome::Failed;
    WaitForEncoder(
        encoder,
        [&host](const QString &text) { host.setStatus(text); },
        { options.limitRun, host.videosMade(), options.runLimitText, merge.sizeFiles() });
    // Asked once more because the window may close during the wait; such a video is not reported
    // as Made.
    return closing() ? VideoOutcome::Aborted : VideoOutcome::Made;
}

bool joinMergedVideo(RunHost &host, const MergeClip &merge, const std::function<bool()> &closing)
{
    const RunOptions options = host.runOptions();
    // The join works on this local count, which goes back to the host whatever the join returns.
    int made = host.videosMade();
    const bool joined = JoinClipWithMain(
        merge,
        options,
        host.runEnvironment(),
        made,
        [&host](const QString &text) { host.setStatus(text); },
        [&host] { host.pumpEvents(); },
        closing);
    host.setVideosMade(made);
    return joined;
}
