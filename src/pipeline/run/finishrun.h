#pragma once

#include <QString>

class RunHost;

enum class FinishReason {
    Ended, // the run has made its videos or was stopped
    Closing, // the window is closing: no question, nothing opened
};

// FinishRun: ends what the run may have left running (worker encoder copies, workers, 64-bit
// encoders) and deletes the copies and the stop file, removes the temporary outputs left behind
// that can go now, stops the clock, then shuts the system down or offers to open the output
// folder, telling how many attempts made no video and whether the output folder takes no file,
// and unlocks the window.
void FinishRun(RunHost &host, FinishReason reason = FinishReason::Ended, int failedAttempts = 0);

// The output folder as the file manager gets it: doubled separators made single, no trailing
// separator.
QString outputFolderForOpening(const QString &outputDir);
