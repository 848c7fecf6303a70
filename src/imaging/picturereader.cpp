#include "picturereader.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "platform/sourcefile.h"
#include "imaging/picturecompleteness.h"

namespace {

// What a picture whose size cannot be read is taken to hold: as much as a 50-megapixel photo.
constexpr qint64 UNKNOWN_PICTURE_BYTES = 50'000'000LL * 4;

bool decodesScaled(const QImageReader &reader)
{
    return reader.format() == "jpeg";
}

// Qt refuses by default to decode more than 128 MB; a frame of the largest side on both sides
// needs twice that in RGB32. Larger pictures are decoded at a reduced scale to begin with.
constexpr int ALLOCATION_LIMIT_MB = qint64(MAX_FRAME_SIDE) * MAX_FRAME_SIDE * 4 / (1024 * 1024);

void allowLargestFrame()
{
    static const bool once = (QImageReader::setAllocationLimit(ALLOCATION_LIMIT_MB), true);
    (void)once;
}

bool turnsSideways(const QImageReader &reader)
{
    return reader.transformation() & QImageIOHandler::TransformationRotate90;
}

QImage composedOntoBlack(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB32);
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::black);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

} // namespace

std::optional<QByteArray> readFileBytes(const QString &path)
{
    Result<QByteArray> bytes = readSourceFile(path, MAX_PICTURE_FILE_BYTES);
    if (!bytes)
        return std::nullopt;
    return std::move(bytes.value());
}

QImage decodePicture(const QByteArray &bytes, QSize size)
{
    if (bytes.isEmpty() || isTruncatedPicture(bytes))
        return {};
    allowLargestFrame();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // Decode at full quality; a scaled JPEG is scaled smoothly after a reduced-scale decode.
    reader.setQuality(100);
    const QSize upright = size;
    // Only the JPEG reader decodes at a reduced size; the others would decode the whole picture
    // and scale a full-size copy of it, at 16 bits per channel where the file has them.
    if (size.isValid() && decodesScaled(reader)) {
        // The reader scales before it turns the picture upright.
        if (turnsSideways(reader))
            size.transpose();
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // 16 bits per channel become 8 in place, before any scaling copies the picture.
    if (image.depth() > 32)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_RGB32);
    if (upright.isValid() && image.size() != upright)
        image = image.scaled(upright, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return composedOntoBlack(image);
}

QImage readPicture(const QString &path, QSize size)
{
    const std::optional<QByteArray> bytes = readFileBytes(path);
    return bytes ? decodePicture(*bytes, size) : QImage();
}

QSize readPictureSize(const QString &path)
{
    const std::unique_ptr<QFile> file
        = openSourceFile(path, MAX_PICTURE_FILE_BYTES).value_or(nullptr);
    if (!file)
        return {};
    allowLargestFrame();
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid()) {
        const QImage picture = readPicture(path);
        return picture.isNull() ? QSize() : picture.size();
    }
    if (turnsSideways(reader))
        size.transpose();
    return size;
}

qint64 decodingBytes(const QString &path, QSize size)
{
    // What cannot be opened as a picture file is never decoded either.
    const std::unique_ptr<QFile> file
        = openSourceFile(path, MAX_PICTURE_FILE_BYTES).value_or(nullptr);
    if (!file)
        return 0;
    QImageReader reader(file.get());
    const qint64 fileBytes = file->size();
    // A reduced-scale JPEG decode gives at most twice the size asked for each way.
    if (size.isValid() && decodesScaled(reader))
        return qint64(size.width()) * size.height() * 4 * 4 + fileBytes;
    const QSize whole = reader.size();
    if (!whole.isValid())
        return UNKNOWN_PICTURE_BYTES + fileBytes;
    const int bitsPerPixel = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    return qint64(whole.width()) * whole.height() * std::max(bitsPerPixel, 32) / 8 + fileBytes;
}
