#include "directoryhandle.h"

#include <string>
#include <utility>
#include <vector>

#include <QFile>

#include "platform/systemerror.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int SUBFOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/')
        && !name.contains(QChar(0));
}

// Only a folder of this user that nobody else may write to is one's own.
Result<void> ownAndClosed(const struct stat &info)
{
    if (!S_ISDIR(info.st_mode))
        return systemError(ENOTDIR);
    if (info.st_uid != ::geteuid())
        return Error { ErrorKind::AccessDenied, u"它属于其他用户"_s };
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return Error { ErrorKind::AccessDenied, u"其他用户可以写入"_s };
    return {};
}

// The names in the folder of fd, "." and ".." left out.
Result<std::vector<std::string>> entryNames(int fd)
{
    // A handle of its own: the listing moves the position, and closedir closes it.
    const int listing = ::openat(fd, ".", SUBFOLDER_FLAGS);
    if (listing < 0)
        return systemError();
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        const Error error = systemError();
        ::close(listing);
        return error;
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    const int readError = errno;
    ::closedir(dir);
    if (readError != 0)
        return systemError(readError);
    return names;
}

Result<void> removeEntries(int fd, dev_t device);

// A file of ours opened on fd, which it closes; fd is closed when that fails.
Result<std::unique_ptr<QFile>> fileOn(int fd, QIODevice::OpenMode mode)
{
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const Error error { ErrorKind::IoFailed, file->errorString() };
        ::close(fd);
        return error;
    }
    return file;
}

// What a call that returned status 0 on success did.
Result<void> done(int status)
{
    if (status != 0)
        return systemError();
    return {};
}

// Empties the subfolder sub when it lies on device: a folder mounted inside is not entered.
Result<void> removeFolderEntries(int sub, dev_t device)
{
    struct stat info
    {
    };
    if (::fstat(sub, &info) != 0)
        return systemError();
    if (info.st_dev != device)
        return Error { ErrorKind::IoFailed, u"其中有另一个文件系统的文件夹"_s };
    return removeEntries(sub, device);
}

// Deletes the entry name of the folder fd: a file or link by itself, a folder of the same device
// after its own contents.
Result<void> removeEntry(int fd, dev_t device, const std::string &name)
{
    if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT)
        return {};
    const int unlinkError = errno;
    if (unlinkError != EISDIR && unlinkError != EPERM)
        return systemError(unlinkError);
    const int sub = ::openat(fd, name.c_str(), SUBFOLDER_FLAGS);
    if (sub < 0) // no folder: the file itself could not go
        return systemError(errno == ENOTDIR ? unlinkError : errno);
    const Result<void> emptied = removeFolderEntries(sub, device);
    ::close(sub);
    if (!emptied)
        return emptied;
    if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0)
        return systemError();
    return {};
}

Result<void> removeEntries(int fd, dev_t device)
{
    const Result<std::vector<std::string>> names = entryNames(fd);
    if (!names)
        return names.error();
    // Everything that can go goes; the first failure is the reason.
    Result<void> all;
    for (const std::string &name : *names) {
        Result<void> removed = removeEntry(fd, device, name);
        if (all && !removed)
            all = std::move(removed);
    }
    return all;
}

} // namespace

DirectoryHandle::DirectoryHandle(int fd)
    : m_fd(fd)
{ }

