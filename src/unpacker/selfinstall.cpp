#include "selfinstall.h"

#include <cstdio>

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/fileops.h"
#include "platform/installfolder.h"
#include "platform/keystore.h"
#include "platform/unpackerregistry.h"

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
                       u"cannot read %1: %2"_s.arg(program, source.errorString()) };
    if (!makeSureDirectoryPathExists(target))
        return Error { ErrorKind::IoFailed, u"cannot make the folder of %1"_s.arg(target) };
    // Beside the target, so that the rename below replaces an earlier copy in one step.
    QTemporaryFile copy(QFileInfo(target).absolutePath() + u"/.unpacker-XXXXXX"_s);
    const QByteArray contents = source.readAll();
    if (source.error() != QFileDevice::NoError || !copy.open()
        || copy.write(contents) != contents.size() || !copy.flush()
        || !copy.setPermissions(EXECUTABLE_PERMISSIONS) || ::fsync(copy.handle()) != 0)
        return Error { ErrorKind::IoFailed,
                       u"cannot write a copy beside %1: %2"_s.arg(target, copy.errorString()) };
    // QFile::rename refuses to replace a file; rename(2) replaces it atomically.
    if (std::rename(QFile::encodeName(copy.fileName()).constData(),
                    QFile::encodeName(target).constData())
        != 0)
        return Error { ErrorKind::IoFailed, u"cannot rename the copy to %1"_s.arg(target) };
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
                       u"cannot write the key store: %1"_s.arg(registered.error().message) };
    return target;
}
