#include "extraction.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include "platform/sourcefile.h"
#include "unpacker/entrypath.h"

namespace {

constexpr size_t READ_BLOCK_BYTES = 128 * 1024;
constexpr mode_t PERMISSION_BITS = 0777;

struct Failure
{
    UnpackerExit exit;
    std::string message;
};
using Step = std::optional<Failure>;

Failure refused(const std::string &path, const char *why)
{
    return { UnpackerExit::RefusedEntry, "refused \"" + path + "\": " + why };
}

Failure writeFailed(const std::string &path)
{
    return { UnpackerExit::WriteFailed, "cannot write \"" + path + "\": " + std::strerror(errno) };
}

Failure interrupted()
{
    return { UnpackerExit::Interrupted, "interrupted" };
}

Failure readFailed(archive *reader, const std::string &what)
{
    const char *why = archive_error_string(reader);
    return { UnpackerExit::UnreadableArchive, what + ": " + (why ? why : "unknown error") };
}

class UniqueFd
{
public:
    explicit UniqueFd(int fd = -1)
        : m_fd(fd)
    { }
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd &) = delete;
    UniqueFd &operator=(const UniqueFd &) = delete;

    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes and says whether the last writes made it (NFS and full disks report here).
    bool close()
    {
        const int fd = std::exchange(m_fd, -1);
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

std::string parentOf(const std::string &path)
{
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string nameOf(const std::string &path)
{
    return path.substr(path.rfind('/') + 1);
}

std::string joined(const std::string &folder, const std::string &name)
{
    return folder.empty() ? name : folder + '/' + name;
}

// The archive's UTF-8 form of a name when it has one, else its bytes as stored.
const char *entryText(const char *utf8, const char *raw)
{
    return utf8 ? utf8 : raw;
}

bool writeAll(int fd, const char *data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t done = ::pwrite(fd, data, size, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC; // a write that takes nothing has nowhere to put it
            return false;
        }
        data += done;
        size -= size_t(done);
        offset += done;
    }
    return true;
}

class Extraction
{
public:
    Extraction(archive *reader, int root, const std::function<bool()> &stopRequested)
        : m_reader(reader)
        , m_root(root)
        , m_umask(currentUmask())
        , m_stopRequested(stopRequested)
    { }
    ~Extraction()
    {
        if (!m_committed)
            rollBack();
    }

    Step add(archive_entry *entry);
    Step commit();
    int entries() const { return m_entries; }

private:
    // An open folder, shared by the entries written into it: they are renamed and cleaned up
    // through it, so that a folder renamed away meanwhile is still the one they are in.
    using Folder = std::shared_ptr<UniqueFd>;

    struct Pending
    {
        Folder folder;
        std::string temp; // the name written, in folder
        std::string name; // the name it takes, in folder
        std::string target; // folder-relative, for messages
        std::string backup; // what the name held, kept while the renames run
        bool backupLinked = false; // a second name of it, not the name itself moved aside
        bool placed = false;
    };
    struct Name
    {
        Folder folder;
        std::string name;
    };

    bool stopRequested() const { return m_stopRequested && m_stopRequested(); }
    static mode_t currentUmask()
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return mask;
    }

    std::string temporaryName();
    Step claim(const std::string &path, bool isFolder);
    Step enterFolder(const std::string &folder);
    Step prepareTarget(const std::string &path, std::string &temp);
    void addPending(const std::string &path, const std::string &temp);
    Step place(Pending &p);
    Step addFile(const std::string &path, archive_entry *entry);
    Step addSymlink(const std::string &path, const std::string &target);
    Step addHardLink(const std::string &path, const std::string &linkTo);
    Step copyData(int fd, const std::string &path, archive_entry *entry);
    void rollBack();

    archive *m_reader;
    int m_root;
    mode_t m_umask;
    const std::function<bool()> &m_stopRequested;
    int m_entries = 0;
    unsigned m_tempCounter = 0;
    bool m_committed = false;
    // The folder last entered.
    std::string m_folderPath;
    Folder m_folder;
    std::unordered_map<std::string, Folder> m_openFolders; // folder-relative path -> its handle
    std::vector<Pending> m_pending;
    std::vector<Name> m_createdFolders;
    std::unordered_set<std::string> m_folders;
    std::unordered_set<std::string> m_nonFolders;
    std::unordered_map<std::string, Name> m_tempOf; // path -> its temporary file
};

std::string Extraction::temporaryName()
{
    return ".unpacking-" + std::to_string(::getpid()) + '-' + std::to_string(++m_tempCounter);
}

Step Extraction::add(archive_entry *entry)
{
    const char *stored
        = entryText(archive_entry_pathname_utf8(entry), archive_entry_pathname(entry));
    const std::string name = stored ? stored : "";
    const std::optional<std::string> path = folderRelativePath(name);
    if (!path)
        return refused(name, "an absolute path or a path with \"..\"");
    const mode_t type = archive_entry_filetype(entry);
    if (path->empty()) {
        if (type == AE_IFDIR)
            return std::nullopt;
        return refused(name, "a file without a name");
    }
    ++m_entries;

    if (const char *linkTo
        = entryText(archive_entry_hardlink_utf8(entry), archive_entry_hardlink(entry)))
        return addHardLink(*path, linkTo);
    switch (type) {
    case AE_IFDIR:
        if (Step failed = claim(*path, true))
            return failed;
        return enterFolder(*path);
    case AE_IFREG:
        return addFile(*path, entry);
    case AE_IFLNK: {
        const char *target
            = entryText(archive_entry_symlink_utf8(entry), archive_entry_symlink(entry));
        return addSymlink(*path, target ? target : "");
    }
    default:
        return refused(name, "neither a file, a folder nor a link");
    }
}

// Keeps files and folders apart: a later entry under a file's or link's name would be written
// through it, and a file over a folder cannot be renamed into place.
Step Extraction::claim(const std::string &path, bool isFolder)
{
    for (size_t cut = path.find('/'); cut != std::string::npos; cut = path.find('/', cut + 1)) {
        std::string prefix = path.substr(0, cut);
        if (m_nonFolders.count(prefix))
            return refused(path, "lies inside a file or link of the archive");
        m_folders.insert(std::move(prefix));
    }
    if (isFolder) {
        if (m_nonFolders.count(path))
            return refused(path, "a folder and a file of the same name");
        m_folders.insert(path);
    } else {
        if (m_folders.count(path))
            return refused(path, "a file and a folder of the same name");
        m_nonFolders.insert(path);
    }
    return std::nullopt;
}

// Opens (and makes) the folder one level at a time without following links, so that a link
// already in the target folder cannot lead a write outside. Every level stays open for the
// renames and the clean-up.
Step Extraction::enterFolder(const std::string &folder)
{
    if (m_folder && folder == m_folderPath)
        return std::nullopt;
    Folder current = m_openFolders[std::string()];
    if (!current)
        current = m_openFolders[std::string()] = std::make_shared<UniqueFd>(::dup(m_root));
    std::string walked;
    size_t begin = 0;
    while (!folder.empty() && begin <= folder.size()) {
        size_t end = folder.find('/', begin);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(begin, end - begin);
        walked = joined(walked, part);
        begin = end + 1;
        if (const auto open = m_openFolders.find(walked); open != m_openFolders.end()) {
            current = open->second;
            continue;
        }

        const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int next = ::openat(current->get(), part.c_str(), flags);
        if (next < 0 && errno == ENOENT) {
            if (::mkdirat(current->get(), part.c_str(), 0777) == 0)
                m_createdFolders.push_back({ current, part });
            else if (errno != EEXIST)
                return writeFailed(walked);
            next = ::openat(current->get(), part.c_str(), flags);
        }
        if (next < 0) {
            struct stat st;
            if (::fstatat(current->get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISLNK(st.st_mode))
                return refused(walked, "the folder holds a link by this name");
            return writeFailed(walked);
        }
        current = m_openFolders[walked] = std::make_shared<UniqueFd>(next);
    }
    if (current->get() < 0)
        return writeFailed(folder);
    m_folder = current;
    m_folderPath = folder;
    return std::nullopt;
}

// Claims path for a file or link, enters its folder and picks the temporary name beside it.
Step Extraction::prepareTarget(const std::string &path, std::string &temp)
{
    if (Step failed = claim(path, false))
        return failed;
    if (Step failed = enterFolder(parentOf(path)))
        return failed;
    struct stat st;
    if (::fstatat(m_folder->get(), nameOf(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return writeFailed(path);
    }
    temp = temporaryName();
    return std::nullopt;
}

// Notes the temporary file or link written for path in the folder entered: it is renamed into
// place at the end, and later hard links of the archive may name it.
void Extraction::addPending(const std::string &path, const std::string &temp)
{
    m_pending.push_back({ m_folder, temp, nameOf(path), path, {}, false, false });
    m_tempOf[path] = { m_folder, temp };
}

Step Extraction::addFile(const std::string &path, archive_entry *entry)
{
    std::string temp;
    if (Step failed = prepareTarget(path, temp))
        return failed;
    UniqueFd out(::openat(
        m_folder->get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return writeFailed(path);
    addPending(path, temp);

    if (Step failed = copyData(out.get(), path, entry))
        return failed;
    // Set-id bits are never taken from an archive.
    const mode_t permissions = archive_entry_perm(entry) & PERMISSION_BITS & ~m_umask;
    if (::fchmod(out.get(), permissions) != 0)
        return writeFailed(path);
    if (archive_entry_mtime_is_set(entry)) {
        const timespec times[2]
            = { { 0, UTIME_OMIT },
                { archive_entry_mtime(entry), archive_entry_mtime_nsec(entry) } };
        // A file system without time stamps is no reason to fail.
        (void)::futimens(out.get(), times);
    }
    // Starts writing the contents out now, so that the flush before the renames finds little
    // left to do.
    (void)::sync_file_range(out.get(), 0, 0, SYNC_FILE_RANGE_WRITE); // a hint; commit() waits
    if (!out.close())
        return writeFailed(path);
    return std::nullopt;
}

Step Extraction::copyData(int fd, const std::string &path, archive_entry *entry)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    off_t end = 0;
    for (;;) {
        if (stopRequested())
            return interrupted();
        const int status = archive_read_data_block(m_reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            break;
        if (status < ARCHIVE_WARN)
            return readFailed(m_reader, "cannot read \"" + path + "\"");
        if (!writeAll(fd, static_cast<const char *>(block), size, off_t(offset)))
            return writeFailed(path);
        end = std::max(end, off_t(offset + la_int64_t(size)));
    }
    // A sparse file may end in a hole.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > end
        && ::ftruncate(fd, off_t(archive_entry_size(entry))) != 0)
        return writeFailed(path);
    return std::nullopt;
}

Step Extraction::addSymlink(const std::string &path, const std::string &target)
{
    if (!linkStaysInside(path, target))
        return refused(path, "a link leading out of the folder");
    std::string temp;
    if (Step failed = prepareTarget(path, temp))
        return failed;
    if (::symlinkat(target.c_str(), m_folder->get(), temp.c_str()) != 0)
        return writeFailed(path);
    addPending(path, temp);
    return std::nullopt;
}

// A hard link may only name an earlier file or link of the same archive: anything else could
// give a file outside the folder a second name inside it.
Step Extraction::addHardLink(const std::string &path, const std::string &linkTo)
{
    const std::optional<std::string> to = folderRelativePath(linkTo);
    const auto earlier = to ? m_tempOf.find(*to) : m_tempOf.end();
    if (earlier == m_tempOf.end())
        return refused(path, "a hard link to something that is not an earlier entry");
    const Name source = earlier->second;
    std::string temp;
    if (Step failed = prepareTarget(path, temp))
        return failed;
    if (::linkat(source.folder->get(), source.name.c_str(), m_folder->get(), temp.c_str(), 0) != 0)
        return writeFailed(path);
    addPending(path, temp);
    return std::nullopt;
}

Step Extraction::commit()
{
    // The contents reach the disk before any name changes, so that a power cut in between
    // leaves whole old files or whole new ones; a failed write-back keeps the old ones.
    if (::syncfs(m_root) != 0)
        return writeFailed("the contents");
    if (stopRequested())
        return interrupted();
    for (Pending &p : m_pending) {
        if (Step failed = place(p))
            return failed; // the destructor puts back what was replaced
    }
    m_committed = true;
    for (const Pending &p : m_pending) {
        if (!p.backup.empty())
            (void)::unlinkat(p.folder->get(), p.backup.c_str(), 0);
    }
    return std::nullopt;
}

// Renames one finished file or link into place, keeping what its name held under a second name
// first, so that a later rename that fails can put it back.
Step Extraction::place(Pending &p)
{
    const int folder = p.folder->get();
    struct stat st;
    if (::fstatat(folder, p.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // A folder that took the name since it was checked is the user's and stays.
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return writeFailed(p.target);
        }
        // A hard link leaves the name itself where it is: a program started from the old file
        // keeps showing it as its path (/proc/<pid>/exe), which finding programs by their path
        // relies on. Where no hard link can be made, the old file is moved aside instead.
        std::string backup = temporaryName();
        if (::linkat(folder, p.name.c_str(), folder, backup.c_str(), 0) == 0)
            p.backupLinked = true;
        else if (::renameat(folder, p.name.c_str(), folder, backup.c_str()) != 0)
            return writeFailed(p.target);
        p.backup = std::move(backup);
    } else if (errno != ENOENT) {
        return writeFailed(p.target);
    }
    if (::renameat(folder, p.temp.c_str(), folder, p.name.c_str()) != 0)
        return writeFailed(p.target);
    p.placed = true;
    return std::nullopt;
}

// Undoes the run in reverse order: the names renamed into place get back what they held, the
// temporary files go, and so do the folders this run made when they are empty again. Everything
// goes through the folders' handles: a folder renamed away is cleaned up where it is now.
void Extraction::rollBack()
{
    for (auto p = m_pending.rbegin(); p != m_pending.rend(); ++p) {
        const int folder = p->folder->get();
        if (!p->placed)
            (void)::unlinkat(folder, p->temp.c_str(), 0); // gone already is fine
        if (!p->backup.empty() && (p->placed || !p->backupLinked))
            (void)::renameat(folder, p->backup.c_str(), folder, p->name.c_str());
        else if (!p->backup.empty())
            (void)::unlinkat(folder, p->backup.c_str(), 0);
        else if (p->placed)
            (void)::unlinkat(folder, p->name.c_str(), 0);
    }
    for (auto made = m_createdFolders.rbegin(); made != m_createdFolders.rend(); ++made)
        (void)::unlinkat(made->folder->get(), made->name.c_str(), AT_REMOVEDIR);
}

struct ReaderDeleter
{
    void operator()(archive *reader) const { archive_read_free(reader); }
};

// Makes folder and its missing parents, noting in made those it made, outermost first.
Step makeFolders(const std::string &folder, std::vector<std::string> &made)
{
    for (size_t cut = folder.find('/', 1);; cut = folder.find('/', cut + 1)) {
        const std::string prefix = folder.substr(0, cut);
        if (::mkdir(prefix.c_str(), 0777) == 0)
            made.push_back(prefix);
        else if (errno != EEXIST)
            return writeFailed(prefix);
        if (cut == std::string::npos)
            return std::nullopt;
    }
}

// Takes the entries from the one already read on; the extraction's own clean-up has run when
// this returns.
Step extractEntries(archive *reader,
                    archive_entry *entry,
                    int status,
                    int root,
                    const std::function<bool()> &stopRequested,
                    int &entries)
{
    Extraction extraction(reader, root, stopRequested);
    Step failed;
    for (; status != ARCHIVE_EOF && !failed; status = archive_read_next_header(reader, &entry)) {
        if (status < ARCHIVE_WARN)
            failed = readFailed(reader, "the archive is damaged or cut short");
        else
            failed = extraction.add(entry);
    }
    entries = extraction.entries();
    if (!failed && entries == 0)
        failed = Failure { UnpackerExit::UnreadableArchive, "the archive holds nothing" };
    return failed ? failed : extraction.commit();
}

// The whole run; entries counts those taken from the archive.
Step extract(const QString &archivePath,
             const QString &folder,
             const std::function<bool()> &stopRequested,
             int &entries)
{
    const QByteArray archiveName = QFile::encodeName(archivePath);
    const std::string cannotOpen = "cannot open \"" + archiveName.toStdString() + '"';
    const Result<std::unique_ptr<QFile>> opened = openSourceFile(archivePath);
    if (!opened)
        return Failure { UnpackerExit::UnreadableArchive,
                         cannotOpen + ": " + opened.error().message.toStdString() };
    QFile *source = opened->get();
    const std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
    // Every format that carries its contents; not mtree, whose entries may name files of this
    // machine to copy, and not raw, which would take any file for one entry.
    for (const auto support : { archive_read_support_format_7zip,
                                archive_read_support_format_ar,
                                archive_read_support_format_cab,
                                archive_read_support_format_cpio,
                                archive_read_support_format_iso9660,
                                archive_read_support_format_lha,
                                archive_read_support_format_rar,
                                archive_read_support_format_rar5,
                                archive_read_support_format_tar,
                                archive_read_support_format_warc,
                                archive_read_support_format_xar,
                                archive_read_support_format_zip })
        support(reader.get());
    if (archive_read_open_fd(reader.get(), source->handle(), READ_BLOCK_BYTES) != ARCHIVE_OK)
        return readFailed(reader.get(), cannotOpen);
    // The first header tells an archive from anything else before the folder is touched.
    archive_entry *entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status < ARCHIVE_WARN)
        return readFailed(reader.get(), "not a readable archive");

    const std::string folderName = QFile::encodeName(folder).toStdString();
    std::vector<std::string> madeFolders;
    Step failed = makeFolders(folderName, madeFolders);
    if (!failed) {
        const UniqueFd root(::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (root.get() < 0)
            failed = writeFailed(folderName);
        else
            failed
                = extractEntries(reader.get(), entry, status, root.get(), stopRequested, entries);
    }
    if (failed) {
        for (auto made = madeFolders.rbegin(); made != madeFolders.rend(); ++made)
            (void)::rmdir(made->c_str()); // empty again after the clean-up, or left as it is
    }
    return failed;
}

} // namespace

ExtractionResult extractArchive(const QString &archivePath,
                                const QString &folder,
                                const std::function<bool()> &stopRequested)
{
    int entries = 0;
    Step failed = extract(archivePath, folder, stopRequested, entries);
    if (!failed)
        return { UnpackerExit::Extracted, QString(), entries };
    // A stop that arrived before an unfinished run ended decides how it ended, whatever else
    // failed on the way: the caller asked for the end.
    if (stopRequested && stopRequested())
        failed = interrupted();
    return { failed->exit, QString::fromStdString(failed->message), entries };
}
