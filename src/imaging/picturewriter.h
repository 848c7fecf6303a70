#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

// Every write goes to a new file beside the target that is renamed into place when complete, so a
// target is either its old content or the complete new one, never a half-written file.

// quality: 0 to 100. The bytes that writeJpegFile writes; nothing for a null image.
std::optional<QByteArray> encodeJpeg(const QImage &image, int quality);
bool writeJpegFile(const QImage &image, const QString &path, int quality);
bool writeFileBytes(const QByteArray &bytes, const QString &path);

// After a failed call: removes an old file of the target's name so that no stale picture looks
// current, unless that file is one of the call's sources, which are never deleted.
void removeFailedTarget(const QString &target, const QStringList &sources);
