#pragma once

#include <QByteArray>

// Whether the bytes of a JPEG, BMP or GIF picture end before its first image is complete. Qt's
// readers show such a file as a picture with a grey or black rest; PNG and TIFF readers fail on
// their own. Bytes of other formats never count as truncated here.
bool isTruncatedPicture(const QByteArray &bytes);
