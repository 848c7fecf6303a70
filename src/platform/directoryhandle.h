#pragma once

#include <memory>

#include <sys/stat.h>

#include <QByteArrayList>
#include <QFile>
#include <QString>

#include "platform/result.h"

// A folder held open by a handle. What is made, written and deleted through it stays in that
// folder even when its name is swapped for a link or another folder afterwards: path() is
// resolved by the kernel through the handle, not by the name, for this process and for the
// programs it starts, as long as the handle is held. What fails says why, in the system's words
// where the system gave the reason.
class DirectoryHandle
{
public:
    // The folder at path, links followed: a root the user chose.
    static Result<DirectoryHandle> open(const QString &path);

    DirectoryHandle(DirectoryHandle &&other) noexcept;
    DirectoryHandle &operator=(DirectoryHandle &&other) noexcept;
    DirectoryHandle(const DirectoryHandle &) = delete;
    DirectoryHandle &operator=(const DirectoryHandle &) = delete;
    ~DirectoryHandle();

    // What a subfolder made just now may hold when it is opened: nothing (anything else means
    // it is not the one that was made), or what other programs sharing it put in at once.
    enum class Made { Empty, Shared };

    // The subfolder name (a plain name) directly in this folder, made when missing, and kept
    // for this user alone. Fails when it is a link or no folder, belongs to another user or
    // others may write to it (they could have put their links in it), or when a folder made
    // here just now holds what made does not allow.
    Result<DirectoryHandle> ownSubfolder(const QString &name, Made made = Made::Empty) const;

    // "/proc/<pid>/fd/<handle>/".
    QString path() const;

    // Deletes everything in the folder without ever following a link: a subfolder is entered
    // only through a handle of its own, opened without following links. Succeeds when the folder
    // is empty afterwards; otherwise the first failure met is the reason.
    Result<void> removeContents() const;
    // Deletes the subfolder name, emptied first, when it still is sub; whatever was put in its
    // place is left alone.
    Result<void> removeSubfolder(const QString &name, const DirectoryHandle &sub) const;

    // Entries named by the file system's bytes (an archive's names need not be UTF-8), each a
    // plain name directly in this folder. None of these follows a link in the name: a link is
    // acted on, or refused, as itself.

    // The subfolder name. A link by that name is refused with ErrorKind::InvalidInput, so that
    // callers can tell it from the system's failures.
    Result<DirectoryHandle> subfolder(const QByteArray &name) const;
    // Makes the subfolder name (its permissions 0777 less the umask): true when it was made,
    // false when the name was taken already, by whatever.
    Result<bool> makeSubfolder(const QByteArray &name) const;
    // Removes the subfolder name if it is empty.
    Result<void> removeEmptySubfolder(const QByteArray &name) const;

    // A new regular file name for this user alone (0600), open for writing; fails when anything
    // has the name already.
    Result<std::unique_ptr<QFile>> createFile(const QByteArray &name) const;
    // The regular file name, open for reading without waiting in open(); anything else fails.
    Result<std::unique_ptr<QFile>> openFile(const QByteArray &name) const;
    // A new symbolic link name that leads to target.
    Result<void> createSymlink(const QByteArray &name, const QByteArray &target) const;
    // Gives the file or link name the second name newName in folder (a hard link).
    Result<void>
    addName(const QByteArray &name, const DirectoryHandle &folder, const QByteArray &newName) const;
    // Renames name to newName in this folder, replacing a file or link that has newName.
    Result<void> rename(const QByteArray &name, const QByteArray &newName) const;
    // Removes the file or link name; a folder is never removed.
    Result<void> removeFile(const QByteArray &name) const;

    // What has the name (the link itself for a link); ErrorKind::NotFound when nothing has it.
    Result<struct stat> entryStatus(const QByteArray &name) const;
    // What this folder is.
    Result<struct stat> status() const;
    // The names in the folder, "." and ".." left out, in no order.
    Result<QByteArrayList> entries() const;
    // Writes all that is cached for this folder's file system to the disk, and waits for it.
    Result<void> flushFileSystem() const;

private:
    explicit DirectoryHandle(int fd);

    // The subfolder name opened without following a link; linkRefusal when a link stands there.
    Result<DirectoryHandle> openSubfolder(const QByteArray &name, const Error &linkRefusal) const;

    int m_fd = -1;
};
