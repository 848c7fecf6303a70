// The window functions' own cost on the X display of $DISPLAY (run under xvfb-run): one control
// listing of a window with 200 child windows, one finder lookup over 100 top-level windows, and
// the processor time a 500 ms waitable-timer wait costs.
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include "windowautomation/clswindow.h"
#include "windowautomation/controllisting.h"
#include "windowautomation/waitabletimer.h"
#include "support/processcpu.h"
#include "testwindows.h"

using namespace Qt::StringLiterals;

namespace {

void BM_ControlListingOf200Children(benchmark::State &state)
{
    TestWindows windows;
    if (!windows.ok()) {
        state.SkipWithError("no X display");
        return;
    }
    const Window form = windows.topLevel(u"Listing bench"_s);
    for (int i = 0; i < 200; ++i)
        windows.child(form, i % 2 ? u"Button"_s : u"Edit"_s, u"控件 %1"_s.arg(i), i + 1);
    bool debug = false;
    qsizetype lines = 0;
    for (auto _ : state)
        lines = ControlsInfo(handleOf(form), debug).count(u"\r\n"_s);
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_ControlListingOf200Children)->Unit(benchmark::kMillisecond);

void BM_FinderLookupOver100TopLevelWindows(benchmark::State &state)
{
    TestWindows windows;
    if (!windows.ok()) {
        state.SkipWithError("no X display");
        return;
    }
    for (int i = 0; i < 100; ++i)
        windows.topLevel(u"Window %1"_s.arg(i));
    clsWindow finder;
    for (auto _ : state) {
        // One lookup without a pause: every top-level window's title is read.
        benchmark::DoNotOptimize(finder.GetWindowHwndByTitle(u"No such window"_s, 0));
    }
}
BENCHMARK(BM_FinderLookupOver100TopLevelWindows)->Unit(benchmark::kMillisecond);

void BM_WaitableTimer500ms(benchmark::State &state)
{
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        clsWaitableTimer().WAIT(500);
        wall += double(elapsed.nsecsElapsed()) / 1e9;
        cpu += processCpuSeconds() - before;
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_WaitableTimer500ms)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
