#pragma once

#include "platform/result.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>

// A new file beside a target that takes the target's place only when committed. Until then the
// target stays as it was; an uncommitted file is removed when the object goes.
class PartialFile
{
public:
    explicit PartialFile(const QString &target);
    ~PartialFile();
    PartialFile(const PartialFile &) = delete;
    PartialFile &operator=(const PartialFile &) = delete;

    Result<void> open();
    bool write(QByteArrayView piece);
    // Writes out and closes the file; path() may then be read.
    Result<void> finish();
    QString path() const { return m_file.fileName(); }
    // Renames the finished file over the target in one step.
    Result<void> commit();

private:
    QString m_target;
    QFile m_file;
    bool m_committed = false;
};
