#pragma once

#include <QString>

// The kill-and-restart mode, line "DoFails TAB <program file name>": ends up to three of the
// current user's processes of that name, waits 1 s, starts the program from the updater's folder
// with the argument "DoFails", and last ends the first process named ownFileName (the updater's
// own file name), which may be the updater itself. Returns 0, or 2 for a line without a program.
int KillAndRestartMode(const QString &line, const QString &ownFileName);
