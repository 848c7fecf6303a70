/*
 * Finds a folder that programs may be started from and opens a nameless file in it.
 * makeUnnamedRunFile walks the candidates in order, puts them through checkRunFolder and returns
 * the first handle it gets. The reasons of those that failed are collected and joined into one
 * error when none is left.
 */
#include "runfolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/closedfolder.h"
#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

Result<QString> checkRunFolder(const QString &folder)
{
    const Result<QString> path = canonicalFolderPath(folder);
    if (!path)
        return path.error();
    if (!QFileInfo(*path).isDir())
        return folderRefusal(*path, systemError(ENOTDIR).message);
    // Given the resolved path, so that the folders looked at are the ones that really lead there,
    // not those a link was named in.
    if (Result<void> closed = closedOnTheWay(*path); !closed)
        return closed.error();
    struct statvfs fileSystem
    {
    };
    if (::statvfs(QFile::encodeName(*path).constData(), &fileSystem) != 0)
        return folderRefusal(*path, systemError().message);
    if ((fileSystem.f_flag & ST_NOEXEC) != 0)
        return folderRefusal(*path, u"所在的文件系统不允许运行程序"_s);
    return path;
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
        // For an accepted folder this is still an empty error; a failing open fills it in below,
        // so what is appended to refusals carries a reason.
        Error refusal = folder.error();
        if (folder) {
            // Unnamed, and never to be linked into a folder: nobody can reach it by a name.
            const int fd = ::open(QFile::encodeName(*folder).constData(),
                                  O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC,
                                  0700);
            if (fd >= 0)
                return fd;
            refusal = folderRefusal(*folder, systemError().message);
        }
        refusals.append(refusal.message);
    }
    return Error { ErrorKind::AccessDenied,
                   u"系统不允许从内存运行程序，也没有只有本用户能修改、允许运行程序的文件夹："_s
                       + refusals.join(u"；"_s) };
}
