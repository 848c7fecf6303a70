#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QFile>

#include "platform/directoryhandle.h"
#include "platform/result.h"

// A run's mark on the target folder. Every hidden file of a run is named ".unpacking-<id>-<n>",
// its id 16 hexadecimal digits drawn at random, and while the run may still need them it holds
// a lock on the file ".unpacking-<id>" in the target folder. The lock is removed before the
// first rename, once the hidden files may hold replaced contents that only the run itself may
// remove. So a lock file that nobody holds (its run was killed, or ended with files it could not
// remove) says for certain that every hidden file of that id holds unfinished new contents, and
// a later run may remove them.
class RunLock
{
public:
    // Draws an id and takes its lock in root. Without a lock (a read-only target folder, a file
    // system without locks) isHeld() is false and no later run ever removes this run's files.
    static RunLock take(const DirectoryHandle &root);

    RunLock(RunLock &&) = default;
    RunLock &operator=(RunLock &&) = default;

    const QByteArray &id() const { return m_id; }
    bool isHeld() const { return m_lock != nullptr; }
    // A new hidden name of this run.
    QByteArray nextHiddenName();
    // Removes the lock file and lets the lock go; nothing to do when none is held.
    Result<void> release();

private:
    RunLock(const DirectoryHandle &root, QByteArray id);

    const DirectoryHandle *m_root;
    QByteArray m_id;
    std::unique_ptr<QFile> m_lock;
    unsigned m_hiddenNames = 0;
};

// The id of the run whose lock file has this name.
std::optional<QByteArray> lockedRunOf(const QByteArray &name);
// The id of the run whose hidden file has this name.
std::optional<QByteArray> hiddenFileRunOf(const QByteArray &name);
// The name of the lock file of the run id.
QByteArray lockFileName(const QByteArray &id);
