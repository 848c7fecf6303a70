// The processor time the updater's close mode costs while it watches for a window that never
// comes: one watch of 60 s on the X display of $DISPLAY (run under xvfb-run).
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "platform/settingsstore.h"
#include "windowautomation/xconnection.h"
#include "updater/closewatchmode.h"
#include "support/processcpu.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int WATCH_MS = 60000;

void BM_CloseWatchWithoutWindowFor60s(benchmark::State &state)
{
    if (!xDisplay()) {
        state.SkipWithError("no X display");
        return;
    }
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        QTimer::singleShot(
            WATCH_MS, [] { SettingsStore(u"CloseBench"_s).setValue(u"CloseExe"_s, u"stop"_s); });
        const double before = processCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        CloseWatchMode(u"close\tCloseBench\tA window that never opens"_s);
        wall += double(elapsed.nsecsElapsed()) / 1e9;
        cpu += processCpuSeconds() - before;
    }
    state.counters["watched_s"] = wall;
    state.counters["cpu_s"] = cpu;
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_CloseWatchWithoutWindowFor60s)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace
