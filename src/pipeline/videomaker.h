#pragma once

#include <functional>

#include <QSize>
#include <QString>

class MergeClip;
class RunHost;

// The arguments with which the run driver calls MakeOneVideo for one pass.
struct VideoRequest
{
    QString outputFolder; // LOutDir, ends with "/"
    QString tmpFolderName; // "MvrTmp"
    int requiredPosition = 0;
    QSize frameSize; // OutputSize; empty when it is not a frame size. Unused in the merge mode.
    int picturesPerVideo = 3;
    QString outputType; // "mp4", "avi" or "flv"
    int counter = 1; // the pass: 1 for the first video of the run
};

enum class VideoOutcome {
    Made, // a finished video, counted in VideosMade
    Failed, // no video: nothing was counted and nothing broken is left in the output folder
    Aborted, // the window closes: the unfinished video is removed
};

// Makes one video of a run in the main program: draws its pictures and audio, writes its frames
// into the temporary folder, has the encoder join frames and audio into the output folder and
// counts the video once the output proves to be a readable video. closing is asked while the
// frames are written and after the encoder has ended. In the merge mode (merge given) it makes
// merge's pieces for the join instead, at the size of a main video drawn from List1, and counts
// nothing; Made then means the pieces are ready.
VideoOutcome MakeOneVideo(RunHost &host,
                          const VideoRequest &request,
                          const std::function<bool()> &closing,
                          MergeClip *merge = nullptr);
