#pragma once

#include <optional>

#include <QString>

struct RunOptions;
struct RunLists;

// Why a run may not start, and what the window does besides the message.
struct StartRefusal
{
    QString message;
    bool openSetupArchive = false; // open the setup archive's address
    bool focusPictureButton = false;
};

// The checks before a run: the merge mode needs the 64-bit encoder in the install folder and
// pictures (plus required pictures and audio unless mute); other modes need all three file lists.
std::optional<StartRefusal>
checkRunInputs(const RunOptions &options, const RunLists &lists, bool mergeEncoderPresent);
