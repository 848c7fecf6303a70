#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures as the frames use them: upright (a camera's EXIF orientation applied), the first image
// of an animation, transparency composed onto black, in QImage::Format_RGB32. Every picture format
// that Qt's image plugins read is accepted. A missing, unreadable or truncated picture gives a null
// image, and so does anything that is no regular file (a FIFO, a device) or a file larger than
// MAX_PICTURE_FILE_BYTES.

// The largest side of a frame; frames up to MAX_FRAME_SIDE on both sides are decoded and drawn.
constexpr int MAX_FRAME_SIDE = 8192;
// 256 MiB: several times what the largest camera JPEGs or PNGs take.
constexpr qint64 MAX_PICTURE_FILE_BYTES = qint64(256) * 1024 * 1024;

// The whole file; nothing when it cannot be read, is no regular file or is too large.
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
