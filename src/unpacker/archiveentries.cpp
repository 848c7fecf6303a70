#include "archiveentries.h"

#include <algorithm>
#include <memory>
#include <optional>

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/systemerror.h"
#include "unpacker/entrypath.h"
#include "unpacker/runerror.h"

using namespace Qt::StringLiterals;

namespace {

constexpr mode_t PERMISSION_BITS = 0777;

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype cut = path.lastIndexOf('/');
    return cut < 0 ? QByteArray() : path.left(cut);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// The archive's UTF-8 form of a name when it has one, else its bytes as stored.
const char *entryText(const char *utf8, const char *raw)
{
    return utf8 ? utf8 : raw;
}

// Writes all of data at offset of fd. Through the handle rather than QFile, whose texts for the
// commonest failures (a full disk among them) are English whatever the user's language.
Result<void> writeAll(int fd, const char *data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, data, size, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return systemError();
        if (done == 0)
            return systemError(ENOSPC); // a write that takes nothing has nowhere to put it
        data += done;
        size -= size_t(done);
        offset += done;
    }
    return {};
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

ArchiveEntries::ArchiveEntries(archive *reader,
                               TargetFolders &folders,
                               PendingRenames &renames,
                               RunLock &run,
                               const std::function<bool()> &stopRequested)
    : m_reader(reader)
    , m_folders(folders)
    , m_renames(renames)
    , m_run(run)
    , m_stopRequested(stopRequested)
    , m_umask(currentUmask())
{ }

Result<void> ArchiveEntries::add(archive_entry *entry)
{
    const char *stored
        = entryText(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
    const QByteArray name = stored ? QByteArray(stored) : QByteArray();
    const std::optional<std::string> relative = folderRelativePath(name.toStdString());
    if (!relative)
        return refused(name, u"绝对路径或含有“..”的路径"_s);
    const QByteArray path = QByteArray::fromStdString(*relative);
    const mode_t type = archive_entry_filetype(entry);
    if (path.isEmpty()) {
        if (type == AE_IFDIR)
            return {};
        return refused(name, u"没有名字的文件"_s);
    }
    ++m_count;

    if (const char *linkTo
        = entryText(archive_entry_hardlink_utf8(entry), archive_entry_hardlink(entry)))
        return addHardLink(path, linkTo);
    switch (type) {
    case AE_IFDIR: {
        if (Result<void> claimed = claim(path, true); !claimed)
            return claimed;
        const Result<ArchiveEntries::Folder> entered = m_folders.enter(path);
        if (!entered)
            return entered.error();
        return {};
    }
    case AE_IFREG:
        return addFile(path, entry);
    case AE_IFLNK: {
        const char *target
            = entryText(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
        return addSymlink(path, target ? target : "");
    }
    default:
        return refused(name, u"既不是文件、文件夹，也不是链接"_s);
    }
}

// Keeps files and folders apart: a later entry under a file's or link's name would be written
// through it, and a file over a folder cannot be renamed into place.
Result<void> ArchiveEntries::claim(const QByteArray &path, bool isFolder)
{
    for (qsizetype cut = path.indexOf('/'); cut >= 0; cut = path.indexOf('/', cut + 1)) {
        const QByteArray prefix = path.left(cut);
        if (m_nonFolderPaths.contains(prefix))
            return refused(path, u"位于压缩包中的文件或链接之内"_s);
        m_folderPaths.insert(prefix);
    }
    if (isFolder) {
        if (m_nonFolderPaths.contains(path))
            return refused(path, u"压缩包中另有同名的文件"_s);
        m_folderPaths.insert(path);
    } else {
        if (m_folderPaths.contains(path))
            return refused(path, u"压缩包中另有同名的文件夹"_s);
        m_nonFolderPaths.insert(path);
    }
    return {};
}

// Claims path for a file or link and opens the folder it goes into.
Result<ArchiveEntries::Folder> ArchiveEntries::prepareTarget(const QByteArray &path)
{
    if (Result<void> claimed = claim(path, false); !claimed)
        return claimed.error();
    Result<ArchiveEntries::Folder> folder = m_folders.enter(parentOf(path));
    if (!folder)
        return folder;
    const Result<struct stat> held = (*folder)->entryStatus(nameOf(path));
    if (held && S_ISDIR(held->st_mode))
        return cannotWrite(path, systemError(EISDIR).message);
    return folder;
}

// Notes the hidden file or link written for path: it is renamed into place at the end, and
// later hard links of the archive may name it.
void ArchiveEntries::note(const Folder &folder, const QByteArray &path, const QByteArray &hidden)
{
    m_renames.add(folder, hidden, nameOf(path), path);
    m_hiddenOf.insert(path, { folder, hidden });
}

Result<void> ArchiveEntries::addFile(const QByteArray &path, archive_entry *entry)
{
    const Result<ArchiveEntries::Folder> folder = prepareTarget(path);
    if (!folder)
        return folder.error();
    const QByteArray hidden = m_run.nextHiddenName();
    const Result<std::unique_ptr<QFile>> created = (*folder)->createFile(hidden);
    if (!created)
        return cannotWrite(path, created.error().message);
    note(*folder, path, hidden);

    QFile &out = *created.value();
    if (Result<void> copied = copyData(out, path, entry); !copied)
        return copied;
    // Set-id bits are never taken from an archive.
    const mode_t permissions = archive_entry_perm(entry) & PERMISSION_BITS & ~m_umask;
    if (::fchmod(out.handle(), permissions) != 0)
        return cannotWrite(path, systemError().message);
    if (archive_entry_mtime_is_set(entry)) {
        const timespec times[2]
            = { { 0, UTIME_OMIT },
                { archive_entry_mtime(entry), archive_entry_mtime_nsec(entry) } };
        // A file system without time stamps is no reason to fail.
        (void)::futimens(out.handle(), times);
    }
    // Starts writing the contents out now, so that the flush before the renames finds little
    // left to do.
    (void)::sync_file_range(out.handle(), 0, 0, SYNC_FILE_RANGE_WRITE); // a hint; the flush waits
    // Closing says whether the last writes made it (NFS and full disks report here).
    out.close();
    if (out.error() != QFileDevice::NoError)
        return cannotWrite(path, out.errorString());
    return {};
}

Result<void> ArchiveEntries::copyData(QFile &out, const QByteArray &path, archive_entry *entry)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    qint64 end = 0;
    for (;;) {
        if (stopRequested())
            return interrupted();
        const int status = archive_read_data_block(m_reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return readFailed(m_reader, u"无法读取“%1”"_s.arg(shownPath(path)));
        if (Result<void> written
            = writeAll(out.handle(), static_cast<const char *>(block), size, off_t(offset));
            !written)
            return cannotWrite(path, written.error().message);
        end = std::max(end, qint64(offset) + qint64(size));
    }
    // A sparse file may end in a hole.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > end
        && ::ftruncate(out.handle(), off_t(archive_entry_size(entry))) != 0)
        return cannotWrite(path, systemError().message);
    return {};
}

Result<void> ArchiveEntries::addSymlink(const QByteArray &path, const std::string &target)
{
    if (!linkStaysInside(path.toStdString(), target))
        return refused(path, u"指向文件夹之外的链接"_s);
    const Result<ArchiveEntries::Folder> folder = prepareTarget(path);
    if (!folder)
        return folder.error();
    const QByteArray hidden = m_run.nextHiddenName();
    if (Result<void> made = (*folder)->createSymlink(hidden, QByteArray::fromStdString(target));
        !made)
        return cannotWrite(path, made.error().message);
    note(*folder, path, hidden);
    return {};
}

// A hard link may only name an earlier file or link of the same archive: anything else could
// give a file outside the folder a second name inside it.
Result<void> ArchiveEntries::addHardLink(const QByteArray &path, const std::string &linkTo)
{
    const std::optional<std::string> to = folderRelativePath(linkTo);
    const auto earlier
        = to ? m_hiddenOf.constFind(QByteArray::fromStdString(*to)) : m_hiddenOf.constEnd();
    if (earlier == m_hiddenOf.constEnd())
        return refused(path, u"硬链接指向的不是压缩包中前面的条目"_s);
    const Hidden source = *earlier;
    const Result<ArchiveEntries::Folder> folder = prepareTarget(path);
    if (!folder)
        return folder.error();
    const QByteArray hidden = m_run.nextHiddenName();
    if (Result<void> linked = source.folder->addName(source.name, **folder, hidden); !linked)
        return cannotWrite(path, linked.error().message);
    note(*folder, path, hidden);
    return {};
}
