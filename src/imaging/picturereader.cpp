#include "picturereader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include "picturecompleteness.h"

namespace {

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
    if (size.isValid()) {
        // The reader scales before it turns the picture upright.
        if (turnsSideways(reader))
            size.transpose();
        reader.setScaledSize(size);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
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
