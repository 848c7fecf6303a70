// Our unpacker against bsdtar on the same archive of 2,000 files (20 folders of 100, 1 to 64 KiB
// each, about 65 MB), extracted into an empty folder and over an earlier extraction, for zip (the
// update archive's format) and 7z. Both run as programs, so both pay their start-up; ours also
// flushes the contents to disk before its renames, which bsdtar does not do.
#include <sys/resource.h>

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "testarchive.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int FOLDERS = 20;
constexpr int FILES_PER_FOLDER = 100;

struct Fixture
{
    QTemporaryDir dir;
    bool ok = false;

    Fixture()
    {
        const QString tree = dir.filePath(u"tree"_s);
        quint32 x = 2463534242u;
        for (int f = 0; f < FOLDERS; ++f) {
            for (int i = 0; i < FILES_PER_FOLDER; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                QByteArray data(int(1024 + x % (63 * 1024)), '\0');
                // Half noise, half text: compressible like programs and media are not.
                for (qsizetype k = 0; k < data.size(); ++k)
                    data[k] = k % 2 ? char(x >> (k % 24)) : char('a' + k % 26);
                if (!writeFile(u"%1/文件夹 %2/file %3.bin"_s.arg(tree).arg(f).arg(i), data))
                    return;
            }
        }
        for (const char *format : { "zip", "7zip" }) {
            if (runProgram(u"bsdtar"_s,
                           { u"--format"_s,
                             QString::fromLatin1(format),
                             u"-cf"_s,
                             archive(format),
                             u"-C"_s,
                             tree,
                             u"."_s })
                    .exitCode
                != 0)
                return;
        }
        ok = true;
    }

    QString archive(const char *format) const
    {
        return dir.filePath(u"archive."_s + QString::fromLatin1(format));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

enum class Tool { Ours, Bsdtar };

// User and system time of the children that have ended.
double childCpuSeconds()
{
    rusage usage {};
    (void)::getrusage(RUSAGE_CHILDREN, &usage); // cannot fail with these arguments
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void extract(benchmark::State &state, Tool tool, const char *format, bool overExisting)
{
    Fixture &f = fixture();
    if (!f.ok) {
        state.SkipWithError("cannot make the archive");
        return;
    }
    const QString out = f.dir.filePath(u"out"_s);
    const QString archive = f.archive(format);
    double cpuSeconds = 0;
    const auto run = [&] {
        return tool == Tool::Ours
            ? runProgram(builtUnpacker(), { u"x"_s, u"-y"_s, archive, out })
            : runProgram(u"bsdtar"_s, { u"-x"_s, u"-f"_s, archive, u"-C"_s, out });
    };
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        if (overExisting && run().exitCode != 0)
            state.SkipWithError("the first extraction failed");
        // Earlier writes would land in our unpacker's flush before its renames.
        (void)runProgram(u"sync"_s, { u"-f"_s, f.dir.path() });
        const double cpuBefore = childCpuSeconds();
        state.ResumeTiming();
        const ProgramRun result = run();
        state.PauseTiming();
        cpuSeconds += childCpuSeconds() - cpuBefore;
        state.ResumeTiming();
        if (result.exitCode != 0) {
            state.SkipWithError(result.errorOutput.constData());
            break;
        }
    }
    state.counters["files"] = FOLDERS * FILES_PER_FOLDER;
    // The extraction's own work, which the machine's other load and disk waits do not inflate.
    state.counters["cpu_ms"]
        = benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
}

struct Case
{
    const char *name;
    Tool tool;
    const char *format;
    bool overExisting;
};
constexpr Case CASES[] = {
    { "extract/ours_zip_empty", Tool::Ours, "zip", false },
    { "extract/bsdtar_zip_empty", Tool::Bsdtar, "zip", false },
    { "extract/ours_zip_over", Tool::Ours, "zip", true },
    { "extract/bsdtar_zip_over", Tool::Bsdtar, "zip", true },
    { "extract/ours_7z_empty", Tool::Ours, "7zip", false },
    { "extract/bsdtar_7z_empty", Tool::Bsdtar, "7zip", false },
};

const bool REGISTERED = [] {
    for (const Case &c : CASES) {
        benchmark::RegisterBenchmark(c.name, extract, c.tool, c.format, c.overExisting)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }
    return true;
}();

} // namespace
