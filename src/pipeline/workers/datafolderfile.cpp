#include "datafolderfile.h"

#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

namespace {

// How many hidden names are tried before the folder counts as unable to take one.
constexpr int MAX_NAME_ATTEMPTS = 16;

} // namespace

Result<DataFolderFile> DataFolderFile::make(const QString &folder, const QString &name)
{
    Result<DirectoryHandle> held = DirectoryHandle::open(folder);
    if (!held)
        return held.error();
    for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
        const QString hidden
            = u'.' + name + u'.' + QString::number(QRandomGenerator::global()->generate(), 36);
        // Only a file made just now: never a link, a FIFO or a file somebody put there.
        const int fd = ::open(QFile::encodeName(held->path() + hidden).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              0600);
        if (fd >= 0)
            return DataFolderFile(std::move(held.value()), hidden, name, fd);
        if (errno != EEXIST)
            return systemError();
    }
    return systemError(EEXIST);
}

DataFolderFile::DataFolderFile(DirectoryHandle folder, QString hidden, QString name, int fd)
    : m_folder(std::move(folder))
    , m_hidden(std::move(hidden))
    , m_name(std::move(name))
    , m_fd(fd)
{ }

DataFolderFile::DataFolderFile(DataFolderFile &&other) noexcept
    : m_folder(std::move(other.m_folder))
    , m_hidden(std::move(other.m_hidden))
    , m_name(std::move(other.m_name))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_placed(other.m_placed)
{ }

DataFolderFile::~DataFolderFile()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    if (!m_placed)
        ::unlink(QFile::encodeName(m_folder.path() + m_hidden).constData());
}

Result<void> DataFolderFile::write(const QByteArray &bytes) const
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return systemError(n < 0 ? errno : EIO);
        done += n;
    }
    return {};
}

Result<void> DataFolderFile::putInPlace()
{
    if (::rename(QFile::encodeName(m_folder.path() + m_hidden).constData(),
                 QFile::encodeName(m_folder.path() + m_name).constData())
        != 0)
        return systemError();
    m_placed = true;
    return {};
}
