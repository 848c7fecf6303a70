#include "workerreport.h"

#include <cstdio>
#include <optional>

#include "pipeline/workers/datafolderfile.h"

using namespace Qt::StringLiterals;

namespace {

const QByteArray CUT_SHORT = QByteArrayLiteral("……其余原因已略去\n");

// The reasons file of this run and what has gone into it.
struct ReasonsFile
{
    std::optional<DataFolderFile> file;
    qint64 written = 0;
    bool cutShort = false;
};
ReasonsFile reasons;

void printProblem(const QString &text)
{
    std::fprintf(stderr, "Sevrant: %s\n", qPrintable(text));
    std::fflush(stderr);
}

void keepReason(const QString &text)
{
    if (!reasons.file || reasons.cutShort)
        return;
    const QByteArray line = text.toUtf8() + '\n';
    if (reasons.written + line.size() + CUT_SHORT.size() > MAX_REASON_BYTES) {
        reasons.cutShort = true;
        // What the disk does not take is lost; standard error has it all the same.
        (void)reasons.file->write(CUT_SHORT);
        return;
    }
    if (reasons.file->write(line))
        reasons.written += line.size();
}

} // namespace

QString workerReasonsFileName(int worker)
{
    return u"Sevrant%1.log"_s.arg(worker);
}

void keepWorkerReasons(const QString &dataDir, int worker)
{
    const QString name = workerReasonsFileName(worker);
    // Put in place at once: what the worker says before it is ended is kept.
    Result<DataFolderFile> file = DataFolderFile::make(dataDir, name);
    const Result<void> placed = file ? file.value().putInPlace() : file.error();
    if (!placed) {
        printProblem(u"原因无法保存到%1%2（%3）"_s.arg(dataDir, name, placed.error().message));
        return;
    }
    reasons.file.emplace(std::move(file.value()));
    reasons.written = 0;
    reasons.cutShort = false;
}

void reportWorkerProblem(const QString &text)
{
    printProblem(text);
    keepReason(text);
}
