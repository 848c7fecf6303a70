#include "sourcefile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

namespace {

// Why a file that the system opened or described is still refused; none when it is taken.
Result<void> acceptable(const struct stat &info, qint64 maxBytes)
{
    if (!S_ISREG(info.st_mode))
        return Error { ErrorKind::InvalidInput, u"不是普通文件"_s };
    if (maxBytes >= 0 && info.st_size > maxBytes)
        return fileTooLarge(maxBytes);
    return {};
}

} // namespace

Error fileTooLarge(qint64 maxBytes)
{
    return Error { ErrorKind::InvalidInput, u"文件大于 %1 字节的上限"_s.arg(maxBytes) };
}

Result<std::unique_ptr<QFile>> openSourceFile(const QString &path, qint64 maxBytes)
{
    if (path.isEmpty())
        return systemError(ENOENT);
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    // Looked at before the open, so that no device is even opened; checked again on what was
    // opened, which is what counts when the name was swapped in between.
    if (::stat(name.constData(), &info) != 0)
        return systemError();
    if (Result<void> taken = acceptable(info, maxBytes); !taken)
        return taken.error();
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    Result<void> taken = ::fstat(fd, &info) == 0 ? acceptable(info, maxBytes) : systemError();
    auto file = std::make_unique<QFile>();
    if (taken && !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        taken = Error { ErrorKind::IoFailed, file->errorString() };
    if (!taken) {
        ::close(fd);
        return taken.error();
    }
    return file;
}

QString openedFilePath(const QFile &file)
{
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(file.handle());
}

Result<QByteArray> readSourceFile(const QString &path, qint64 maxBytes)
{
    const Result<std::unique_ptr<QFile>> file = openSourceFile(path, maxBytes);
    if (!file)
        return file.error();
    QByteArray bytes = (*file)->read(maxBytes + 1);
    if ((*file)->error() != QFileDevice::NoError)
        return Error { ErrorKind::IoFailed, (*file)->errorString() };
    if (bytes.size() > maxBytes)
        return fileTooLarge(maxBytes);
    return bytes;
}
