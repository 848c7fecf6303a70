#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>

#include "platform/result.h"

// The bytes of a file copied where only this user can change them: a folder of its own (mode
// 0700) in the temporary folder, removed with the object. A file that is checked and then run or
// unpacked is checked, run and unpacked from such a copy, so that what runs is what was checked
// whatever anybody who may write to the original's folder puts under its name meanwhile.
class PrivateCopy
{
public:
    enum class Mode { Data, Executable };

    // A copy of the regular file source (a link counts as what it leads to) under source's own
    // file name; an error saying why when source is no regular file, holds more than maxBytes, or
    // cannot be copied whole. Never waits on a FIFO or reads a device.
    static Result<std::unique_ptr<PrivateCopy>>
    make(const QString &source, qint64 maxBytes, Mode mode = Mode::Data);

    QString path() const { return m_path; }

private:
    PrivateCopy() = default;

    QTemporaryDir m_folder;
    QString m_path;
};
