// What checking a JPEG picture by decoding it costs, against the walk over its markers that every
// frame gets: on a frame of the size in MOVARIN_AVI_BENCH_SIZE (default 1920x1080, about 400 KB,
// as kestrum_bench makes them), and on crafted progressive pictures at and past the decoder's
// bounds. For the crafted ones, "longest_gap_ms" is the longest time between two looks at the
// stop request: how long a stop may wait.
#include <algorithm>
#include <chrono>

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "aviwriter/jpegdecoding.h"
#include "aviwriter/jpegframe.h"
#include "jpegseries.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray frame()
{
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString size = qEnvironmentVariable("MOVARIN_AVI_BENCH_SIZE", u"1920x1080"_s);
        const bool made
            = testmedia::runEncoder({ u"-f"_s,
                                      u"lavfi"_s,
                                      u"-i"_s,
                                      u"testsrc2=size=%1:rate=25,noise=alls=8:allf=t"_s.arg(size),
                                      u"-frames:v"_s,
                                      u"1"_s,
                                      u"-q:v"_s,
                                      u"3"_s,
                                      dir.filePath(u"1.jpg"_s) });
        return made ? jpegseries::read(dir.filePath(u"1.jpg"_s)) : QByteArray();
    }();
    return bytes;
}

const uchar *bytesOf(const QByteArray &jpeg)
{
    return reinterpret_cast<const uchar *>(jpeg.constData());
}

void markersOnly(benchmark::State &state)
{
    const QByteArray jpeg = frame();
    for (auto _ : state) {
        if (!inspectJpeg(bytesOf(jpeg), jpeg.size()))
            state.SkipWithError("the frame is refused");
    }
    state.SetBytesProcessed(state.iterations() * jpeg.size());
}

void decoded(benchmark::State &state)
{
    const QByteArray jpeg = frame();
    for (auto _ : state) {
        if (!checkJpegDecodes(bytesOf(jpeg), jpeg.size(), [] { return false; }))
            state.SkipWithError("the frame does not decode");
    }
    state.SetBytesProcessed(state.iterations() * jpeg.size());
}

void crafted(benchmark::State &state, int width, int height, int components, int scans)
{
    const QByteArray jpeg = jpegseries::emptyProgressive(width, height, components, scans);
    double longestGap = 0;
    for (auto _ : state) {
        auto last = std::chrono::steady_clock::now();
        const Result<void> checked = checkJpegDecodes(bytesOf(jpeg), jpeg.size(), [&] {
            const auto now = std::chrono::steady_clock::now();
            longestGap = std::max(longestGap,
                                  std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            return false;
        });
        state.SetLabel(checked ? "decodes" : checked.error().message.toStdString());
    }
    state.counters["longest_gap_ms"] = longestGap;
    state.counters["file_KB"] = jpeg.size() / 1e3;
}

} // namespace

BENCHMARK(markersOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(decoded)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(crafted, grey_16000_100_scans, 16000, 16000, 1, 100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(crafted, colour_13000_100_scans, 13000, 13000, 3, 100)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(crafted, grey_4000_1000_scans, 4000, 4000, 1, 1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(crafted, colour_16000_1000_scans, 16000, 16000, 3, 1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
