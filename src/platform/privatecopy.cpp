#include "privatecopy.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>

#include "platform/runfolder.h"
#include "platform/sourcefile.h"
#include "platform/systemerror.h"

// Known to kernels from 6.3 on, not to the headers of Debian 12.
#ifndef MFD_NOEXEC_SEAL
#define MFD_NOEXEC_SEAL 0x0008U
#endif
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif
#ifndef F_SEAL_EXEC
#define F_SEAL_EXEC 0x0020
#endif

namespace {

constexpr qint64 CHUNK_BYTES = 1 << 20;
// Linux allows memory file names of up to 249 bytes.
constexpr qsizetype MEMORY_FILE_NAME_BYTES = 249;
constexpr int WRITE_SEALS = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;
constexpr mode_t READ_AND_RUN = S_IRUSR | S_IXUSR;

Result<void> copyAtMost(QFile &source, QFile &target, qint64 maxBytes)
{
    qint64 copied = 0;
    for (;;) {
        const QByteArray chunk = source.read(CHUNK_BYTES);
        if (source.error() != QFileDevice::NoError)
            return Error { ErrorKind::IoFailed, source.errorString() };
        if (chunk.isEmpty())
            break;
        copied += chunk.size();
        // A file that grows while it is copied is refused as one that was too large.
        if (maxBytes >= 0 && copied > maxBytes)
            return fileTooLarge(maxBytes);
        if (target.write(chunk) != chunk.size())
            return Error { ErrorKind::IoFailed, target.errorString() };
    }
    if (!target.flush())
        return Error { ErrorKind::IoFailed, target.errorString() };
    return {};
}

// A memory file that can be sealed, named after the file it is to hold (the system shows the name
// in /proc/<pid>/exe), one that may run or one that may not. Kernels before 6.3 know neither flag
// and make every memory file one that may run.
int makeMemoryFile(const QString &name, PrivateCopy::Mode mode)
{
    const QByteArray bytes = QFile::encodeName(name).left(MEMORY_FILE_NAME_BYTES);
    const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
    const unsigned running = mode == PrivateCopy::Mode::Executable ? MFD_EXEC : MFD_NOEXEC_SEAL;
    const int fd = ::memfd_create(bytes.constData(), flags | running);
    if (fd >= 0 || errno != EINVAL)
        return fd;
    return ::memfd_create(bytes.constData(), flags);
}

// Seals the memory file against every change of its bytes, and of whether it may run where the
// kernel knows that seal.
bool sealMemoryFile(int fd)
{
    return ::fcntl(fd, F_ADD_SEALS, WRITE_SEALS | F_SEAL_EXEC) == 0
        || (errno == EINVAL && ::fcntl(fd, F_ADD_SEALS, WRITE_SEALS) == 0);
}

// Where the system refuses to run memory files (vm.memfd_noexec = 2) or forbids them otherwise.
bool runningFromMemoryRefused(int error)
{
    return error == EACCES || error == EPERM;
}

} // namespace

Result<std::unique_ptr<PrivateCopy>>
PrivateCopy::make(const QString &source, qint64 maxBytes, Mode mode)
{
    const Result<std::unique_ptr<QFile>> original = openSourceFile(source, maxBytes);
    if (!original)
        return original.error();

    bool inMemory = true;
    int fd = makeMemoryFile(QFileInfo(source).fileName(), mode);
    if (fd < 0 && mode == Mode::Executable && runningFromMemoryRefused(errno)) {
        const Result<int> unnamed = makeUnnamedRunFile();
        if (!unnamed)
            return unnamed.error();
        fd = *unnamed;
        inMemory = false;
    }
    if (fd < 0)
        return systemError();
    QFile writable;
    if (!writable.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Error { ErrorKind::IoFailed, writable.errorString() };
    }
    if (Result<void> copied = copyAtMost(**original, writable, maxBytes); !copied)
        return copied.error();
    // A file in a folder cannot be sealed; it is left to this user to read and run.
    if (inMemory ? !sealMemoryFile(fd) : ::fchmod(fd, READ_AND_RUN) != 0)
        return systemError();

    // Only a read-only handle is kept: the writable one closes with this scope.
    const int readOnly
        = ::open(QFile::encodeName(openedFilePath(writable)).constData(), O_RDONLY | O_CLOEXEC);
    if (readOnly < 0)
        return systemError();
    std::unique_ptr<PrivateCopy> copy(new PrivateCopy);
    if (!copy->m_copy.open(readOnly, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(readOnly);
        return Error { ErrorKind::IoFailed, copy->m_copy.errorString() };
    }
    return copy;
}

QString PrivateCopy::path() const
{
    return openedFilePath(m_copy);
}
