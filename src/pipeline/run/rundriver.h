#pragma once

#include <QString>

class RunHost;

// CmdDo_Click from the preparation on, once the start checks have passed: prepares the black
// canvas, locks the window, stores the source folders, starts the clock and makes the run's
// videos one after another in this program, then ends the run (FinishRun). The run ends after
// options.runLimit() attempts with limitRun on (one without it), once every picture has had its
// video in the one-video-per-picture mode, after the video in progress when Stop was confirmed, or
// at once when the window closes.
class RunDriver
{
public:
    explicit RunDriver(RunHost &host);

    // Returns when the run is over. Events run meanwhile; a second call while a run is going
    // returns at once.
    void run();
    bool isRunning() const { return m_running; }

    // The window closes during the run: ends the encoder now, so that the run removes the
    // unfinished video and returns without the closing question. The caller closes the window
    // once run() has returned.
    void requestClose();
    bool closeRequested() const { return m_closing; }

private:
    // False when the merge mode lacks a shipped resource: the run is refused.
    bool prepareRunFiles();
    // Returns the number of attempts that made no video.
    int makeVideos();
    // True once a close was requested or the host reports it confirmed; asks the host so that
    // no decision of the run waits for the window's next look.
    bool closing();

    RunHost &m_host;
    bool m_running = false;
    bool m_closing = false;
};
