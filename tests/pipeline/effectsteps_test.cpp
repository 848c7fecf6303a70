#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "pipeline/run/effectsteps.h"

namespace {

constexpr std::nullopt_t UNCHANGED = std::nullopt;

TEST(EffectSteps, FadeOpacity)
{
    const struct
    {
        int frameCount;
        int step;
        std::optional<int> opacity;
    } cases[] = {
        // 100 frames: 0 to 98 over frames 1 to 50, 96 at 51 down to 0 at 99 and 100.
        { 100, 1, 0 },
        { 100, 2, 2 },
        { 100, 50, 98 },
        { 100, 51, 96 },
        { 100, 98, 2 },
        { 100, 99, 0 },
        { 100, 100, 0 },
        // Longer pictures show their middle unchanged.
        { 102, 50, 98 },
        { 102, 51, UNCHANGED },
        { 102, 52, 98 },
        { 300, 150, UNCHANGED },
        { 300, 250, 98 },
        { 300, 300, 0 },
        // Short pictures: the first half by exact halves (frames 1 to 3 of 7).
        { 7, 3, 4 },
        { 7, 4, 8 },
        { 7, 7, 2 },
        { 1, 1, 2 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.step << " of " << c.frameCount);
        EXPECT_EQ(fadeOpacity(c.step, c.frameCount), c.opacity);
    }
    std::vector<int> tenFrames;
    for (int step = 1; step <= 10; ++step)
        tenFrames.push_back(fadeOpacity(step, 10).value_or(-1));
    EXPECT_EQ(tenFrames, (std::vector<int> { 0, 2, 4, 6, 8, 10, 8, 6, 4, 2 }));
}

TEST(EffectSteps, BlurAmount)
{
    std::vector<int> tenFrames;
    for (int step = 1; step <= 10; ++step)
        tenFrames.push_back(blurAmount(step, 10));
    EXPECT_EQ(tenFrames, (std::vector<int> { 5, 10, 15, 20, 25, 80, 85, 90, 95, 100 }));

    const struct
    {
        int frameCount;
        int step;
        int amount;
    } cases[] = {
        { 100, 1, 98 },
        { 100, 50, 0 },
        { 100, 51, 2 },
        { 100, 100, 100 },
        { 250, 120, 0 },
        { 250, 201, 2 },
        // Halves go to the even neighbour: 2.5 gives 2, 7.5 gives 8, 97.5 gives 98.
        { 20, 1, 2 },
        { 20, 3, 8 },
        { 20, 19, 98 },
        { 7, 3, 21 },
        { 7, 4, 79 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << c.step << " of " << c.frameCount);
        EXPECT_EQ(blurAmount(c.step, c.frameCount), c.amount);
    }
}

TEST(EffectSteps, ZoomCropOfLongPictures)
{
    // 960 x 540 on a canvas of the same proportions, frames made in order.
    const double canvasRatio = 540.0 / 960.0;
    const struct
    {
        int effect;
        int step;
        std::optional<ZoomRect> crop;
    } cases[] = {
        { EFFECT_ZOOM_IN_OUT, 50, ZoomRect { 120, 68, 720, 404 } },
        { EFFECT_ZOOM_IN_OUT, 100, ZoomRect { 240, 135, 480, 270 } },
        { EFFECT_ZOOM_IN_OUT, 101, ZoomRect { 238, 134, 484, 272 } },
        { EFFECT_ZOOM_IN_OUT, 160, ZoomRect { 120, 68, 720, 405 } },
        { EFFECT_ZOOM_IN_OUT, 220, ZoomRect { 0, 0, 960, 540 } },
        // Beyond the whole picture the zoom-out stops widening.
        { EFFECT_ZOOM_IN_OUT, 221, ZoomRect { 0, 0, 960, 540 } },
        { EFFECT_ZOOM_IN_OUT, 300, ZoomRect { 0, 0, 960, 540 } },
        { EFFECT_ZOOM_IN, 100, ZoomRect { 240, 135, 480, 270 } },
        { EFFECT_ZOOM_IN, 101, UNCHANGED },
        { EFFECT_ZOOM_IN, 300, UNCHANGED },
    };
    ZoomRect zoomRect;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect << " frame " << c.step);
        EXPECT_EQ(zoomCrop(c.effect, c.step, 300, 960, 540, canvasRatio, zoomRect), c.crop);
    }
    // Frame 100 leaves its rectangle for the zoom-out, which does not change it.
    EXPECT_EQ(zoomRect, (ZoomRect { 240, 135, 480, 270 }));

    zoomRect = {};
    EXPECT_EQ(zoomCrop(EFFECT_ZOOM_IN_OUT, 50, 200, 960, 540, canvasRatio, zoomRect),
              (ZoomRect { 120, 68, 720, 404 }));
    EXPECT_EQ(zoomRect, (ZoomRect { 120, 68, 720, 404 }));
    EXPECT_EQ(zoomCrop(EFFECT_ZOOM_IN_OUT, 100, 200, 960, 540, canvasRatio, zoomRect),
              (ZoomRect { 240, 135, 480, 270 }));
    EXPECT_EQ(zoomCrop(EFFECT_ZOOM_IN_OUT, 200, 200, 960, 540, canvasRatio, zoomRect),
              (ZoomRect { 40, 22, 880, 495 }));
}

TEST(EffectSteps, ZoomCropOfShortPictures)
{
    const ZoomRect kept { 1, 2, 3, 4 };
    const struct
    {
        int effect;
        int frameCount;
        int step;
        std::optional<ZoomRect> crop;
    } cases[] = {
        { EFFECT_ZOOM_IN, 60, 15, ZoomRect { 120, 68, 720, 404 } },
        { EFFECT_ZOOM_IN, 60, 30, ZoomRect { 240, 135, 480, 270 } },
        { EFFECT_ZOOM_IN, 60, 31, UNCHANGED },
        { EFFECT_ZOOM_IN, 60, 60, UNCHANGED },
        { EFFECT_ZOOM_IN, 7, 3, ZoomRect { 206, 116, 548, 308 } },
        { EFFECT_ZOOM_IN, 7, 4, UNCHANGED },
        // 130.5 goes to the even 130.
        { EFFECT_ZOOM_IN_OUT, 60, 31, ZoomRect { 232, 130, 496, 280 } },
        { EFFECT_ZOOM_IN_OUT, 60, 60, ZoomRect { 0, 0, 960, 540 } },
        // Frame 100 of 199 lies past the exact half.
        { EFFECT_ZOOM_IN_OUT, 199, 100, ZoomRect { 239, 134, 482, 272 } },
        { EFFECT_ZOOM_IN_OUT, 1, 1, ZoomRect { 0, 0, 960, 540 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "effect " << c.effect << " frame " << c.step << " of " << c.frameCount);
        ZoomRect zoomRect = kept;
        EXPECT_EQ(zoomCrop(c.effect, c.step, c.frameCount, 960, 540, 0.5625, zoomRect), c.crop);
        EXPECT_EQ(zoomRect, kept);
    }
}

} // namespace
