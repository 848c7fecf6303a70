#include "tmpfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/fileops.h"

namespace {

// Only a folder of this user that nobody else may write to is the program's own: into any other,
// somebody else could have put links that the frames would be written through.
bool ownedAndClosed(const QString &folder)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Made for this user alone, whatever the umask lets others do.
bool makeOwnFolder(const QString &folder)
{
    return ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST;
}

// parent/name when that is a real folder directly below parent, or nothing yet; empty when
// parent is no folder or the path is a link, a file, or lies anywhere else.
QString ownSubfolder(const QString &parent, const QString &name)
{
    const QFileInfo root(parent);
    if (!root.isDir())
        return {};
    const QString folder = QDir::cleanPath(root.absoluteFilePath() + u'/' + name);
    const QFileInfo existing(folder);
    if (existing.isSymLink() || (existing.exists() && !existing.isDir()))
        return {};
    if (QFileInfo(existing.absolutePath()).canonicalFilePath() != root.canonicalFilePath())
        return {};
    return ownedAndClosed(folder) ? folder : QString();
}

QString emptied(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    if (QFileInfo::exists(folder) && !ShellFileOperation(folder, QString(), QStringLiteral("3")))
        return {};
    return makeOwnFolder(folder) && ownedAndClosed(folder) ? folder + u'/' : QString();
}

// The worker's subfolder below the program's own "MvrTmp", which is made when missing (another
// worker may make it at the same moment) but never emptied here.
QString workerSubfolder(const QString &tmpRoot, const QString &folderName, const QString &worker)
{
    if (tmpRoot.isEmpty() || folderName != TMP_FOLDER_NAME)
        return {};
    const QString tmpFolder = ownSubfolder(tmpRoot, folderName);
    if (tmpFolder.isEmpty())
        return {};
    (void)makeOwnFolder(tmpFolder);
    return ownSubfolder(tmpFolder, worker);
}

} // namespace

QString renewTmpFolder(const QString &tmpRoot, const QString &folderName)
{
    if (tmpRoot.isEmpty() || folderName != TMP_FOLDER_NAME)
        return {};
    return emptied(ownSubfolder(tmpRoot, folderName));
}

QString
renewWorkerTmpFolder(const QString &tmpRoot, const QString &folderName, const QString &worker)
{
    return emptied(workerSubfolder(tmpRoot, folderName, worker));
}

void removeWorkerTmpFolder(const QString &tmpRoot, const QString &folderName, const QString &worker)
{
    const QString folder = workerSubfolder(tmpRoot, folderName, worker);
    if (!folder.isEmpty())
        (void)ShellFileOperation(folder, QString(), QStringLiteral("3"));
}
