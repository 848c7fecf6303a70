#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include "pipeline/run/effectsteps.h"

// JPEG quality of the frames that the blur and zoom effects write.
inline constexpr int EFFECT_JPEG_QUALITY = 94;

// What frame `step` (from 1) of the frameCount frames of one picture shows under an effect (1 to
// 4, effectsteps.h). Worked out in step order, because the zoom's rectangle carries over from
// frame to frame; drawing the frame from it needs nothing else.
struct EffectFrameRecipe
{
    int effect = EFFECT_NONE;
    bool unchanged = false; // the frame is the composed picture as it is
    int amount = 0; // the fade's opacity or the blur's amount
    ZoomRect crop; // the zooms' rectangle of the picture
};

// sourceSize is the composed picture's size, canvasRatio the canvas height divided by its width.
// A frame count below 1 counts as 1.
EffectFrameRecipe effectFrameRecipe(
    int effect, int step, int frameCount, QSize sourceSize, double canvasRatio, ZoomRect &zoomRect);

// The frame's JPEG file content, drawn from the decoded canvas and picture (or the picture's own
// bytes for an unchanged frame); nothing when it cannot be drawn. Touches no shared state, so
// frames can be drawn on any thread at once.
std::optional<QByteArray> effectFrameBytes(const EffectFrameRecipe &recipe,
                                           const QImage &canvas,
                                           const QImage &source,
                                           const QByteArray &sourceBytes,
                                           QSize frameSize);

// Writes frame `step` (from 1) of the frameCount frames of one picture under an effect as a JPEG
// file at target, from files: canvas is the black canvas at the frame size, source the picture
// composed at the frame size (sourceWidth x sourceHeight); the zoom frames scale their crop
// rectangle to frameWidth x frameHeight on the canvas. zoomRect belongs to the caller and keeps
// its value between calls; frames are made in step order. When the frame cannot be made (an
// unreadable picture, a full disk), no file is left at target.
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
