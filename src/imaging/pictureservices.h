#pragma once

#include <QImage>
#include <QString>

// The picture services of the frame composition. Sources may be any picture format that Qt reads
// (see picturereader.h); outputs are JPEG files written atomically (see picturewriter.h). A failed
// call returns false and leaves no target behind: an old file of the target's name is removed,
// unless it is the call's own source.

// JPEG quality of the pictures that ZoomPic and PicsOverLayer write.
inline constexpr int PICTURE_JPEG_QUALITY = 94;

// Writes source scaled to exactly width x height, proportions not kept; source may be target.
bool ZoomPic(const QString &source, const QString &target, int width, int height);

// The picture's upright size in pixels; 0 and 0 (and false) when it cannot be read.
bool GetWidHeight(const QString &path, int &width, int &height);

// Writes a picture of the background's size: the background with the foreground drawn over it,
// top-left corner at x, y, at opacity percent (0 to 100; 100 covers what lies under it). extra is
// accepted for the callers' sake and has no effect.
bool PicsOverLayer(const QString &background,
                   const QString &foreground,
                   const QString &output,
                   int x,
                   int y,
                   int extra,
                   int opacity);

// The picture that PicsOverLayer writes, in memory.
QImage overLayer(const QImage &background, const QImage &foreground, int x, int y, int opacity);
