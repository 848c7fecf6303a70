/*
 * Makes the frames of the fade, zoom and blur effects in two stages. The first turns a step number
 * into a recipe and is the only one to touch the caller's zoom rectangle, so it must run in step
 * order. The second draws and encodes from the recipe and decoded images alone, so its order does
 * not matter. MakeEffectFrame runs both for a single frame, from files to a file.
 */
#include "effectframes.h"

#include <algorithm>

#include <QRect>

#include "imaging/imagewizard.h"
#include "imaging/picturereader.h"
#include "imaging/pictureservices.h"
#include "imaging/picturewriter.h"

namespace {

// The picture over the black canvas at the frame's opacity, as PicsOverLayer draws it.
QImage fadeFrame(const QImage &canvas, const QImage &source, int opacity)
{
    return overLayer(canvas, source, 0, 0, opacity);
}

QImage blurFrame(const QImage &source, int amount)
{
    // The blur works in place, so it gets a copy; QImage shares the pixels until the first write,
    // and the source stays intact for the picture's other frames.
    QImage picture = source;
    FarBlur(picture, amount);
    return picture;
}

// The crop rectangle of the picture scaled onto the canvas, which keeps its own size.
QImage zoomFrame(const QImage &canvas, const QImage &source, const ZoomRect &crop, QSize frameSize)
{
    // Drawing goes onto a copy, since the same canvas lies under other frames as well.
    QImage pictureBox = canvas;
    const bool drawn = DrawImageToHdc(source,
                                      pictureBox,
                                      QRect(QPoint(0, 0), frameSize),
                                      QRect(crop.x, crop.y, crop.width, crop.height));
    // A null image tells the caller that nothing was drawn, instead of passing off the bare canvas
    // as a frame.
    return drawn ? pictureBox : QImage();
}

bool usesCanvas(int effect)
{
    // The blur is left out: it alters the picture itself and can be made without a canvas.
    return effect == EFFECT_FADE || effect == EFFECT_ZOOM_IN_OUT || effect == EFFECT_ZOOM_IN;
}

} // namespace

EffectFrameRecipe effectFrameRecipe(
    int effect, int step, int frameCount, QSize sourceSize, double canvasRatio, ZoomRect &zoomRect)
{
    // A slot that gets no frames of its own still shows its picture in one frame.
    const int n = std::max(frameCount, 1);
    EffectFrameRecipe recipe;
    recipe.effect = effect;
    switch (effect) {
    case EFFECT_FADE: {
        const std::optional<int> opacity = fadeOpacity(step, n);
        // No opacity means that the composed picture is shown as it is. The 0 stored next to it is
        // then only a filler and is never drawn as an opacity.
        recipe.unchanged = !opacity;
        recipe.amount = opacity.value_or(0);
        break;
    }
    case EFFECT_ZOOM_IN_OUT:
    case EFFECT_ZOOM_IN: {
        // zoomRect goes in by reference and carries the zoom's state to the next step, whereas the
        // recipe keeps its own copy of the crop, which later steps cannot change.
        const std::optional<ZoomRect> crop = zoomCrop(
            effect, step, n, sourceSize.width(), sourceSize.height(), canvasRatio, zoomRect);
        recipe.unchanged = !crop;
        recipe.crop = crop.value_or(ZoomRect {});
        break;
    }
    case EFFECT_BLUR:
        recipe.amount = blurAmount(step, n);
        break;
    // An effect without a case keeps unchanged false and is refused when the frame is drawn.
    default:
        break;
    }
    return recipe;
}

std::optional<QByteArray> effectFrameBytes(const EffectFrameRecipe &recipe,
                                           const QImage &canvas,
                                           const QImage &source,
                                           const QByteArray &sourceBytes,
                                           QSize frameSize)
{
    if (source.isNull())
        return std::nullopt;
    // Only a picture that could be read is copied: a truncated one would pass for a frame.
    if (recipe.unchanged)
        return sourceBytes;
    // Tested after the unchanged case, so a fade or zoom frame that only repeats the picture does
    // not fail for want of a canvas.
    if (usesCanvas(recipe.effect) && canvas.isNull())
        return std::nullopt;
    QImage frame;
    int quality = EFFECT_JPEG_QUALITY;
    switch (recipe.effect) {
    case EFFECT_FADE:
        frame = fadeFrame(canvas, source, recipe.amount);
        // A fade frame is encoded at the quality of composed pictures, the other effects at the
        // effect quality set above.
        quality = PICTURE_JPEG_QUALITY;
        break;
    case EFFECT_ZOOM_IN_OUT:
    case EFFECT_ZOOM_IN:
        frame = zoomFrame(canvas, source, recipe.crop, frameSize);
        break;
    case EFFECT_BLUR:
        frame = blurFrame(source, recipe.amount);
        break;
    default:
        return std::nullopt;
    }
    return encodeJpeg(frame, quality);
}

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
                     ZoomRect &zoomRect)
{
    // The range test relies on the effect numbers being consecutive from fade to blur. Outside it,
    // the target is not touched at all.
    if (effect < EFFECT_FADE || effect > EFFECT_BLUR)
        return;
    // The decoded canvas and picture are kept by the image library from frame to frame.
    QImage background;
    QImage picture;
    const std::optional<QByteArray> sourceBytes = readFileBytes(source);
    // The zoom's rectangle depends on the canvas's proportions.
    const bool zoom = effect == EFFECT_ZOOM_IN_OUT || effect == EFFECT_ZOOM_IN;
    const bool canvasRead = usesCanvas(effect) && LoadImageFromFile(canvas, background);
    // A zoom needs the canvas before its recipe is made, or its rectangle would be worked out from
    // a ratio of 0. A fade may go on without one, since its frame may turn out unchanged.
    const bool loaded = (canvasRead || !zoom) && sourceBytes && LoadImageFromFile(source, picture);
    std::optional<QByteArray> bytes;
    // Nothing is computed after a failed load, so zoomRect keeps its value from the last frame
    // that was worked out.
    if (loaded) {
        // The cast keeps the fraction: a canvas of 1280 x 720 gives 0.5625, where integer division
        // would give 0.
        const double canvasRatio
            = background.isNull() ? 0.0 : double(background.height()) / background.width();
        const EffectFrameRecipe recipe = effectFrameRecipe(
            effect, step, frameCount, QSize(sourceWidth, sourceHeight), canvasRatio, zoomRect);
        bytes = effectFrameBytes(
            recipe, background, picture, *sourceBytes, QSize(frameWidth, frameHeight));
    }
    DisposeImage(picture);
    // Covers both a frame that could not be drawn and a write that failed partway, so a broken or
    // stale file does not pass for this frame.
    if (!bytes || !writeFileBytes(*bytes, target))
        removeFailedTarget(target, { canvas, source });
}
