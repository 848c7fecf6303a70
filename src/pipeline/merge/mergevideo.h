#pragma once

#include <functional>

#include "pipeline/merge/mergeclip.h"
#include "pipeline/run/framecomposer.h"
#include "pipeline/run/picking.h"
#include "pipeline/run/videorequest.h"

class RunHost;

// The merge-mode steps of MakeOneVideo, called at its seams.

// Draws the main video from List1, reads its frame size into plan and shows it in CmbSize.
// False when the list is empty or the size cannot be read: the call ends, and the join skips
// the video.
bool drawMainVideo(RunHost &host,
                   const QStringList &mainVideos,
                   const RandomValues &random,
                   MergeClip &merge,
                   VideoPlan &plan);

// After the clip's frames: the renewed tail's frames (drawn by drawer, composed with the clip's
// settings into the tail's folder), the encoder runs of clip, main video and tail, and the wait
// with texts. Made when the pieces are ready for the join; nothing is counted here.
VideoOutcome encodeMergePieces(RunHost &host,
                               MergeClip &merge,
                               VideoPlan &plan,
                               PictureDrawer &drawer,
                               const VideoRequest &request,
                               FrameComposer::Settings clipSettings,
                               const std::function<void(const DrawnPicture &)> &mark,
                               const FrameComposer::Step &step,
                               const std::function<bool()> &closing);

// The run driver's step after each merge-mode MakeOneVideo: joins the pieces and counts the
// video in the host's videosMade(). False when the video was skipped; its status text says why. A
// join that closing() reports cut short by the window's close is not kept.
bool joinMergedVideo(RunHost &host, const MergeClip &merge, const std::function<bool()> &closing);