DirectoryHandle::DirectoryHandle(DirectoryHandle &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{ }

DirectoryHandle &DirectoryHandle::operator=(DirectoryHandle &&other) noexcept
{
    std::swap(m_fd, other.m_fd);
    return *this;
}

DirectoryHandle::~DirectoryHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Result<DirectoryHandle> DirectoryHandle::open(const QString &path)
{
    if (path.isEmpty())
        return Error { ErrorKind::InvalidInput, u"未指定文件夹"_s };
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    return DirectoryHandle(fd);
}

Result<DirectoryHandle> DirectoryHandle::ownSubfolder(const QString &name, Made made) const
{
    if (!isPlainName(name))
        return Error { ErrorKind::InvalidInput, u"“%1”不是单纯的文件夹名"_s.arg(name) };
    const QByteArray encoded = QFile::encodeName(name);
    const bool madeHere = ::mkdirat(m_fd, encoded.constData(), 0700) == 0;
    if (!madeHere && errno != EEXIST)
        return systemError();
    Result<DirectoryHandle> opened
        = openSubfolder(encoded, Error { ErrorKind::AccessDenied, u"它是一个链接"_s });
    if (!opened)
        return opened.error();
    DirectoryHandle sub = std::move(opened.value());
    struct stat info
    {
    };
    if (::fstat(sub.m_fd, &info) != 0)
        return systemError();
    if (const Result<void> own = ownAndClosed(info); !own)
        return own.error();
    // Made for this user alone, whatever the umask let others do.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(sub.m_fd, 0700) != 0)
        return systemError();
    if (madeHere && made == Made::Empty) {
        const Result<std::vector<std::string>> names = entryNames(sub.m_fd);
        if (!names)
            return names.error();
        if (!names->empty())
            return Error { ErrorKind::AccessDenied, u"建立时已被其他程序放入内容"_s };
    }
    return sub;
}

QString DirectoryHandle::path() const
{
    return u"/proc/%1/fd/%2/"_s.arg(::getpid()).arg(m_fd);
}

Result<void> DirectoryHandle::removeContents() const
{
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        return systemError();
    return removeEntries(m_fd, info.st_dev);
}

Result<void> DirectoryHandle::removeSubfolder(const QString &name, const DirectoryHandle &sub) const
{
    if (!isPlainName(name))
        return Error { ErrorKind::InvalidInput, u"“%1”不是单纯的文件夹名"_s.arg(name) };
    struct stat held
    {
    };
    if (::fstat(sub.m_fd, &held) != 0)
        return systemError();
    if (const Result<void> emptied = removeEntries(sub.m_fd, held.st_dev); !emptied)
        return emptied;
    struct stat named
    {
    };
    const QByteArray encoded = QFile::encodeName(name);
    if (::fstatat(m_fd, encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return systemError();
    if (named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return Error { ErrorKind::InvalidInput, u"此名称已被另一个条目占用"_s };
    // Only an empty folder goes: should the name be swapped after the look, nothing is lost.
    if (::unlinkat(m_fd, encoded.constData(), AT_REMOVEDIR) != 0)
        return systemError();
    return {};
}

Result<DirectoryHandle> DirectoryHandle::subfolder(const QByteArray &name) const
{
    return openSubfolder(name, Error { ErrorKind::InvalidInput, u"此名称是一个链接"_s });
}

Result<DirectoryHandle> DirectoryHandle::openSubfolder(const QByteArray &name,
                                                       const Error &linkRefusal) const
{
    DirectoryHandle sub(::openat(m_fd, name.constData(), SUBFOLDER_FLAGS));
    if (sub.m_fd >= 0)
        return sub;
    // The system's words for a link refused would be "Not a directory" or "Too many levels of
    // symbolic links".
    const int openError = errno;
    struct stat entry
    {
    };
    if (::fstatat(m_fd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(entry.st_mode))
        return linkRefusal;
    return systemError(openError);
}

Result<bool> DirectoryHandle::makeSubfolder(const QByteArray &name) const
{
    if (::mkdirat(m_fd, name.constData(), 0777) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return systemError();
}

Result<void> DirectoryHandle::removeEmptySubfolder(const QByteArray &name) const
{
    return done(::unlinkat(m_fd, name.constData(), AT_REMOVEDIR));
}

Result<std::unique_ptr<QFile>> DirectoryHandle::createFile(const QByteArray &name) const
{
    const int fd = ::openat(
        m_fd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return systemError();
    return fileOn(fd, QIODevice::WriteOnly);
}

Result<std::unique_ptr<QFile>> DirectoryHandle::openFile(const QByteArray &name) const
{
    struct stat info
    {
    };
    // Looked at first, so that no device is even opened; then on what was opened, which counts
    // when the name was swapped in between.
    if (::fstatat(m_fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return systemError();
    const Error notRegular { ErrorKind::InvalidInput, u"不是普通文件"_s };
    if (!S_ISREG(info.st_mode))
        return notRegular;
    const int fd = ::openat(
        m_fd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return systemError();
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const Error error = S_ISREG(info.st_mode) ? systemError() : notRegular;
        ::close(fd);
        return error;
    }
    return fileOn(fd, QIODevice::ReadOnly);
}

Result<void> DirectoryHandle::createSymlink(const QByteArray &name, const QByteArray &target) const
{
    return done(::symlinkat(target.constData(), m_fd, name.constData()));
}

Result<void> DirectoryHandle::addName(const QByteArray &name,
                                      const DirectoryHandle &folder,
                                      const QByteArray &newName) const
{
    return done(::linkat(m_fd, name.constData(), folder.m_fd, newName.constData(), 0));
}

Result<void> DirectoryHandle::rename(const QByteArray &name, const QByteArray &newName) const
{
    return done(::renameat(m_fd, name.constData(), m_fd, newName.constData()));
}

Result<void> DirectoryHandle::removeFile(const QByteArray &name) const
{
    return done(::unlinkat(m_fd, name.constData(), 0));
}

Result<struct stat> DirectoryHandle::entryStatus(const QByteArray &name) const
{
    struct stat info
    {
    };
    if (::fstatat(m_fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return systemError();
    return info;
}

Result<struct stat> DirectoryHandle::status() const
{
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        return systemError();
    return info;
}

Result<QByteArrayList> DirectoryHandle::entries() const
{
    const Result<std::vector<std::string>> names = entryNames(m_fd);
    if (!names)
        return names.error();
    QByteArrayList list;
    list.reserve(qsizetype(names->size()));
    for (const std::string &name : *names)
        list.append(QByteArray::fromStdString(name));
    return list;
}

Result<void> DirectoryHandle::flushFileSystem() const
{
    return done(::syncfs(m_fd));
}
