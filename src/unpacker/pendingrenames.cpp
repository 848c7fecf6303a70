#include "pendingrenames.h"

#include <cerrno>
#include <utility>

#include <sys/stat.h>

#include <QString>

#include "platform/systemerror.h"
#include "unpacker/runerror.h"

using namespace Qt::StringLiterals;

namespace {

// The folder-relative path of the hidden name beside path.
QByteArray besidePath(const QByteArray &path, const QByteArray &hidden)
{
    const qsizetype cut = path.lastIndexOf('/');
    return cut < 0 ? hidden : path.left(cut + 1) + hidden;
}

} // namespace

PendingRenames::PendingRenames(std::function<QByteArray()> replacedName)
    : m_replacedName(std::move(replacedName))
{ }

void PendingRenames::add(Folder folder, QByteArray hidden, QByteArray name, QByteArray path)
{
    m_pending.push_back({ std::move(folder),
                          std::move(hidden),
                          std::move(name),
                          std::move(path),
                          {},
                          false,
                          false });
}

Result<void> PendingRenames::commit(const std::function<void(int)> &placed)
{
    int count = 0;
    for (Pending &pending : m_pending) {
        if (Result<void> done = place(pending); !done)
            return done;
        if (placed)
            placed(++count);
    }
    return {};
}

// Keeps what the name holds under a hidden name first. A hard link leaves the name itself where
// it is: a program started from the old file keeps showing it as its path (/proc/<pid>/exe),
// which finding programs by their path relies on. Where no hard link can be made, the old file
// is moved aside instead.
Result<void> PendingRenames::place(Pending &pending)
{
    const DirectoryHandle &folder = *pending.folder;
    const Result<struct stat> held = folder.entryStatus(pending.name);
    if (held) {
        // A folder that took the name since it was checked is the user's and stays.
        if (S_ISDIR(held->st_mode))
            return cannotWrite(pending.path, systemError(EISDIR).message);
        QByteArray replaced = m_replacedName();
        if (folder.addName(pending.name, folder, replaced))
            pending.replacedLinked = true;
        else if (Result<void> moved = folder.rename(pending.name, replaced); !moved)
            return cannotWrite(pending.path, moved.error().message);
        pending.replaced = std::move(replaced);
    } else if (held.error().kind != ErrorKind::NotFound) {
        return cannotWrite(pending.path, held.error().message);
    }
    if (Result<void> renamed = folder.rename(pending.hidden, pending.name); !renamed)
        return cannotWrite(pending.path, renamed.error().message);
    pending.placed = true;
    return {};
}

QStringList PendingRenames::dropReplaced()
{
    QStringList leftOver;
    for (const Pending &pending : m_pending) {
        if (pending.replaced.isEmpty())
            continue;
        if (Result<void> removed = pending.folder->removeFile(pending.replaced); !removed)
            leftOver.append(u"未能删除“%1”：%2"_s.arg(
                shownPath(besidePath(pending.path, pending.replaced)), removed.error().message));
    }
    return leftOver;
}

PendingRenames::Undone PendingRenames::rollBack()
{
    Undone undone;
    const auto remove = [&](const Pending &pending, const QByteArray &name) {
        const Result<void> removed = pending.folder->removeFile(name);
        if (!removed && removed.error().kind != ErrorKind::NotFound) // gone already is fine
            undone.leftOver.append(u"未能删除“%1”：%2"_s.arg(
                shownPath(besidePath(pending.path, name)), removed.error().message));
    };
    for (auto pending = m_pending.crbegin(); pending != m_pending.crend(); ++pending) {
        if (!pending->placed)
            remove(*pending, pending->hidden);
        if (pending->replaced.isEmpty()) {
            if (pending->placed)
                remove(*pending, pending->name);
        } else if (pending->placed || !pending->replacedLinked) {
            const Result<void> back = pending->folder->rename(pending->replaced, pending->name);
            if (!back)
                undone.notPutBack.append(u"“%1”未能还原（%2），原内容在“%3”"_s.arg(
                    shownPath(pending->path),
                    back.error().message,
                    shownPath(besidePath(pending->path, pending->replaced))));
        } else {
            remove(*pending, pending->replaced);
        }
    }
    return undone;
}
