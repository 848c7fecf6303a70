#include "directoryhandle.h"

#include <string>
#include <utility>
#include <vector>

#include <QFile>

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
bool ownAndClosed(const struct stat &info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The names in the folder of fd, "." and ".." left out; nothing when it cannot be read.
std::optional<std::vector<std::string>> entryNames(int fd)
{
    // A handle of its own: the listing moves the position, and closedir closes it.
    const int listing = ::openat(fd, ".", SUBFOLDER_FLAGS);
    if (listing < 0)
        return std::nullopt;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool removeEntries(int fd, dev_t device);

// Deletes the entry name of the folder fd: a file or link by itself, a folder of the same device
// after its own contents.
bool removeEntry(int fd, dev_t device, const std::string &name)
{
    if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    const int sub = ::openat(fd, name.c_str(), SUBFOLDER_FLAGS);
    if (sub < 0)
        return false;
    struct stat info
    {
    };
    const bool emptied
        = ::fstat(sub, &info) == 0 && info.st_dev == device && removeEntries(sub, device);
    ::close(sub);
    return emptied && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0;
}

bool removeEntries(int fd, dev_t device)
{
    const std::optional<std::vector<std::string>> names = entryNames(fd);
    if (!names)
        return false;
    bool all = true;
    for (const std::string &name : *names)
        all = removeEntry(fd, device, name) && all;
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

std::optional<DirectoryHandle> DirectoryHandle::open(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    return DirectoryHandle(fd);
}

std::optional<DirectoryHandle> DirectoryHandle::ownSubfolder(const QString &name, Made made) const
{
    if (!isPlainName(name))
        return std::nullopt;
    const QByteArray encoded = QFile::encodeName(name);
    const bool madeHere = ::mkdirat(m_fd, encoded.constData(), 0700) == 0;
    if (!madeHere && errno != EEXIST)
        return std::nullopt;
    DirectoryHandle sub(::openat(m_fd, encoded.constData(), SUBFOLDER_FLAGS));
    struct stat info
    {
    };
    if (sub.m_fd < 0 || ::fstat(sub.m_fd, &info) != 0 || !ownAndClosed(info))
        return std::nullopt;
    // Made for this user alone, whatever the umask let others do.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(sub.m_fd, 0700) != 0)
        return std::nullopt;
    if (madeHere && made == Made::Empty) {
        const std::optional<std::vector<std::string>> names = entryNames(sub.m_fd);
        if (!names || !names->empty())
            return std::nullopt;
    }
    return sub;
}

QString DirectoryHandle::path() const
{
    return u"/proc/%1/fd/%2/"_s.arg(::getpid()).arg(m_fd);
}

bool DirectoryHandle::removeContents() const
{
    struct stat info
    {
    };
    return ::fstat(m_fd, &info) == 0 && removeEntries(m_fd, info.st_dev);
}

bool DirectoryHandle::removeSubfolder(const QString &name, const DirectoryHandle &sub) const
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    const QByteArray encoded = QFile::encodeName(name);
    if (!isPlainName(name) || !sub.removeContents() || ::fstat(sub.m_fd, &held) != 0
        || ::fstatat(m_fd, encoded.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return false;
    // Only an empty folder goes: should the name be swapped after the look, nothing is lost.
    return ::unlinkat(m_fd, encoded.constData(), AT_REMOVEDIR) == 0;
}
