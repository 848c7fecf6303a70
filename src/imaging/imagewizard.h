#pragma once

#include <QImage>
#include <QRect>
#include <QString>

// The image functions of the effect frames. An image handle is a QImage (a null QImage holds no
// image), and the picture box they draw into is an in-memory QImage too: nothing goes through the
// system clipboard.

// Prepares the library and forgets the pictures it keeps decoded; true when JPEG pictures can be
// read and written.
bool ImageWizardStartUp();
// Forgets the pictures the library keeps decoded.
void ImageWizardShutDown();

// image receives the picture file as readPicture() gives it; a null image (and false) when the file
// cannot be read. The last few files loaded stay decoded, and a file whose bytes are unchanged is
// not decoded again: the effects load the same picture for every frame.
bool LoadImageFromFile(const QString &path, QImage &image);

// Blurs the image in place: 0 leaves it sharp, larger amounts blur more, up to 100 (more counts as
// 100). The strength is relative to the image's size, so frame sizes look alike.
void FarBlur(QImage &image, int amount);

// Draws the source rectangle of image into the destination rectangle of canvas, scaled smoothly
// to fill it; false when there is nothing to draw.
bool DrawImageToHdc(const QImage &image,
                    QImage &canvas,
                    const QRect &destination,
                    const QRect &source);

// Writes the image as a JPEG file of that quality (0 to 100), replacing a file of that name.
bool SaveImageToJpgFile(const QImage &image, const QString &path, int quality);

// The handle holds no image afterwards.
void DisposeImage(QImage &image);
