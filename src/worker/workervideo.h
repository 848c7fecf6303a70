#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/result.h"
#include "pipeline/run/framebudget.h"
#include "pipeline/run/framecomposer.h"
#include "pipeline/run/randomlistindex.h"

class DirectoryHandle;
struct WorkerCommandLine;
struct WorkerSources;

// What the run loop hands to one video, read afresh from the worker's values every time.
struct WorkerVideoRequest
{
    QString outputDir; // ends with "/"
    // The worker's own subfolder of "MvrTmp", held for its run (tmpfolder.h); nullptr when it
    // cannot be used.
    const DirectoryHandle *frameFolder = nullptr;
    int requiredPosition = 0;
    QSize frameSize;
    int picturesPerVideo = 3;
    QString outputType; // extension without dot
    int worker = 1; // the worker number
};

// The files of worker k: its frames' subfolder, scratch picture and encoder copy.
struct WorkerFiles
{
    QString frameFolder; // the held subfolder's path, ending with "/"; empty without one
    QString dataDir; // holds "BlackCanvas.jpg", the scratch picture and the encoder copy
    QString scratchName; // "Tmp" k ".jpg"
    QString encoder; // dataDir "Quorvel" k ".exe"
};
WorkerFiles workerFiles(const WorkerCommandLine &line, const WorkerVideoRequest &request);

// The row of a worker video: pictures per video pictures and one required picture, first for
// positions 0 and 1, just before picture L for 2..pictures per video, last beyond it. Each entry
// is its folder followed by the drawn name.
QStringList drawWorkerRow(const WorkerSources &sources,
                          const WorkerCommandLine &line,
                          int requiredPosition,
                          int picturesPerVideo,
                          const RandomValues &random);
// Where drawWorkerRow puts the required picture; -1 for none (a negative position).
int workerRequiredIndex(int requiredPosition, int picturesPerVideo);

// Writes the frames "000001.jpg" and on into the frame folder: every entry letterboxed once on
// the canvas, then linked max(1, framesPerSlot - 1) times, the last frame up to totalFrames. An
// entry that cannot be read takes replace's picture. Returns the number of the last frame, or 0
// when the sequence has a gap (no readable picture for an entry, a full disk).
int writeWorkerFrames(const QStringList &row,
                      const FrameBudget &budget,
                      int width,
                      int height,
                      const WorkerFiles &files,
                      const FrameComposer::Replace &replace);

// Publishes a finished temporary output under the first free name, never over another worker's
// video: the count of "0*.<type>" files of its folder formatted "000000" and up, or the audio's
// base name, then base "_1", "_2" and on. Returns the final path.
Result<QString> publishWorkerOutput(const QString &temporaryPath, const QString &audioBaseName);

// Makes one video of the share with the worker's own encoder copy and waits for it. Fails, having
// written nothing, when the video cannot be planned (empty list, frame count); from the
// frames on a failing step is passed over.
Result<void> MakeWorkerVideo(const WorkerVideoRequest &request,
                             const WorkerCommandLine &line,
                             const WorkerSources &sources);
