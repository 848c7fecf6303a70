#include "noreplacemove.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>

namespace {

bool unsupported(int error)
{
    return error == EPERM || error == EXDEV || error == ENOTSUP || error == EOPNOTSUPP
        || error == EMLINK || error == ENOSYS || error == EINVAL;
}

PlaceResult failure(int error)
{
    if (error == EEXIST)
        return PlaceResult::Taken;
    return unsupported(error) ? PlaceResult::Unsupported : PlaceResult::Failed;
}

} // namespace

PlaceResult placeByLink(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    if (::link(from.constData(), QFile::encodeName(target).constData()) != 0)
        return failure(errno);
    // Left behind, the source name only keeps a second link to the placed file.
    (void)::unlink(from.constData());
    return PlaceResult::Placed;
}

PlaceResult placeByRenameNoReplace(const QString &source, const QString &target)
{
    if (::renameat2(AT_FDCWD,
                    QFile::encodeName(source).constData(),
                    AT_FDCWD,
                    QFile::encodeName(target).constData(),
                    RENAME_NOREPLACE)
        != 0)
        return failure(errno);
    return PlaceResult::Placed;
}

PlaceResult placeByReserveThenRename(const QString &source, const QString &target)
{
    const QByteArray to = QFile::encodeName(target);
    const int reserved = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (reserved < 0)
        return errno == EEXIST ? PlaceResult::Taken : PlaceResult::Failed;
    ::close(reserved);
    // The target is now our own empty file: replacing it loses nothing.
    if (::rename(QFile::encodeName(source).constData(), to.constData()) != 0) {
        (void)::unlink(to.constData());
        return PlaceResult::Failed;
    }
    return PlaceResult::Placed;
}

PlaceResult placeWithoutReplacing(const QString &source, const QString &target)
{
    PlaceResult result = placeByLink(source, target);
    if (result == PlaceResult::Unsupported)
        result = placeByRenameNoReplace(source, target);
    if (result == PlaceResult::Unsupported)
        result = placeByReserveThenRename(source, target);
    return result;
}
