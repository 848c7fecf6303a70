#pragma once

#include <optional>

#include <QString>

// A folder held open by a handle. What is made, written and deleted through it stays in that
// folder even when its name is swapped for a link or another folder afterwards: path() is
// resolved by the kernel through the handle, not by the name, for this process and for the
// programs it starts, as long as the handle is held.
class DirectoryHandle
{
public:
    // The folder at path, links followed: a root the user chose.
    static std::optional<DirectoryHandle> open(const QString &path);

    DirectoryHandle(DirectoryHandle &&other) noexcept;
    DirectoryHandle &operator=(DirectoryHandle &&other) noexcept;
    DirectoryHandle(const DirectoryHandle &) = delete;
    DirectoryHandle &operator=(const DirectoryHandle &) = delete;
    ~DirectoryHandle();

    // The subfolder name (a plain name) directly in this folder, made when missing, and kept
    // for this user alone. Nothing when it is a link or no folder, belongs to another user or
    // others may write to it (they could have put their links in it), or when a folder made
    // here just now turns out to hold something: then it is not the one that was made.
    std::optional<DirectoryHandle> ownSubfolder(const QString &name) const;

    // "/proc/<pid>/fd/<handle>/".
    QString path() const;

    // Deletes everything in the folder without ever following a link: a subfolder is entered
    // only through a handle of its own, opened without following links. True when the folder is
    // empty afterwards.
    bool removeContents() const;
    // Deletes the subfolder name, emptied first, when it still is sub; whatever was put in its
    // place is left alone.
    bool removeSubfolder(const QString &name, const DirectoryHandle &sub) const;

private:
    explicit DirectoryHandle(int fd);

    int m_fd = -1;
};
