#include "testarchive.h"

#include <memory>

#include <archive.h>
#include <archive_entry.h>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/testmedia.h"

using namespace Qt::StringLiterals;

TestEntry TestEntry::file(const QByteArray &path, const QByteArray &data, int mode)
{
    return { path, File, data, mode };
}

TestEntry TestEntry::folder(const QByteArray &path)
{
    return { path, Folder, {}, 0755 };
}

TestEntry TestEntry::symlink(const QByteArray &path, const QByteArray &target)
{
    return { path, Symlink, target, 0777 };
}

TestEntry TestEntry::hardLink(const QByteArray &path, const QByteArray &target)
{
    return { path, HardLink, target, 0644 };
}

TestEntry TestEntry::fifo(const QByteArray &path)
{
    return { path, Fifo, {}, 0644 };
}

QList<TestEntry> fillers(const QByteArray &folder, int count)
{
    QList<TestEntry> entries;
    for (int i = 0; i < count; ++i)
        entries.append(TestEntry::file(folder + "/filler " + QByteArray::number(i) + ".txt", "x"));
    return entries;
}

bool writeTestArchive(const QString &path,
                      const QList<TestEntry> &entries,
                      const QByteArray &format,
                      const QByteArray &filter)
{
    const std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(),
                                                                         &archive_write_free);
    if (archive_write_set_format_by_name(writer.get(), format.constData()) != ARCHIVE_OK
        || (!filter.isEmpty()
            && archive_write_add_filter_by_name(writer.get(), filter.constData()) != ARCHIVE_OK)
        || archive_write_open_filename(writer.get(), QFile::encodeName(path).constData())
            != ARCHIVE_OK)
        return false;
    for (const TestEntry &e : entries) {
        const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(
            archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), e.path.constData());
        archive_entry_set_perm(entry.get(), mode_t(e.mode));
        archive_entry_set_mtime(entry.get(), 1700000000, 0);
        switch (e.kind) {
        case TestEntry::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_size(entry.get(), e.data.size());
            break;
        case TestEntry::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case TestEntry::Symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink_utf8(entry.get(), e.data.constData());
            break;
        case TestEntry::HardLink:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink_utf8(entry.get(), e.data.constData());
            archive_entry_set_size(entry.get(), 0);
            break;
        case TestEntry::Fifo:
            archive_entry_set_filetype(entry.get(), AE_IFIFO);
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) < ARCHIVE_WARN)
            return false;
        if (e.kind == TestEntry::File && !e.data.isEmpty()
            && archive_write_data(writer.get(), e.data.constData(), size_t(e.data.size()))
                != e.data.size())
            return false;
    }
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

QMap<QString, QString> folderSnapshot(const QString &folder)
{
    QMap<QString, QString> snapshot;
    QDirIterator it(folder,
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        const QString relative = path.mid(folder.size());
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t size
                = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            snapshot[relative] = u"link to "_s + QString::fromUtf8(target, qMax<ssize_t>(size, 0));
        } else if (S_ISDIR(st.st_mode)) {
            snapshot[relative] = u"folder"_s;
        } else {
            QFile file(path);
            const QByteArray data = file.open(QIODevice::ReadOnly) ? file.readAll() : "?";
            snapshot[relative] = u"file %1 %2"_s.arg(st.st_mode & 07777, 0, 8)
                                     .arg(QString::fromLatin1(data.toHex().left(200)) + u' '
                                          + QString::number(data.size()));
        }
    }
    return snapshot;
}

ProgramRun runProgram(const QString &program,
                      const QStringList &args,
                      const QString &workingFolder,
                      const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    process.start();
    ProgramRun run;
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.errorOutput = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly)
        && file.write(data) == data.size();
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString builtUnpacker()
{
    return testmedia::distDir() + u"WinRar.exe"_s;
}

QStringList hiddenFilesBelow(const QString &folder)
{
    QStringList found;
    for (const QString &path : folderSnapshot(folder).keys()) {
        if (path.contains(u"/.unpacking-"_s))
            found.append(path.mid(1));
    }
    return found;
}

HeldUnpacker::HeldUnpacker(const QString &archive,
                           const QString &folder,
                           const QByteArray &hold,
                           bool ignoreHangUp)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"MOVARIN_TEST_UNPACK_HOLD"_s, QString::fromLatin1(hold));
    m_process.setProcessEnvironment(environment);
    // What a test runner started in the background ignores is not what a terminal gives.
    m_process.setChildProcessModifier([ignoreHangUp] {
        ::signal(SIGHUP, ignoreHangUp ? SIG_IGN : SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
    });
    m_process.setReadChannel(QProcess::StandardError);
    m_process.start(builtUnpacker(), { u"x"_s, u"-y"_s, archive, folder });
}

HeldUnpacker::~HeldUnpacker()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(30000);
    }
}

bool HeldUnpacker::waitUntilHeld()
{
    const QDeadlineTimer deadline(60000);
    if (!m_process.waitForStarted(int(deadline.remainingTime())))
        return false;
    while (!m_errors.contains("held at ")) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            return false;
        m_errors += m_process.readAllStandardError();
    }
    return true;
}

void HeldUnpacker::signal(int number)
{
    ::kill(pid_t(m_process.processId()), number);
}

int HeldUnpacker::releaseAndWait()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(60000) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

QByteArray HeldUnpacker::errorOutput()
{
    m_errors += m_process.readAllStandardError();
    return m_errors;
}
