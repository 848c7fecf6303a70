#pragma once

#include <QStringList>

#include "platform/result.h"

struct WorkerCommandLine;

// The file lists a worker draws from, read once at its start: names without folder, sorted.
struct WorkerSources
{
    QStringList pictureFiles; // File1, of picDir
    QStringList requiredFiles; // File2, of mustDir
    QStringList audioFiles; // File3, of audioDir
};

// Fails when one of the three folders cannot be listed.
Result<WorkerSources> listWorkerSources(const WorkerCommandLine &line);
