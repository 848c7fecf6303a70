#pragma once

#include <functional>

#include "pipeline/run/videorequest.h"

class MergeClip;
class RunHost;

// Makes one video of a run in the main program: draws its pictures and audio, empties the
// temporary folder and writes its frames into it, has the encoder join frames and audio into the
// output folder and counts the video once the output proves to be a readable video. closing is
// asked while the frames are written and after the encoder has ended. In the merge mode (merge
// given) it makes merge's pieces for the join instead, at the size of a main video drawn from
// List1, and counts nothing; Made then means the pieces are ready.
VideoOutcome MakeOneVideo(RunHost &host,
                          const VideoRequest &request,
                          const std::function<bool()> &closing,
                          MergeClip *merge = nullptr);
