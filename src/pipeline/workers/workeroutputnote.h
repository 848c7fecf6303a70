#pragma once

#include <QStringList>

// Each worker notes in the data folder the temporary file its encoder writes into, from its
// creation until the video is published or removed, and the temporary outputs that its output
// folder would not let it remove. When the window closes during a worker run, the workers are ended
// at once; when a worker run ends, every worker has ended by itself: either way the notes then name
// the files that nobody writes any more.

// Notes outputPaths, one a line, as worker k's temporary outputs ("Sevrant<k>.txt" in
// dataDir, replaced whole as a DataFolderFile); with none the note goes.
void noteWorkerOutputs(const QString &dataDir, int worker, const QStringList &outputPaths);
// Removes the outputs that workers 1 to 10 left behind, when they lie directly in outputDir (a
// note cannot lead anywhere else), and the notes themselves. A note is a regular file of this
// user; anything else under its name is left alone, and never waited on. Outputs that the folder
// does not let go now are removed later by this process (strandedoutputs.h).
void removeUnfinishedWorkerOutputs(const QString &dataDir, const QString &outputDir);
