#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QFile>

#include "platform/directoryhandle.h"
#include "platform/result.h"

// How far a run has come, as its lock file tells it.
enum class RunStage {
    Writing, // its hidden files hold new contents only
    Renaming, // names are being renamed into place: what they held is kept under ".old" names
    Placed, // every name is in place: what they held is no longer needed
};

// A run's mark on the target folder. Every hidden file of a run is named ".unpacking-<id>-<n>"
// (new contents) or ".unpacking-<id>-<n>.old" (what a name held), its id 16 hexadecimal digits
// drawn at random, and the run holds a lock on the file ".unpacking-<id>" in the target folder
// for its whole life, noting there each stage it comes to. It removes that file when it ends
// with nothing of its own left behind. So a lock file that nobody holds says for certain that
// its run ended, and what its hidden files hold: a later run may remove them (removeStaleFiles),
// all but the ".old" ones of a run that ended while renaming, which may hold a file that was
// never put back.
class RunLock
{
public:
    // Draws an id and takes its lock in root. Without a lock (a read-only target folder, a file
    // system without locks) isHeld() is false, stages are not noted and no later run ever
    // removes this run's files.
    static RunLock take(const DirectoryHandle &root);

    RunLock(RunLock &&) = default;
    RunLock &operator=(RunLock &&) = default;

    const QByteArray &id() const { return m_id; }
    bool isHeld() const { return m_lock != nullptr; }
    // A new hidden name for new contents.
    QByteArray nextHiddenName();
    // A new hidden name for what a name held.
    QByteArray nextReplacedName();
    // Notes in the lock file that the run has come to stage.
    Result<void> enter(RunStage stage);
    // Removes the lock file, then lets the lock go; nothing to do when none is held.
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
// The name of the lock file of the run id.
QByteArray lockFileName(const QByteArray &id);
// The stage that a lock file with these contents tells; Writing when it tells none.
RunStage stageOf(const QByteArray &lockContents);

struct HiddenFile
{
    QByteArray run; // its run's id
    bool replaced; // what a name held, not new contents
};
// The run and kind of the hidden file with this name.
std::optional<HiddenFile> hiddenFileOf(const QByteArray &name);
