#pragma once

#include <QSize>
#include <QString>

#include "platform/result.h"

class DirectoryHandle;

// The arguments with which the run driver calls MakeOneVideo for one pass.
struct VideoRequest
{
    QString outputFolder; // LOutDir, ends with "/"
    // The temporary folder held for the run (tmpfolder.h), or why it cannot be used.
    const Result<DirectoryHandle> &tmpFolder;
    int requiredPosition = 0;
    QSize frameSize; // RunOptions::frameSize(); empty when it is not a frame size. Unused in the
                     // merge mode.
    int picturesPerVideo = 3;
    QString outputType; // "mp4", "avi" or "flv"
    int counter = 1; // the pass: 1 for the first video of the run
};

enum class VideoOutcome {
    Made, // a finished video, counted in the host's videosMade()
    Failed, // no video: nothing was counted and nothing broken is left in the output folder
    Aborted, // the window closes: the unfinished video is removed
};
