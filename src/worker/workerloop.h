#pragma once

#include <functional>

#include "platform/result.h"

struct WorkerCommandLine;
struct WorkerSources;

struct WorkerLoopOutcome
{
    int videosMade = 0;
    bool stopFileFound = false;
    bool interrupted = false; // the outside asked to end (a signal)
};

// Makes the share one video after another: always one, then more while the share is not made,
// line.limitRun is exactly 1, no "Abrt.txt" lies in line.dataDir and interrupted() is false. Both
// stops are looked at only between videos. Fails when a video cannot be planned.
Result<WorkerLoopOutcome> RunWorkerLoop(const WorkerCommandLine &line,
                                        const WorkerSources &sources,
                                        const std::function<bool()> &interrupted);
