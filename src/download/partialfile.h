#pragma once

#include "platform/result.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>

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

// Removes from folder the partial files that downloads to the targets (plain file names) left
// when a killed program cut them off, and that nothing else removes: this user's regular files
// named "<target>.part-" and the 8 hex digits PartialFile gives, last written more than minAge
// before now (no running download can still own them). The folder may be shared with a user's
// files and other users: every other name, another user's file, a link (never followed), a
// folder or anything else stays. Returns the names removed.
QStringList removeStalePartialFiles(const QString &folder,
                                    const QStringList &targets,
                                    std::chrono::seconds minAge,
                                    const QDateTime &now = QDateTime::currentDateTimeUtc());
