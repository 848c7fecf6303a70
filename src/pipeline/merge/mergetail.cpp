/*
 * Gives a merged video its second row of pictures, planned apart from the clip but measured by it.
 * A fresh plan takes frame size, slot count and frame counts from the clip's plan, is filled by
 * the clip's drawer, and goes to a composer that turns to the same drawer for replacements. The
 * marks gathered on the way return to the clip's plan.
 */
#include "mergetail.h"

#include "platform/fileops.h"

namespace {

bool drawAndCompose(VideoPlan &tail,
                    const VideoPlan &clipPlan,
                    PictureDrawer &drawer,
                    int requiredPosition,
                    FrameComposer &composer,
                    const std::function<void(const DrawnPicture &)> &mark,
                    const FrameComposer::Step &step)
{
    tail.width = clipPlan.width;
    tail.height = clipPlan.height;
    const bool drawn = drawer.drawTailPictures(tail, requiredPosition, clipPlan.slotCount);
    // Comes before the failure check, so pictures drawn ahead of a failure are marked too.
    for (const DrawnPicture &picture : std::as_const(tail.pictures))
        mark(picture);
    if (!drawn)
        return false;
    tail.slotCount = clipPlan.slotCount;
    tail.totalFrames = clipPlan.totalFrames;
    tail.framesPerSlot = clipPlan.framesPerSlot;
    // Numbering starts again at 1, which the clip's frames survive because the tail has its own
    // folder.
    tail.frameCounter = 1;
    const auto replace = [&](int index) -> std::optional<QString> {
        const std::optional<DrawnPicture> next = drawer.replace(tail, index);
        if (!next)
            return std::nullopt;
        mark(*next);
        return next->path;
    };
    return composer.compose(tail, replace, step);
}

} // namespace

bool composeTailFrames(VideoPlan &clipPlan,
                       PictureDrawer &drawer,
                       int requiredPosition,
                       FrameComposer::Settings settings,
                       ZoomRect &zoomRect,
                       const std::function<void(const DrawnPicture &)> &mark,
                       const FrameComposer::Step &step)
{
    if (!makeSureDirectoryPathExists(settings.tmpFolder))
        return false;
    // The folder must be made first: settings is moved from here and its tmpFolder can no longer
    // be relied on.
    FrameComposer composer(std::move(settings), zoomRect);
    VideoPlan tail;
    const bool composed
        = drawAndCompose(tail, clipPlan, drawer, requiredPosition, composer, mark, step);
    // Runs whether or not the composition succeeded, so the positions of a failed tail are not
    // lost with the local plan.
    clipPlan.requiredMarks += tail.requiredMarks;
    clipPlan.pictureMarks += tail.pictureMarks;
    return composed;
}
