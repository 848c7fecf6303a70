#include "strandedoutputs.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

QMutex &strandedLock()
{
    static QMutex lock;
    return lock;
}

QStringList &stranded()
{
    static QStringList paths;
    return paths;
}

// True when the name no longer holds a file of ours: removed now, gone, or become something else.
bool removeIfRegular(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct ::stat status = {};
    if (::lstat(name.constData(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    if (!S_ISREG(status.st_mode))
        return true;
    return ::unlink(name.constData()) == 0 || errno == ENOENT;
}

} // namespace

bool removeTemporaryOutputFile(const QString &path)
{
    if (removeIfRegular(path))
        return true;
    const QMutexLocker locker(&strandedLock());
    if (!stranded().contains(path))
        stranded().append(path);
    return false;
}

QStringList removeStrandedOutputs()
{
    const QMutexLocker locker(&strandedLock());
    stranded().removeIf(removeIfRegular);
    return stranded();
}
