#pragma once

#include <QString>

#include "pipeline/run/runoptions.h"
#include "pipeline/run/videoplan.h"

struct ZoomRect;

// What a run needs of the main window. The window implements it over its controls; the run
// itself knows no widgets.
class RunHost
{
public:
    virtual ~RunHost() = default;

    // The options the run was started with, checked once; the lists as the controls hold them
    // now, since the pick lists stay live during a run.
    virtual RunOptions runOptions() const = 0;
    virtual RunLists runLists() const = 0;
    virtual RunEnvironment runEnvironment() const = 0;

    // Selects (or clears) the entry at position of list; a position the list lacks is passed
    // over.
    virtual void setListMark(PickList list, int position, bool marked) = 0;

    // LSt.
    virtual void setStatus(const QString &text) = 0;
    // Lets pending window messages run: the Stop button, the clock, the close box.
    virtual void pumpEvents() = 0;

    virtual bool stopRequested() const = 0;
    // The window's close was confirmed: the run ends at its next look, without the closing
    // question.
    virtual bool closeConfirmed() const { return false; }
    virtual void setStopRequested(bool requested) = 0;
    virtual int videosMade() const = 0;
    virtual void setVideosMade(int count) = 0;

    // Timer2: the one-second elapsed-time clock.
    virtual void setClockRunning(bool running) = 0;
    // Disables (or enables again) CmdDo, Frame2, Frame1, List1, File1, File2 and File3.
    virtual void setRunLocked(bool locked) = 0;
    virtual void setStopVisible(bool visible) = 0;
    // CmbSize: the merge mode writes the size of the drawn main video.
    virtual void setOutputSize(const QString &size) = 0;
    // List1: the merge mode makes the drawn main video the list's current entry, where it
    // stays after the video.
    virtual void selectMainVideo(int /*position*/) { }
    // ChComp: every run starts uncompressed unless the user ticks it again.
    virtual void clearCompress() = 0;

    // The crop rectangle that the zoom effects keep between frames, videos and runs.
    virtual ZoomRect &zoomRect() = 0;
};
