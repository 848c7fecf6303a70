#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures as the frames use them: upright (a camera's EXIF orientation applied), the first image
// of an animation, transparency composed onto black, in QImage::Format_RGB32. Every picture format
// that Qt's image plugins read is accepted. A missing, unreadable or truncated picture gives a null
// image.

// The whole file; nothing when it cannot be read.
std::optional<QByteArray> readFileBytes(const QString &path);

// size: when valid, the picture comes scaled to exactly this size, proportions not kept; a picture
// much larger than that is decoded at a reduced scale to begin with.
QImage decodePicture(const QByteArray &bytes, QSize size = {});
QImage readPicture(const QString &path, QSize size = {});

// The upright size, read from the header where the format allows; an invalid size on failure.
QSize readPictureSize(const QString &path);

// Roughly the most memory that reading the picture at size (or whole) holds at once: the file, and
// the picture decoded at the size that its reader decodes it at.
qint64 decodingBytes(const QString &path, QSize size = {});
