#pragma once

#include "framecomposer.h"

// The slots of an effect video on every core: each picture composed at the frame size and its
// effect frames drawn and written on a pool of threads, while the calling thread hands the work
// out in order (the pictures, the replacements of unreadable ones, the zoom's rectangle), reports
// every frame in order through step and keeps its events running. Names and bytes of every file
// are those of the composition one frame after another. The pictures being decoded and the frames
// in flight are bounded, so memory does not grow with the number of cores.
class ParallelEffectFrames
{
public:
    ParallelEffectFrames(const FrameComposer::Settings &settings, ZoomRect &zoomRect, int threads);

    // Writes the effect frames of every slot from plan.frameCounter on, raises frameCounter past
    // them and leaves the last slot's composed picture as "Tmp.jpg" in the temporary folder for
    // the fill. False as FrameComposer::compose.
    bool
    run(VideoPlan &plan, const FrameComposer::Replace &replace, const FrameComposer::Step &step);

private:
    const FrameComposer::Settings &m_settings;
    ZoomRect &m_zoomRect;
    int m_threads;
};
