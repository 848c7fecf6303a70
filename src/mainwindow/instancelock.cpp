#include "instancelock.h"

#include <csignal>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "platform/processes.h"
#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

namespace {

const QString LOCK_NAME = u"Movarin.lock"_s;
// QLockFile takes this second lock beside the first while it removes a stale one.
const QString STALE_LOCK_REMOVAL_NAME = LOCK_NAME + u".rmlock"_s;
const QString PROGRAM_FOLDER_NAME = u"Movarin"_s;

Error refusal(const QString &path, const QString &why)
{
    return Error { ErrorKind::AccessDenied, path + u"："_s + why };
}

// Folders on the way to a folder, from its parent up to the root: each root's or this user's,
// and closed to others unless sticky (as /tmp is), where nobody may remove or rename another's
// entries. path is canonical.
Result<void> closedOnTheWay(const QString &path)
{
    for (QString folder = path;; folder = QFileInfo(folder).path()) {
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
            return refusal(folder, systemError().message);
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return refusal(folder, u"属于另一个用户"_s);
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0)
            return refusal(folder, u"其他用户可以写入"_s);
        if (folder == u"/"_s)
            return {};
    }
}

// Only this user (and root) can make, remove or rename entries in folder, a canonical path, and
// nobody else can change what its path leads to: the folder itself, no link, is this user's and
// closed to others, and so is the way to it.
Result<void> onlyThisUserChanges(const QString &folder)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return refusal(folder, systemError().message);
    if (!S_ISDIR(info.st_mode))
        return refusal(folder, u"不是文件夹"_s);
    if (info.st_uid != ::geteuid())
        return refusal(folder, u"属于另一个用户"_s);
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return refusal(folder, u"其他用户可以写入"_s);
    return closedOnTheWay(QFileInfo(folder).path());
}

// The path without links, "." or "..": what every start resolves it to.
Result<QString> canonicalPath(const QString &path)
{
    // A relative path would lead elsewhere from every working folder.
    if (!QDir::isAbsolutePath(path))
        return refusal(path, u"不是绝对路径"_s);
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return refusal(path, systemError().message);
    const QString canonical = QFile::decodeName(resolved);
    std::free(resolved);
    return canonical;
}

Result<QString> runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return Error { ErrorKind::NotFound, u"XDG_RUNTIME_DIR 未设置"_s };
    const Result<QString> folder = canonicalPath(runtime);
    if (!folder)
        return folder;
    if (const Result<void> closed = onlyThisUserChanges(*folder); !closed)
        return closed.error();
    return folder;
}

Result<QString> programDataFolder()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A new account may have none yet; the checks below say why it is missing otherwise.
    (void)QDir().mkpath(dataHome);
    const Result<QString> home = canonicalPath(dataHome);
    if (!home)
        return home;
    // Nothing is made where others could have put something in its place.
    if (const Result<void> closed = closedOnTheWay(*home); !closed)
        return closed.error();
    const QString folder = QDir(*home).filePath(PROGRAM_FOLDER_NAME);
    // For this user alone: a folder of another's, or a link, in its place is refused below.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return refusal(folder, systemError().message);
    if (const Result<void> closed = onlyThisUserChanges(folder); !closed)
        return closed.error();
    return folder;
}

// A running program's lock is a regular file of this user's. Anything else under a lock name
// (a FIFO, whose open QLockFile would wait on for ever, a link, a folder) locks nothing, and in
// a folder that only this user and root can change it goes without harm to anybody.
Result<void> removeWhatIsNoLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT ? Result<void>() : refusal(path, systemError().message);
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        return {};
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return refusal(path, systemError().message);
    return {};
}

} // namespace

Result<QString> instanceLockPath()
{
    QStringList refusals;
    for (const auto candidate : { runtimeFolder, programDataFolder }) {
        const Result<QString> folder = candidate();
        if (!folder) {
            refusals.append(folder.error().message);
            continue;
        }
        for (const QString &name : { LOCK_NAME, STALE_LOCK_REMOVAL_NAME }) {
            if (const Result<void> cleared = removeWhatIsNoLock(QDir(*folder).filePath(name));
                !cleared)
                return cleared.error();
        }
        return QDir(*folder).filePath(LOCK_NAME);
    }
    return Error { ErrorKind::AccessDenied, refusals.join(u"；"_s) };
}

bool endProcessNamed(qint64 pid, const QString &fileName)
{
    // The pid comes from a file; make sure it still names our program before ending it.
    for (const ProcessInfo &p : listProcesses()) {
        if (p.pid == pid && p.fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
    }
    return false;
}
