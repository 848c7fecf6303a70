#pragma once

#include <functional>
#include <string>

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSet>

#include <sys/types.h>

#include "platform/result.h"
#include "unpacker/pendingrenames.h"
#include "unpacker/runlock.h"
#include "unpacker/targetfolders.h"

struct archive;
struct archive_entry;

// The archive's entries, each checked and written under a hidden name beside its target, and
// noted for the renames. Files and folders are kept apart, links may not lead out of the target
// folder, and a hard link may only name an earlier entry.
class ArchiveEntries
{
public:
    using Folder = TargetFolders::Folder;

    // Entries are read from reader and written into folders under names of run; stopRequested
    // is looked at between blocks of data. All must outlive this.
    ArchiveEntries(archive *reader,
                   TargetFolders &folders,
                   PendingRenames &renames,
                   RunLock &run,
                   const std::function<bool()> &stopRequested);

    // Checks the entry just read and writes it; what the archive may not hold is refused (its
    // error ErrorKind::InvalidInput), and nothing is written for it.
    Result<void> add(archive_entry *entry);
    // The entries taken so far, the target folder itself ("./") not counted.
    int count() const { return m_count; }

private:
    struct Hidden
    {
        Folder folder;
        QByteArray name;
    };

    bool stopRequested() const { return m_stopRequested && m_stopRequested(); }
    Result<void> claim(const QByteArray &path, bool isFolder);
    Result<Folder> prepareTarget(const QByteArray &path);
    void note(const Folder &folder, const QByteArray &path, const QByteArray &hidden);
    Result<void> addFile(const QByteArray &path, archive_entry *entry);
    Result<void> copyData(QFile &out, const QByteArray &path, archive_entry *entry);
    Result<void> addSymlink(const QByteArray &path, const std::string &target);
    Result<void> addHardLink(const QByteArray &path, const std::string &linkTo);

    archive *m_reader;
    TargetFolders &m_folders;
    PendingRenames &m_renames;
    RunLock &m_run;
    const std::function<bool()> &m_stopRequested;
    mode_t m_umask;
    int m_count = 0;
    QSet<QByteArray> m_folderPaths;
    QSet<QByteArray> m_nonFolderPaths;
    QHash<QByteArray, Hidden> m_hiddenOf; // path -> its hidden file or link
};
