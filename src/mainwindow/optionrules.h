#pragma once

#include <optional>

#include <QChar>
#include <QString>

struct RunOptions;

// The typing and range rules of the option boxes; the worker's hidden window applies the same.

// A character typed into the size box passes: "x", a digit or backspace.
bool sizeKeyAllowed(QChar c);
// A character typed into the run-limit box passes: a digit or backspace.
bool runLimitKeyAllowed(QChar c);
// The size box's text once the focus leaves: odd parts raised to the next even number, parts
// after the second dropped; nullopt when the text is refused (no "x", a part that is no number
// or lies beyond 32 bits), which the window answers with "960x540", a beep and the focus kept.
std::optional<QString> validatedOutputSize(const QString &text);
// The run-limit box's text once the focus leaves: below 1 it becomes 1, above 3000 it becomes 1000.
QString validatedRunLimit(const QString &text);
// The clip-length box's text once the focus leaves, within 1 and 120.
QString validatedClipSeconds(const QString &text);
// The highest required-picture position for a pictures-per-video text.
int requiredPositionMaximum(const QString &picturesPerVideo);

// Which option controls are offered, as the interlocks leave them.
struct ControlStates
{
    bool mergePlacement = false; // ChToEnd, ChHeadEnd
    bool outputSize = true; // CmbSize
    bool renewTail = false; // ChUpdate
    bool workers = true; // ChMul
    bool workerCount = false; // UpDown3
    bool clipLength = false; // TTime
    bool clipSpinner = false; // UpDown4
    bool sourcesWithSound = true; // UpDown2, CmdAudios, CmdMust
    bool onePerPicture = false; // ChOne
    bool runLimit = true; // TMax, ChShut
    bool textEffect = false; // Frame3
};

// clipSpinnerReleased: the mute box has been set since the merge mode was last cleared (leaving
// the merge mode keeps the clip spinner disabled until the mute box changes again).
ControlStates
interlockStates(const RunOptions &options, bool textEffectChecked, bool clipSpinnerReleased);
