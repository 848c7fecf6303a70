#include "pictureservices.h"

#include <algorithm>

#include <QPainter>

#include "imaging/picturereader.h"
#include "imaging/picturewriter.h"

bool ZoomPic(const QString &source, const QString &target, int width, int height)
{
    const QImage picture
        = width > 0 && height > 0 ? readPicture(source, QSize(width, height)) : QImage();
    if (writeJpegFile(picture, target, PICTURE_JPEG_QUALITY))
        return true;
    removeFailedTarget(target, { source });
    return false;
}

bool GetWidHeight(const QString &path, int &width, int &height)
{
    const QSize size = readPictureSize(path);
    const bool known = !size.isEmpty();
    width = known ? size.width() : 0;
    height = known ? size.height() : 0;
    return known;
}

bool PicsOverLayer(const QString &background,
                   const QString &foreground,
                   const QString &output,
                   int x,
                   int y,
                   int /*extra*/,
                   int opacity)
{
    const QImage below = readPicture(background);
    const QImage above = below.isNull() ? QImage() : readPicture(foreground);
    if (!above.isNull()
        && writeJpegFile(overLayer(below, above, x, y, opacity), output, PICTURE_JPEG_QUALITY))
        return true;
    removeFailedTarget(output, { background, foreground });
    return false;
}

QImage overLayer(const QImage &background, const QImage &foreground, int x, int y, int opacity)
{
    QImage result = background.convertToFormat(QImage::Format_RGB32);
    QPainter painter(&result);
    painter.setOpacity(std::clamp(opacity, 0, 100) / 100.0);
    painter.drawImage(x, y, foreground);
    return result;
}
