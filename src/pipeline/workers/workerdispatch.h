#pragma once

#include <functional>

#include <QString>

class RunHost;
struct RunOptions;
struct RunEnvironment;

// Copies the install folder's "Quorvel64.exe" into dataDir once per worker as "Quorvel<k>.exe"
// (k = 1..workerCount), over older copies; a step that fails is passed over.
void copyWorkerEncoders(const QString &installFolder, const QString &dataDir, int workerCount);

// The files directly inside a folder that count as present; hidden ones (the encoders'
// temporary outputs among them) and subfolders do not count.
int countFolderFiles(const QString &folder);

// Creates the empty stop file "Abrt.txt" in dataDir, replacing one of that name. Every worker
// ends after the video it is making when it finds it.
bool createWorkerStopFile(const QString &dataDir);

// Progress of the watch: files added to the output folder so far, and the status line's text.
using WorkerProgressSink = std::function<void(int videosMade, const QString &status)>;

// Shares the run count out among options.workerCount workers, deletes the stop file, starts
// "Sevrant.exe" of installFolder once per worker and watches the output folder until neither a
// worker nor a worker's encoder copy runs, so that whatever the end of the run kills afterwards
// has already finished. Events run on every turn; a Stop (the stop file) is waited out, never
// cut short. Only closing() (the window closes) ends the watch early. Returns the number of
// files added to the output folder. The encoder copies must be in place (copyWorkerEncoders).
int DispatchWorkers(const RunOptions &options,
                    const RunEnvironment &environment,
                    const QString &installFolder,
                    const WorkerProgressSink &progress,
                    const std::function<bool()> &closing = {});

// A run's worker mode as the run driver runs it: the encoder copies from the install folder, then
// DispatchWorkers with the host's videosMade() and the status line following the watch.
void runWorkers(RunHost &host, const std::function<bool()> &closing);
