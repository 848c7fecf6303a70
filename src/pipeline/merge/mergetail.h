#pragma once

#include <functional>

#include "pipeline/run/framecomposer.h"
#include "pipeline/run/picking.h"
#include "pipeline/run/videoplan.h"

// The renewed tail of a merged video: a second row of pictures, drawn by the clip's drawer so
// that it shows other pictures where the list allows, composed at the clip's frame size and
// length into settings.tmpFolder (created here), apart from the clip's frames. The tail's list
// positions join the clip's marks, so that they are cleared with them; mark shows each drawn
// picture. False when the row cannot be drawn or its frames cannot be written.
bool composeTailFrames(VideoPlan &clipPlan,
                       PictureDrawer &drawer,
                       int requiredPosition,
                       FrameComposer::Settings settings,
                       ZoomRect &zoomRect,
                       const std::function<void(const DrawnPicture &)> &mark,
                       const FrameComposer::Step &step);
