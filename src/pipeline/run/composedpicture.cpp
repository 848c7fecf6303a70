/*
 * Composes a picture either stretched straight to the frame or scaled to a letterbox placement and
 * laid over the canvas. Each stage passes through JPEG bytes and is decoded again before the next
 * one uses it, so the losses of encoding are part of the result. The first stage that yields
 * nothing ends the composition, so a returned picture has both its bytes and its decoded image.
 */
#include "composedpicture.h"

#include "imaging/picturereader.h"
#include "imaging/pictureservices.h"
#include "imaging/picturewriter.h"
#include "pipeline/run/framebudget.h"

namespace {

std::optional<QByteArray> scaledPicture(const QString &picture, QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    return encodeJpeg(readPicture(picture, size), PICTURE_JPEG_QUALITY);
}

} // namespace

std::optional<ComposedPicture> composePictureInMemory(const QString &picture,
                                                      const QImage &canvas,
                                                      bool stretchToFrame,
                                                      QSize frameSize)
{
    ComposedPicture composed;
    if (stretchToFrame) {
        const std::optional<QByteArray> bytes = scaledPicture(picture, frameSize);
        if (!bytes)
            return std::nullopt;
        composed.bytes = *bytes;
    } else {
        // The picture's own size is needed before it is scaled, because the placement is worked
        // out from its proportions.
        const QSize size = readPictureSize(picture);
        if (size.isEmpty() || canvas.isNull())
            return std::nullopt;
        const CanvasPlacement placement
            = letterbox(size.width(), size.height(), frameSize.width(), frameSize.height());
        const std::optional<QByteArray> scaled
            = scaledPicture(picture, QSize(placement.width, placement.height));
        // Decoded from the encoded bytes rather than taken from the scaled pixels: skipping this
        // round trip would change the bytes of the composed file.
        const QImage above = scaled ? decodePicture(*scaled) : QImage();
        const std::optional<QByteArray> bytes = above.isNull()
            ? std::nullopt
            : encodeJpeg(overLayer(canvas, above, placement.x, placement.y, 100),
                         PICTURE_JPEG_QUALITY);
        if (!bytes)
            return std::nullopt;
        // Set only in this branch, once both encodings exist, so a stretched picture leaves it
        // empty.
        composed.scaled = *scaled;
        composed.bytes = *bytes;
    }
    // Also proves that the bytes can be read back before they are handed out.
    composed.image = decodePicture(composed.bytes);
    if (composed.image.isNull())
        return std::nullopt;
    return composed;
}
