#include "imagewizard.h"

#include <algorithm>

#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QPainter>

#include "imaging/boxblur.h"
#include "imaging/picturereader.h"
#include "imaging/picturewriter.h"

namespace {

// An effect frame loads its canvas and its picture; a few more cost little.
constexpr qsizetype KEPT_PICTURES = 4;
constexpr int MAX_BLUR = 100;
// Standard deviation at amount 100, as a share of the image's shorter side.
constexpr double FULL_BLUR_SHARE = 0.1;

struct KeptPicture
{
    QString path;
    QByteArray bytes;
    QImage image;
};

// Most recently loaded first.
QList<KeptPicture> &keptPictures()
{
    static QList<KeptPicture> pictures;
    return pictures;
}

} // namespace

bool ImageWizardStartUp()
{
    keptPictures().clear();
    return QImageReader::supportedImageFormats().contains("jpeg")
        && QImageWriter::supportedImageFormats().contains("jpeg");
}

void ImageWizardShutDown()
{
    keptPictures().clear();
}

bool LoadImageFromFile(const QString &path, QImage &image)
{
    image = QImage();
    const std::optional<QByteArray> bytes = readFileBytes(path);
    if (!bytes)
        return false;
    QList<KeptPicture> &kept = keptPictures();
    const auto samePath = [&path](const KeptPicture &picture) { return picture.path == path; };
    const auto found = std::find_if(kept.begin(), kept.end(), samePath);
    if (found != kept.end() && found->bytes == *bytes) {
        image = found->image;
        kept.move(found - kept.begin(), 0);
        return true;
    }
    kept.removeIf(samePath);
    image = decodePicture(*bytes);
    if (image.isNull())
        return false;
    kept.prepend({ path, *bytes, image });
    if (kept.size() > KEPT_PICTURES)
        kept.removeLast();
    return true;
}

void FarBlur(QImage &image, int amount)
{
    const int shorterSide = std::min(image.width(), image.height());
    const double share = std::clamp(amount, 0, MAX_BLUR) / double(MAX_BLUR);
    gaussianBlur(image, share * FULL_BLUR_SHARE * shorterSide);
}

bool DrawImageToHdc(const QImage &image,
                    QImage &canvas,
                    const QRect &destination,
                    const QRect &source)
{
    if (image.isNull() || canvas.isNull() || destination.isEmpty() || source.isEmpty())
        return false;
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(destination), image, QRectF(source));
    return true;
}

bool SaveImageToJpgFile(const QImage &image, const QString &path, int quality)
{
    return writeJpegFile(image, path, quality);
}

void DisposeImage(QImage &image)
{
    image = QImage();
}
