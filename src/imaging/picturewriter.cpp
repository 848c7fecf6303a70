#include "picturewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

namespace {

bool isSameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

} // namespace

bool writeJpegFile(const QImage &image, const QString &path, int quality)
{
    if (image.isNull())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    // The JPEG writer takes packed RGB rows as they are; other formats it converts pixel by pixel.
    return writer.write(image.convertToFormat(QImage::Format_RGB888)) && file.commit();
}

bool writeFileBytes(const QByteArray &bytes, const QString &path)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

void removeFailedTarget(const QString &target, const QStringList &sources)
{
    for (const QString &source : sources) {
        if (isSameFile(target, source))
            return;
    }
    QFile::remove(target);
}
