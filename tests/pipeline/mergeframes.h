#pragma once

#include <QColor>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "support/testmedia.h"

// The colour at the middle of the frame that video shows at seconds, decoded by the encoder
// into scratch; invalid when no frame comes out.
inline QColor colorAt(const QString &video, double seconds, const QTemporaryDir &scratch)
{
    const QString png = scratch.filePath(QStringLiteral("frame.png"));
    testmedia::runEncoder({ QStringLiteral("-ss"),
                            QString::number(seconds),
                            QStringLiteral("-i"),
                            video,
                            QStringLiteral("-frames:v"),
                            QStringLiteral("1"),
                            png });
    const QImage image(png);
    QFile::remove(png);
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// Whether two colours match as far as the encoders' losses allow.
inline bool sameColor(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40
        && qAbs(a.blue() - b.blue()) < 40;
}
