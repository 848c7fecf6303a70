#include "picturereader.h"

#include <algorithm>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "picturecompleteness.h"

namespace {

// What a picture whose size cannot be read is taken to hold: as much as a 50-megapixel photo.
constexpr qint64 UNKNOWN_PICTURE_BYTES = 50'000'000LL * 4;

bool decodesScaled(const QImageReader &reader)
{
    return reader.format() == "jpeg";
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QImage decodePicture(const QByteArray &bytes, QSize size)
{
    if (bytes.isEmpty() || isTruncatedPicture(bytes))
        return {};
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
    QImageReader reader(path);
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
    QImageReader reader(path);
    const qint64 fileBytes = QFileInfo(path).size();
    // A reduced-scale JPEG decode gives at most twice the size asked for each way.
    if (size.isValid() && decodesScaled(reader))
        return qint64(size.width()) * size.height() * 4 * 4 + fileBytes;
    const QSize whole = reader.size();
    if (!whole.isValid())
        return UNKNOWN_PICTURE_BYTES + fileBytes;
    const int bitsPerPixel = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
    return qint64(whole.width()) * whole.height() * std::max(bitsPerPixel, 32) / 8 + fileBytes;
}
