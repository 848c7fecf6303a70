#pragma once

#include <optional>

// What frame k (the step, from 1) of the n frames that a picture gets shows under each effect.
// n is at least 1; a comparison with n / 2 uses the exact half (for n = 7 the first half is
// frames 1 to 3), and a fraction becomes the nearest whole number, halves to the even one.

// Effect indexes of the effect list.
inline constexpr int EFFECT_NONE = 0;
inline constexpr int EFFECT_FADE = 1;
inline constexpr int EFFECT_ZOOM_IN_OUT = 2;
inline constexpr int EFFECT_ZOOM_IN = 3;
inline constexpr int EFFECT_BLUR = 4;

// A crop rectangle in the picture's pixels. The caller keeps one across calls: the zoom-in of
// pictures with 200 frames or more stores frame 100's rectangle here, and their zoom-out widens it.
struct ZoomRect
{
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ZoomRect &, const ZoomRect &) = default;
};

// Opacity in percent of the picture over the black canvas; nothing when the frame is the picture
// unchanged (the middle of pictures with 100 frames or more).
std::optional<int> fadeOpacity(int step, int frameCount);

// Blur amount, 0 (sharp) to 100.
int blurAmount(int step, int frameCount);

// The rectangle of a picture of width x height that zoom frame `step` scales up to the frame;
// nothing when the frame is the picture unchanged (the second half under the zoom-in effect).
// canvasRatio is the canvas height divided by its width; it sets how fast the zoom-out widens the
// rectangle's height. The zoom-out stops at the whole picture: no rectangle reaches beyond it.
std::optional<ZoomRect> zoomCrop(int effect,
                                 int step,
                                 int frameCount,
                                 int width,
                                 int height,
                                 double canvasRatio,
                                 ZoomRect &zoomRect);
