#include "effectframes.h"

#include <algorithm>

#include <QImage>
#include <QRect>

#include "imagewizard.h"
#include "picturereader.h"
#include "pictureservices.h"
#include "picturewriter.h"

namespace {

// Only a picture that can be read is copied: a truncated one would pass for a frame.
bool copyUnchanged(const QString &source, const QString &target)
{
    QImage picture;
    const std::optional<QByteArray> bytes
        = LoadImageFromFile(source, picture) ? readFileBytes(source) : std::nullopt;
    return bytes && writeFileBytes(*bytes, target);
}

// The picture over the black canvas at the frame's opacity, as PicsOverLayer draws it; the
// decoded canvas and picture are reused from frame to frame.
bool makeFadeFrame(
    const QString &canvas, const QString &source, const QString &target, int step, int frameCount)
{
    const std::optional<int> opacity = fadeOpacity(step, frameCount);
    if (!opacity)
        return copyUnchanged(source, target);
    QImage background;
    QImage picture;
    return LoadImageFromFile(canvas, background) && LoadImageFromFile(source, picture)
        && writeJpegFile(
               overLayer(background, picture, 0, 0, *opacity), target, PICTURE_JPEG_QUALITY);
}

bool makeBlurFrame(const QString &source, const QString &target, int step, int frameCount)
{
    QImage picture;
    if (!LoadImageFromFile(source, picture))
        return false;
    FarBlur(picture, blurAmount(step, frameCount));
    return SaveImageToJpgFile(picture, target, EFFECT_JPEG_QUALITY);
}

// The crop rectangle of the picture scaled onto the canvas, which keeps its own size.
bool makeZoomFrame(const QString &canvas,
                   const QString &source,
                   const QString &target,
                   int effect,
                   int step,
                   int frameCount,
                   QSize sourceSize,
                   QSize frameSize,
                   ZoomRect &zoomRect)
{
    QImage pictureBox;
    if (!LoadImageFromFile(canvas, pictureBox))
        return false;
    const double canvasRatio = double(pictureBox.height()) / pictureBox.width();
    const std::optional<ZoomRect> crop = zoomCrop(
        effect, step, frameCount, sourceSize.width(), sourceSize.height(), canvasRatio, zoomRect);
    if (!crop)
        return copyUnchanged(source, target);
    QImage picture;
    const bool drawn = LoadImageFromFile(source, picture)
        && DrawImageToHdc(picture,
                          pictureBox,
                          QRect(QPoint(0, 0), frameSize),
                          QRect(crop->x, crop->y, crop->width, crop->height));
    DisposeImage(picture);
    return drawn && SaveImageToJpgFile(pictureBox, target, EFFECT_JPEG_QUALITY);
}

} // namespace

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
    // A slot that gets no frames of its own still shows its picture in one frame.
    const int n = std::max(frameCount, 1);
    bool made = false;
    switch (effect) {
    case EFFECT_FADE:
        made = makeFadeFrame(canvas, source, target, step, n);
        break;
    case EFFECT_ZOOM_IN_OUT:
    case EFFECT_ZOOM_IN:
        made = makeZoomFrame(canvas,
                             source,
                             target,
                             effect,
                             step,
                             n,
                             QSize(sourceWidth, sourceHeight),
                             QSize(frameWidth, frameHeight),
                             zoomRect);
        break;
    case EFFECT_BLUR:
        made = makeBlurFrame(source, target, step, n);
        break;
    default:
        return;
    }
    if (!made)
        removeFailedTarget(target, { canvas, source });
}
