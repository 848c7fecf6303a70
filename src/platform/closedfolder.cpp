#include "closedfolder.h"

#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

namespace {

bool writableByOthers(const struct stat &info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

Error folderRefusal(const QString &path, const QString &why)
{
    return Error { ErrorKind::AccessDenied, path + u"："_s + why };
}

Result<QString> canonicalFolderPath(const QString &path)
{
    if (path.isEmpty())
        return systemError(ENOENT);
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return folderRefusal(path, systemError().message);
    const QString canonical = QFile::decodeName(resolved);
    std::free(resolved);
    return canonical;
}

Result<void> closedOnTheWay(const QString &canonicalPath)
{
    for (QString folder = canonicalPath;; folder = QFileInfo(folder).path()) {
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
            return folderRefusal(folder, systemError().message);
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return folderRefusal(folder, u"属于另一个用户"_s);
        if (writableByOthers(info) && (info.st_mode & S_ISVTX) == 0)
            return folderRefusal(folder, u"其他用户可以写入"_s);
        if (folder == u"/"_s)
            return {};
    }
}

Result<void> closedToOthers(const QString &canonicalFolder)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(canonicalFolder).constData(), &info) != 0)
        return folderRefusal(canonicalFolder, systemError().message);
    if (!S_ISDIR(info.st_mode))
        return folderRefusal(canonicalFolder, u"不是文件夹"_s);
    if (info.st_uid != ::geteuid())
        return folderRefusal(canonicalFolder, u"属于另一个用户"_s);
    if (writableByOthers(info))
        return folderRefusal(canonicalFolder, u"其他用户可以写入"_s);
    return closedOnTheWay(QFileInfo(canonicalFolder).path());
}
