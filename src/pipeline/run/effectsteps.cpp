#include "effectsteps.h"

#include <algorithm>
#include <cmath>

#include <QRect>

namespace {

// Pictures this long fade and blur over 50 frames at either end and zoom over 100.
constexpr int LONG_FADE = 100;
constexpr int LONG_ZOOM = 200;
constexpr int EDGE_FRAMES = 50;
constexpr int ZOOM_FRAMES = 100;

// The nearest whole number, halves to the even one (the default rounding mode).
int nearest(double value)
{
    return int(std::nearbyint(value));
}

bool inFirstHalf(int step, int frameCount)
{
    return 2 * step <= frameCount;
}

// q = 1 crops the middle half of the picture, q = 0 the whole picture.
ZoomRect middleCrop(double q, int width, int height)
{
    const int x = nearest(q * width * 0.25);
    const int y = nearest(q * height * 0.25);
    return { x, y, width - 2 * x, height - 2 * y };
}

ZoomRect withinPicture(const ZoomRect &crop, int width, int height)
{
    const QRect picture(0, 0, width, height);
    const QRect inside = QRect(crop.x, crop.y, crop.width, crop.height).intersected(picture);
    const QRect shown = inside.isEmpty() ? picture : inside;
    return { shown.x(), shown.y(), shown.width(), shown.height() };
}

} // namespace

std::optional<int> fadeOpacity(int step, int frameCount)
{
    const int k = step;
    const int n = frameCount;
    if (n >= LONG_FADE) {
        if (k <= EDGE_FRAMES)
            return 2 * (k - 1);
        if (k < n - EDGE_FRAMES)
            return std::nullopt;
        return std::max(2 * (n - k - 1), 0);
    }
    return inFirstHalf(k, n) ? 2 * (k - 1) : 2 * (n - k + 1);
}

int blurAmount(int step, int frameCount)
{
    const int k = step;
    const int n = frameCount;
    if (n >= LONG_FADE) {
        if (k <= EDGE_FRAMES)
            return 100 - 2 * k;
        if (k > n - EDGE_FRAMES)
            return 100 - 2 * (n - k);
        return 0;
    }
    if (inFirstHalf(k, n))
        return nearest(k * 100.0 / n / 2);
    return nearest(100 - (n - k) * 100.0 / n / 2);
}

std::optional<ZoomRect> zoomCrop(int effect,
                                 int step,
                                 int frameCount,
                                 int width,
                                 int height,
                                 double canvasRatio,
                                 ZoomRect &zoomRect)
{
    const int k = step;
    const int n = frameCount;
    ZoomRect crop;
    if (n >= LONG_ZOOM) {
        if (k <= ZOOM_FRAMES) {
            crop = middleCrop(k / double(ZOOM_FRAMES), width, height);
            zoomRect = crop;
        } else if (effect == EFFECT_ZOOM_IN) {
            return std::nullopt;
        } else {
            // Two pixels wider on either side per frame, the height in the canvas's proportion.
            const int s = k - ZOOM_FRAMES;
            const ZoomRect &start = zoomRect;
            crop = { start.x - 2 * s,
                     nearest(start.y - 2 * s * canvasRatio),
                     start.width + 4 * s,
                     nearest(4 * s * canvasRatio + start.height) };
        }
    } else if (inFirstHalf(k, n)) {
        crop = middleCrop(k / (n / 2.0), width, height);
    } else if (effect == EFFECT_ZOOM_IN) {
        return std::nullopt;
    } else {
        crop = middleCrop((n - k) / (n / 2.0), width, height);
    }
    return withinPicture(crop, width, height);
}
