#include "selfinstall.h"

#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/installfolder.h"
#include "platform/keystore.h"
#include "platform/systemerror.h"
#include "platform/unpackerregistry.h"
#include "unpacker/targetfolders.h"

using namespace Qt::StringLiterals;

namespace {

// The running program itself, also when it was started from a memory file that no path names.
const QString RUNNING_PROGRAM = u"/proc/self/exe"_s;

constexpr QFileDevice::Permissions EXECUTABLE_PERMISSIONS = QFileDevice::ReadOwner
    | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;

Result<void> copyExecutable(const QString &program, const QString &target)
{
    QFile source(program);
    if (!source.open(QIODevice::ReadOnly))
        return Error { ErrorKind::NotFound,
                       u"无法读取“%1”：%2"_s.arg(program, source.errorString()) };
    if (Result<void> folder = makeFolderPath(QFileInfo(target).absolutePath()); !folder)
        return folder.error();
    // Beside the target, so that the rename below replaces an earlier copy in one step.
    QTemporaryFile copy(QFileInfo(target).absolutePath() + u"/.unpacker-XXXXXX"_s);
    const QByteArray contents = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return Error { ErrorKind::IoFailed,
                       u"无法读取“%1”：%2"_s.arg(program, source.errorString()) };
    if (!copy.open() || copy.write(contents) != contents.size() || !copy.flush()
        || !copy.setPermissions(EXECUTABLE_PERMISSIONS))
        return Error { ErrorKind::IoFailed,
                       u"无法在“%1”旁写入副本：%2"_s.arg(target, copy.errorString()) };
    if (::fsync(copy.handle()) != 0)
        return Error { ErrorKind::IoFailed,
                       u"无法在“%1”旁写入副本：%2"_s.arg(target, systemError().message) };
    // QFile::rename refuses to replace a file; rename(2) replaces it atomically.
    if (std::rename(QFile::encodeName(copy.fileName()).constData(),
                    QFile::encodeName(target).constData())
        != 0)
        return Error { ErrorKind::IoFailed,
                       u"无法将副本改名为“%1”：%2"_s.arg(target, systemError().message) };
    copy.setAutoRemove(false);
    return {};
}

} // namespace

Result<QString> installUnpacker(const QString &program, const QString &workingFolder)
{
    const bool workingFolderConfigured = QFileInfo(QDir(workingFolder), u"Movarin.conf"_s).isFile();
    setInstallFolder(workingFolderConfigured ? workingFolder : QFileInfo(program).absolutePath());

    const QString target = installedUnpackerPath();
    if (Result<void> copied = copyExecutable(RUNNING_PROGRAM, target); !copied)
        return copied.error();
    if (Result<void> registered = writeKeyValue(UNPACKER_APP_PATH_KEY, target); !registered)
        return Error { registered.error().kind,
                       u"无法写入键值存储：%1"_s.arg(registered.error().message) };
    return target;
}
