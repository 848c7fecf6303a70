#include <QCoreApplication>

#include "platform/shellstart.h"
#include "platform/stopsignals.h"
#include "pipeline/workers/workercommandline.h"
#include "worker/workerloop.h"
#include "worker/workerreport.h"
#include "worker/workersources.h"

// Exit codes of the worker program.
enum ExitCode {
    EXIT_DONE = 0, // the share is made, or the stop file ended it after a video
    EXIT_EMPTY_LINE = 1, // no command line: a beep, nothing made
    EXIT_BAD_LINE = 2, // the command line cannot be read: nothing made
    EXIT_NO_SOURCES = 3, // a source folder cannot be listed: nothing made
    EXIT_NO_PLAN = 4, // a video cannot be planned (size text, empty folder, length)
    EXIT_INTERRUPTED = 255, // a stop signal (stopsignals.h): ended after the video in progress
};

int main(int argc, char *argv[])
{
    // The video in progress is always finished; a signal is looked at between videos.
    installStopSignals();

    QCoreApplication app(argc, argv);
    const QString text = programCommandLine(argc, argv);
    if (text.isEmpty()) {
        std::fputc('\a', stderr);
        return EXIT_EMPTY_LINE;
    }
    const Result<WorkerCommandLine> line = WorkerCommandLine::parse(text);
    if (!line) {
        reportWorkerProblem(line.error().message);
        return EXIT_BAD_LINE;
    }
    keepWorkerReasons(line->dataDir, line->workerNo);
    const Result<WorkerSources> sources = listWorkerSources(*line);
    if (!sources) {
        reportWorkerProblem(sources.error().message);
        return EXIT_NO_SOURCES;
    }
    const Result<WorkerLoopOutcome> outcome = RunWorkerLoop(*line, *sources, stopSignalled);
    if (!outcome) {
        reportWorkerProblem(outcome.error().message);
        return EXIT_NO_PLAN;
    }
    return outcome->interrupted ? EXIT_INTERRUPTED : EXIT_DONE;
}
