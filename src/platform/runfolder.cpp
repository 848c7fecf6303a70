#include "runfolder.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QStandardPaths>

#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

namespace {

Result<QString> resolved(const QString &folder)
{
    if (folder.isEmpty())
        return systemError(ENOENT);
    char *path = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!path)
        return systemError();
    const QString resolvedPath = QFile::decodeName(path);
    std::free(path);
    return resolvedPath;
}

// Fine when only its owner, root or this user, may change what folder holds.
Result<void> onlyOursToChange(const QString &folder)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return systemError();
    if (!S_ISDIR(info.st_mode))
        return systemError(ENOTDIR);
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        return Error { ErrorKind::AccessDenied, u"%1 属于其他用户"_s.arg(folder) };
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
        return Error { ErrorKind::AccessDenied, u"其他用户可以写入 %1"_s.arg(folder) };
    return {};
}

} // namespace

Result<QString> checkRunFolder(const QString &folder)
{
    const Result<QString> path = resolved(folder);
    if (!path)
        return path.error();
    // From the root down: a folder checked here can only be renamed by whoever may write to the
    // one checked before it.
    QString walked = u"/"_s;
    for (const QString &name : path->split(u'/', Qt::SkipEmptyParts)) {
        if (Result<void> closed = onlyOursToChange(walked); !closed)
            return closed.error();
        if (!walked.endsWith(u'/'))
            walked += u'/';
        walked += name;
    }
    if (Result<void> closed = onlyOursToChange(walked); !closed)
        return closed.error();
    struct statvfs fileSystem
    {
    };
    if (::statvfs(QFile::encodeName(walked).constData(), &fileSystem) != 0)
        return systemError();
    if ((fileSystem.f_flag & ST_NOEXEC) != 0)
        return Error { ErrorKind::AccessDenied, u"%1 所在的文件系统不允许运行程序"_s.arg(walked) };
    return walked;
}

QStringList runFolderCandidates()
{
    QStringList folders;
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        folders.append(runtime);
    folders.append(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return folders;
}

Result<int> makeUnnamedRunFile()
{
    QStringList refusals;
    for (const QString &candidate : runFolderCandidates()) {
        const Result<QString> folder = checkRunFolder(candidate);
        Error refusal = folder.error();
        if (folder) {
            // Unnamed, and never to be linked into a folder: nobody can reach it by a name.
            const int fd = ::open(QFile::encodeName(*folder).constData(),
                                  O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC,
                                  0700);
            if (fd >= 0)
                return fd;
            refusal = systemError();
        }
        refusals.append(u"%1（%2）"_s.arg(candidate, refusal.message));
    }
    return Error { ErrorKind::AccessDenied,
                   u"系统不允许从内存运行程序，也没有只有本用户能修改、允许运行程序的文件夹："_s
                       + refusals.join(u"；"_s) };
}
