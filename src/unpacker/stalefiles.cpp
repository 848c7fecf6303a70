#include "stalefiles.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "unpacker/runlock.h"

namespace {

// Lock files are a line or three; more is no lock file of ours.
constexpr qint64 LOCK_FILE_LIMIT = 4096;

struct EndedRun
{
    std::unique_ptr<QFile> lock; // held by this run from here on, so that no other sweeps it
    RunStage stage;
};
// The runs whose lock lies in root and that ended.
using EndedRuns = std::map<QByteArray, EndedRun>;

EndedRuns endedRuns(const DirectoryHandle &root, const QByteArray &ownRun)
{
    EndedRuns ended;
    const Result<QByteArrayList> names = root.entries();
    if (!names)
        return ended;
    for (const QByteArray &name : *names) {
        const std::optional<QByteArray> run = lockedRunOf(name);
        if (!run || *run == ownRun)
            continue;
        Result<std::unique_ptr<QFile>> lock = root.openFile(name);
        if (!lock)
            continue;
        const int fd = lock.value()->handle();
        struct stat info
        {
        };
        // Looked at once the lock is taken: a run that removed its lock file let the lock go
        // after that, and a lock file that is still empty is being made.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0
            || info.st_uid != ::geteuid() || info.st_nlink == 0 || info.st_size == 0
            || info.st_size > LOCK_FILE_LIMIT)
            continue;
        const RunStage stage = stageOf(lock.value()->read(LOCK_FILE_LIMIT));
        ended.emplace(*run, EndedRun { std::move(lock.value()), stage });
    }
    return ended;
}

// A folder yet to be looked through: the subfolder name of parent.
struct Unvisited
{
    std::shared_ptr<const DirectoryHandle> parent;
    QByteArray name;
};

// Removes the hidden files of the ended runs from folder, and adds its subfolders on device to
// unvisited. False when anything could not be looked at or removed.
bool sweepFolder(const std::shared_ptr<const DirectoryHandle> &folder,
                 dev_t device,
                 const EndedRuns &ended,
                 std::vector<Unvisited> &unvisited)
{
    const Result<QByteArrayList> names = folder->entries();
    if (!names)
        return false;
    bool complete = true;
    for (const QByteArray &name : *names) {
        const Result<struct stat> info = folder->entryStatus(name);
        if (!info) {
            complete = complete && info.error().kind == ErrorKind::NotFound; // gone meanwhile
            continue;
        }
        if (S_ISDIR(info->st_mode)) {
            // Another file system mounted here is not entered.
            if (info->st_dev == device)
                unvisited.push_back({ folder, name });
            continue;
        }
        const std::optional<HiddenFile> hidden = hiddenFileOf(name);
        const auto run = hidden ? ended.find(hidden->run) : ended.end();
        if (run == ended.end() || info->st_uid != ::geteuid())
            continue;
        // What a run that ended while renaming had moved aside may be all that is left of a
        // file that was never put back.
        if (hidden->replaced && run->second.stage == RunStage::Renaming)
            continue;
        complete = folder->removeFile(name).ok() && complete;
    }
    return complete;
}

// Sweeps root and every folder in it on device, one at a time and without recursion, so that
// however deep the tree, no more folders are open at once than it is deep. False when anything
// could not be looked through or removed, or a stop was requested.
bool sweep(const DirectoryHandle &root,
           dev_t device,
           const EndedRuns &ended,
           const std::function<bool()> &stopRequested)
{
    std::vector<Unvisited> unvisited;
    // root is not this function's to close: a pointer to it that owns nothing.
    bool complete
        = sweepFolder(std::shared_ptr<const DirectoryHandle>(std::shared_ptr<void>(), &root),
                      device,
                      ended,
                      unvisited);
    while (!unvisited.empty()) {
        if (stopRequested && stopRequested())
            return false;
        const Unvisited next = std::move(unvisited.back());
        unvisited.pop_back();
        Result<DirectoryHandle> sub = next.parent->subfolder(next.name);
        complete = sub
            && sweepFolder(std::make_shared<const DirectoryHandle>(std::move(sub.value())),
                           device,
                           ended,
                           unvisited)
            && complete;
    }
    return complete;
}

} // namespace

void removeStaleFiles(const DirectoryHandle &root,
                      const QByteArray &ownRun,
                      const std::function<bool()> &stopRequested)
{
    const EndedRuns ended = endedRuns(root, ownRun);
    if (ended.empty())
        return;
    const Result<struct stat> rootInfo = root.status();
    // A sweep that did not get through keeps the locks, so that the next run sweeps again.
    if (!rootInfo || !sweep(root, rootInfo->st_dev, ended, stopRequested))
        return;
    for (const auto &[run, ending] : ended) {
        const QByteArray name = lockFileName(run);
        struct stat held
        {
        };
        const Result<struct stat> named = root.entryStatus(name);
        if (::fstat(ending.lock->handle(), &held) == 0 && named && named->st_dev == held.st_dev
            && named->st_ino == held.st_ino)
            (void)root.removeFile(name); // one that stays costs a later run one more sweep
    }
}
