#include "framebudget.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

int roundHalfEven(double value)
{
    return static_cast<int>(std::nearbyint(value));
}

FrameBudget frameBudget(double durationSeconds, int slotCount)
{
    FrameBudget budget;
    budget.totalFrames = roundHalfEven(durationSeconds * FRAMES_PER_SECOND);
    budget.framesPerSlot = slotCount > 0 ? budget.totalFrames / slotCount : 0;
    return budget;
}

PlannedVideo plannedVideo(bool withAudio, double audioSeconds, int frames)
{
    return { withAudio, std::max(audioSeconds, double(frames) / FRAMES_PER_SECOND), frames };
}

CanvasPlacement letterbox(int pictureWidth, int pictureHeight, int frameWidth, int frameHeight)
{
    const double ratio = static_cast<double>(pictureWidth) / pictureHeight;
    CanvasPlacement placement;
    placement.width = frameWidth;
    placement.height = roundHalfEven(frameWidth / ratio);
    if (placement.height > frameHeight) {
        placement.height = frameHeight;
        placement.width = roundHalfEven(frameHeight * ratio);
    }
    placement.x = roundHalfEven((frameWidth - placement.width) / 2.0);
    placement.y = roundHalfEven((frameHeight - placement.height) / 2.0);
    return placement;
}

QString frameFileName(int frame, bool sevenDigits)
{
    return u"%1.jpg"_s.arg(frame, sevenDigits ? 7 : 6, 10, QLatin1Char('0'));
}
