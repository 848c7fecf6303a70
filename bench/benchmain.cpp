#include <QApplication>

#include <benchmark/benchmark.h>

#include "platform/memorypolicy.h"

// Benchmarks run against real Qt objects; offscreen unless the caller chose a platform. Memory is
// handed back as in the main program.
int main(int argc, char **argv)
{
    returnLargeBlocksAtOnce();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
