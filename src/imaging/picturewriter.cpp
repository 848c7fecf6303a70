#include "picturewriter.h"

#include <filesystem>
#include <functional>
#include <system_error>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

// Writes through `write` into a new file beside path and renames it into place. Frames are
// scratch files of one video, so the rename's atomicity is all they need: unlike QSaveFile this
// does not wait for the disk on every frame.
bool writeBeside(const QString &path, const std::function<bool(QIODevice &)> &write)
{
    QTemporaryFile file(path + u".XXXXXX"_s);
    if (!file.open() || !write(file) || !file.flush())
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    std::error_code error;
    std::filesystem::rename(fsPath(file.fileName()), fsPath(path), error);
    if (error)
        return false;
    file.setAutoRemove(false);
    return true;
}

bool isSameFile(const QString &a, const QString &b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

} // namespace

std::optional<QByteArray> encodeJpeg(const QImage &image, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    // The JPEG writer takes packed RGB rows as they are; other formats it converts pixel by pixel.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB888)))
        return std::nullopt;
    return bytes;
}

bool writeJpegFile(const QImage &image, const QString &path, int quality)
{
    const std::optional<QByteArray> bytes = encodeJpeg(image, quality);
    return bytes && writeFileBytes(*bytes, path);
}

bool writeFileBytes(const QByteArray &bytes, const QString &path)
{
    return writeBeside(path,
                       [&bytes](QIODevice &file) { return file.write(bytes) == bytes.size(); });
}

void removeFailedTarget(const QString &target, const QStringList &sources)
{
    for (const QString &source : sources) {
        if (isSameFile(target, source))
            return;
    }
    QFile::remove(target);
}
