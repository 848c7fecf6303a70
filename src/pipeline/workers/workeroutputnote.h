#pragma once

#include <QString>

// Each worker notes in DataDir the temporary file its encoder writes into, from its creation
// until the video is published or removed. When the window closes during a worker run, the
// workers are ended at once; the notes then name the files they left unfinished.

// Notes outputPath as worker k's temporary output ("Sevrant<k>.txt" in dataDir).
void noteWorkerOutput(const QString &dataDir, int worker, const QString &outputPath);
// Worker k has finished with its output, kept or removed.
void clearWorkerOutputNote(const QString &dataDir, int worker);
// Removes the outputs that workers 1 to 10 left in the making, when they lie directly in
// outputDir (a note cannot lead anywhere else), and the notes themselves.
void removeUnfinishedWorkerOutputs(const QString &dataDir, const QString &outputDir);
