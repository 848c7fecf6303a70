#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// One picture composed at the frame size in memory, byte for byte what the frame composition
// writes through its files: stretched to the frame, or scaled to fit (written to the scratch file
// and read back) and centred on the black canvas. Touches no shared state.
struct ComposedPicture
{
    QByteArray scaled; // the scratch file's content; empty when stretched
    QByteArray bytes; // the composed picture's JPEG file
    QImage image; // bytes decoded, as the effect frames read them
};

// Nothing when the picture cannot be read or, letterboxed, the canvas is null.
std::optional<ComposedPicture> composePictureInMemory(const QString &picture,
                                                      const QImage &canvas,
                                                      bool stretchToFrame,
                                                      QSize frameSize);
