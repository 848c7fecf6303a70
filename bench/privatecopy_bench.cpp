// What the checked copy of an update archive costs: a 100 MB file (the download limit is 512 MB)
// copied into a sealed memory file, in time and in memory (the copy's own pages, counted by the
// system as shared memory, and this process's peak resident size), beside a plain copy into a
// file of the temporary folder, which is what it replaced.
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/privatecopy.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 ARCHIVE_BYTES = qint64(100) << 20;
constexpr double MIB = 1 << 20;

// A file of ARCHIVE_BYTES bytes of varied content in the temporary folder.
struct Archive
{
    QTemporaryDir dir;
    QString path = dir.filePath(u"Movarin.rar"_s);
    bool ok = false;

    Archive()
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QByteArray block(1 << 20, '\0');
        for (qint64 written = 0; written < ARCHIVE_BYTES; written += block.size()) {
            for (qsizetype i = 0; i < block.size(); i += 4096)
                block[i] = char(written / 4096 + i);
            if (file.write(block) != block.size())
                return;
        }
        ok = true;
    }
};

// The system's count of shared memory pages, in bytes (memory files are among them).
double sharedMemoryBytes()
{
    QFile meminfo(u"/proc/meminfo"_s);
    if (!meminfo.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : meminfo.readAll().split('\n')) {
        if (line.startsWith("Shmem:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() * 1024;
    }
    return 0;
}

double peakResidentMiB()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void BM_PrivateCopyOf100MB(benchmark::State &state)
{
    const Archive archive;
    if (!archive.ok) {
        state.SkipWithError("no room for the archive");
        return;
    }
    double copyMiB = 0;
    double sharedMiB = 0;
    for (auto _ : state) {
        const double sharedBefore = sharedMemoryBytes();
        const Result<std::unique_ptr<PrivateCopy>> copy
            = PrivateCopy::make(archive.path, ARCHIVE_BYTES);
        if (!copy) {
            state.SkipWithError(qPrintable(copy.error().message));
            return;
        }
        state.PauseTiming();
        struct stat info
        {
        };
        ::stat(QFile::encodeName((*copy)->path()).constData(), &info);
        copyMiB = double(info.st_blocks) * 512 / MIB;
        sharedMiB = (sharedMemoryBytes() - sharedBefore) / MIB;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * ARCHIVE_BYTES);
    state.counters["copy_MiB_in_memory"] = copyMiB;
    state.counters["system_shared_memory_MiB_added"] = sharedMiB;
    state.counters["process_peak_resident_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_PrivateCopyOf100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PlainCopyOf100MBIntoTheTemporaryFolder(benchmark::State &state)
{
    const Archive archive;
    if (!archive.ok) {
        state.SkipWithError("no room for the archive");
        return;
    }
    for (auto _ : state) {
        QTemporaryDir folder;
        if (!QFile::copy(archive.path, folder.filePath(u"Movarin.rar"_s))) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * ARCHIVE_BYTES);
}
BENCHMARK(BM_PlainCopyOf100MBIntoTheTemporaryFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
