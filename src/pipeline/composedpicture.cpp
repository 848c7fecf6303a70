#include "composedpicture.h"

#include <QFileInfo>

#include "framebudget.h"
#include "picturereader.h"
#include "pictureservices.h"
#include "picturewriter.h"

namespace {

// What a picture of unknown size is taken to cost: as much as a 50-megapixel photo.
constexpr qint64 UNKNOWN_PICTURE_PIXELS = 50'000'000;
// Decoded pixels and the copies that scaling and conversion make of them.
constexpr qint64 BYTES_PER_DECODED_PIXEL = 4;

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
        const QSize size = readPictureSize(picture);
        if (size.isEmpty() || canvas.isNull())
            return std::nullopt;
        const CanvasPlacement placement
            = letterbox(size.width(), size.height(), frameSize.width(), frameSize.height());
        const std::optional<QByteArray> scaled
            = scaledPicture(picture, QSize(placement.width, placement.height));
        const QImage above = scaled ? decodePicture(*scaled) : QImage();
        const std::optional<QByteArray> bytes = above.isNull()
            ? std::nullopt
            : encodeJpeg(overLayer(canvas, above, placement.x, placement.y, 100),
                         PICTURE_JPEG_QUALITY);
        if (!bytes)
            return std::nullopt;
        composed.scaled = *scaled;
        composed.bytes = *bytes;
    }
    composed.image = decodePicture(composed.bytes);
    if (composed.image.isNull())
        return std::nullopt;
    return composed;
}

qint64 compositionCost(const QString &picture)
{
    const QSize size = readPictureSize(picture);
    const qint64 pixels
        = size.isEmpty() ? UNKNOWN_PICTURE_PIXELS : qint64(size.width()) * size.height();
    return pixels * BYTES_PER_DECODED_PIXEL + QFileInfo(picture).size();
}
