#include "extraction.h"

#include <memory>

#include <archive.h>
#include <archive_entry.h>

#include <QFile>

#include "platform/sourcefile.h"
#include "unpacker/archiveentries.h"
#include "unpacker/pendingrenames.h"
#include "unpacker/runerror.h"
#include "unpacker/runlock.h"
#include "unpacker/stalefiles.h"
#include "unpacker/targetfolders.h"

using namespace Qt::StringLiterals;

namespace {

constexpr size_t READ_BLOCK_BYTES = 128 * 1024;

struct ReaderDeleter
{
    void operator()(archive *reader) const { archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;

// A reader of every format that carries its contents; not mtree, whose entries may name files
// of this machine to copy, and not raw, which would take any file for one entry.
Reader newReader()
{
    Reader reader(archive_read_new());
    archive_read_support_filter_all(reader.get());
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
    return reader;
}

// The entries from the one already read on, then the renames.
Result<void> writeAndPlace(archive *reader,
                           archive_entry *entry,
                           int status,
                           ArchiveEntries &entries,
                           const DirectoryHandle &root,
                           RunLock &run,
                           PendingRenames &renames,
                           const ExtractionControl &control)
{
    const auto stopRequested = [&] { return control.stopRequested && control.stopRequested(); };
    const auto reached = [&](ExtractionStep step, int n) {
        if (control.reached)
            control.reached(step, n);
    };
    for (; status != ARCHIVE_EOF; status = archive_read_next_header(reader, &entry)) {
        if (stopRequested())
            return interrupted();
        if (status < ARCHIVE_WARN)
            return readFailed(reader, u"压缩包已损坏或不完整"_s);
        if (Result<void> added = entries.add(entry); !added)
            return added;
        reached(ExtractionStep::EntryTaken, entries.count());
    }
    if (entries.count() == 0)
        return unreadable(u"压缩包中没有任何内容"_s);
    // The contents reach the disk before any name changes, so that a power cut in between
    // leaves whole old files or whole new ones; a failed write-back keeps the old ones.
    if (Result<void> flushed = root.flushFileSystem(); !flushed)
        return Error { ErrorKind::IoFailed,
                       u"无法把解压的内容写入磁盘：%1"_s.arg(flushed.error().message) };
    reached(ExtractionStep::NamePlaced, 0);
    if (stopRequested())
        return interrupted();
    if (Result<void> noted = run.enter(RunStage::Renaming); !noted)
        return Error { ErrorKind::IoFailed,
                       u"无法写入“%1”：%2"_s.arg(shownPath(lockFileName(run.id())),
                                                 noted.error().message) };
    return renames.commit([&](int n) { reached(ExtractionStep::NamePlaced, n); });
}

} // namespace

ExtractionResult
extractArchive(const QString &archivePath, const QString &folder, const ExtractionControl &control)
{
    const auto failed = [](const Error &error) {
        return ExtractionResult { exitFor(error), error.message, 0 };
    };
    const Result<std::unique_ptr<QFile>> source = openSourceFile(archivePath);
    const QString cannotOpen = u"无法打开“%1”"_s.arg(archivePath);
    if (!source)
        return failed(unreadable(cannotOpen + u"："_s + source.error().message));
    const Reader reader = newReader();
    if (archive_read_open_fd(reader.get(), source.value()->handle(), READ_BLOCK_BYTES)
        != ARCHIVE_OK)
        return failed(readFailed(reader.get(), cannotOpen));
    // The first header tells an archive from anything else before the folder is touched.
    archive_entry *entry = nullptr;
    const int status = archive_read_next_header(reader.get(), &entry);
    if (status < ARCHIVE_WARN)
        return failed(readFailed(reader.get(), u"不是可读的压缩包"_s));

    Result<TargetFolders> opened = TargetFolders::open(folder);
    if (!opened)
        return failed(Error { ErrorKind::IoFailed, opened.error().message });
    TargetFolders &folders = opened.value();
    RunLock run = RunLock::take(folders.root());
    removeStaleFiles(folders.root(), run.id(), control.stopRequested);
    PendingRenames renames([&run] { return run.nextReplacedName(); });
    ArchiveEntries entries(reader.get(), folders, renames, run, control.stopRequested);

    const Result<void> done = writeAndPlace(
        reader.get(), entry, status, entries, folders.root(), run, renames, control);
    // A run that leaves hidden files behind keeps its lock file, which tells the next run what
    // they hold (RunLock); otherwise the lock file goes.
    if (done) {
        (void)run.enter(RunStage::Placed); // unnoted, what could not be removed below stays
        const QStringList leftOver = renames.dropReplaced();
        if (leftOver.isEmpty())
            (void)run.release(); // one left only costs the next run a look
        return { UnpackerExit::Extracted, leftOver.join(u'\n'), entries.count() };
    }
    const PendingRenames::Undone undone = renames.rollBack();
    if (undone.leftOver.isEmpty() && undone.notPutBack.isEmpty())
        (void)run.release(); // one left only costs the next run a look
    folders.removeMade();

    // A stop that arrived before an unfinished run ended decides how it ended, whatever else
    // failed on the way: the caller asked for the end. Only a name not put back says more.
    const bool stopped = control.stopRequested && control.stopRequested();
    const Error cause = stopped ? interrupted() : done.error();
    ExtractionResult result { exitFor(cause), cause.message, entries.count() };
    if (!undone.notPutBack.isEmpty())
        result.exit = UnpackerExit::NotPutBack;
    for (const QString &line : undone.notPutBack + undone.leftOver)
        result.message += u'\n' + line;
    return result;
}
