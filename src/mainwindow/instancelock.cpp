#include "instancelock.h"

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include "platform/closedfolder.h"
#include "platform/processes.h"
#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

namespace {

const QString LOCK_NAME = u"Movarin.lock"_s;
// QLockFile takes this second lock beside the first while it removes a stale one.
const QString STALE_LOCK_REMOVAL_NAME = LOCK_NAME + u".rmlock"_s;
const QString PROGRAM_FOLDER_NAME = u"Movarin"_s;

// The path without links, "." or "..": what every start resolves it to.
Result<QString> canonicalPath(const QString &path)
{
    // A relative path would lead elsewhere from every working folder.
    if (!QDir::isAbsolutePath(path))
        return folderRefusal(path, u"不是绝对路径"_s);
    return canonicalFolderPath(path);
}

Result<QString> runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return Error { ErrorKind::NotFound, u"XDG_RUNTIME_DIR 未设置"_s };
    const Result<QString> folder = canonicalPath(runtime);
    if (!folder)
        return folder;
    if (const Result<void> closed = closedToOthers(*folder); !closed)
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
        return folderRefusal(folder, systemError().message);
    if (const Result<void> closed = closedToOthers(folder); !closed)
        return closed.error();
    return folder;
}

// A running program's lock is a regular file of this user's. Anything else under a lock name
// (a FIFO, whose open QLockFile would wait on for ever, a link) locks nothing, and in a folder
// that only this user and root can change it goes without harm to anybody. A folder there is
// not removed: it is named with the system's reason.
Result<void> removeWhatIsNoLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(name.constData(), &info) != 0)
        return errno == ENOENT ? Result<void>() : folderRefusal(path, systemError().message);
    if (S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
        return {};
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return folderRefusal(path, systemError().message);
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
