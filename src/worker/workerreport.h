#pragma once

#include <QString>

// Worker k keeps what it reports in "Sevrant<k>.log" of the data folder, beside its output note,
// where the user finds why a worker made nothing or passed a step over: its standard error goes
// nowhere when the main program starts it.
QString workerReasonsFileName(int worker);

// From now on reportWorkerProblem also writes into a new "Sevrant<worker>.log" in dataDir, which
// takes the place of the last run's as a DataFolderFile: whatever lies under its name (a link, a
// FIFO, another user's file) is replaced, never opened; what this run writes goes into that file
// alone, at most MAX_REASON_BYTES. When it cannot be made, standard error says why and the reasons
// go there alone.
void keepWorkerReasons(const QString &dataDir, int worker);

constexpr qint64 MAX_REASON_BYTES = 64 * 1024;

// A line "Sevrant: " text on standard error, and text as a line of the reasons file: why the
// worker made nothing, or passed a step over.
void reportWorkerProblem(const QString &text);
