#pragma once

#include <QString>

#include "effectsteps.h"

// JPEG quality of the frames that the blur and zoom effects write.
inline constexpr int EFFECT_JPEG_QUALITY = 94;

// Writes frame `step` (from 1) of the frameCount frames of one picture under an effect (1 to 4,
// effectsteps.h) as a JPEG file at target. canvas is the black canvas at the frame size, source the
// picture composed at the frame size (sourceWidth x sourceHeight); the zoom frames scale their crop
// rectangle to frameWidth x frameHeight on the canvas. zoomRect belongs to the caller and keeps its
// value between calls; frames are made in step order. A frame count below 1 counts as 1. When the
// frame cannot be made (an unreadable picture, a full disk), no file is left at target.
void MakeEffectFrame(const QString &canvas,
                     const QString &source,
                     const QString &target,
                     int effect,
                     int step,
                     int frameCount,
                     int sourceWidth,
                     int sourceHeight,
                     int frameWidth,
                     int frameHeight,
                     ZoomRect &zoomRect);
