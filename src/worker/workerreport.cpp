#include "workerreport.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>

#include "platform/directoryhandle.h"
#include "platform/systemerror.h"

using namespace Qt::StringLiterals;

namespace {

// How many names of its own the file tries before the folder counts as unable to take one.
constexpr int MAX_NAME_ATTEMPTS = 16;
const QByteArray CUT_SHORT = QByteArrayLiteral("……其余原因已略去\n");

// The reasons file of this run: its handle and what has gone into it.
struct ReasonsFile
{
    int fd = -1;
    qint64 written = 0;
    bool cutShort = false;
};
ReasonsFile reasonsFile;

void printProblem(const QString &text)
{
    std::fprintf(stderr, "Sevrant: %s\n", qPrintable(text));
    std::fflush(stderr);
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void keepReason(const QString &text)
{
    ReasonsFile &file = reasonsFile;
    if (file.fd < 0 || file.cutShort)
        return;
    const QByteArray line = text.toUtf8() + '\n';
    if (file.written + line.size() + CUT_SHORT.size() > MAX_REASON_BYTES) {
        file.cutShort = true;
        (void)writeAll(file.fd, CUT_SHORT);
        return;
    }
    if (writeAll(file.fd, line))
        file.written += line.size();
}

// A new file in folder, made under a hidden name of its own and renamed to name.
Result<int> replaceWithNewFile(const DirectoryHandle &folder, const QString &name)
{
    const QByteArray target = QFile::encodeName(folder.path() + name);
    for (int attempt = 0; attempt < MAX_NAME_ATTEMPTS; ++attempt) {
        const QByteArray made
            = QFile::encodeName(folder.path() + u'.' + name + u'.'
                                + QString::number(QRandomGenerator::global()->generate(), 36));
        // Only a file made just now: never a link, a FIFO or a file somebody put there.
        const int fd
            = ::open(made.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return systemError();
        if (::rename(made.constData(), target.constData()) != 0) {
            const Error error = systemError();
            ::unlink(made.constData());
            ::close(fd);
            return error;
        }
        return fd;
    }
    return systemError(EEXIST);
}

} // namespace

QString workerReasonsFileName(int worker)
{
    return u"Sevrant%1.log"_s.arg(worker);
}

void keepWorkerReasons(const QString &dataDir, int worker)
{
    const QString name = workerReasonsFileName(worker);
    const Result<DirectoryHandle> folder = DirectoryHandle::open(dataDir);
    const Result<int> fd = folder ? replaceWithNewFile(*folder, name) : folder.error();
    if (!fd) {
        printProblem(u"原因无法保存到%1%2（%3）"_s.arg(dataDir, name, fd.error().message));
        return;
    }
    if (reasonsFile.fd >= 0)
        ::close(reasonsFile.fd);
    reasonsFile = ReasonsFile { .fd = *fd };
}

void reportWorkerProblem(const QString &text)
{
    printProblem(text);
    keepReason(text);
}
