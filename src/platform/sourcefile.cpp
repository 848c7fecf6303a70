#include "sourcefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isRegularWithin(const struct stat &info, qint64 maxBytes)
{
    return S_ISREG(info.st_mode) && (maxBytes < 0 || info.st_size <= maxBytes);
}

} // namespace

std::unique_ptr<QFile> openSourceFile(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    // Looked at before the open, so that no device is even opened; checked again on what was
    // opened, which is what counts when the name was swapped in between.
    if (path.isEmpty() || ::stat(name.constData(), &info) != 0 || !isRegularWithin(info, maxBytes))
        return nullptr;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::fstat(fd, &info) != 0 || !isRegularWithin(info, maxBytes)) {
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

QString openedFilePath(const QFile &file)
{
    return QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(file.handle());
}

std::optional<QByteArray> readSourceFile(const QString &path, qint64 maxBytes)
{
    const std::unique_ptr<QFile> file = openSourceFile(path, maxBytes);
    if (!file)
        return std::nullopt;
    QByteArray bytes = file->read(maxBytes + 1);
    if (file->error() != QFileDevice::NoError || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}
