#pragma once

#include <QString>

// The close mode, line "close TAB <application> TAB <window title>": empties the stop setting
// "CloseExe" of the application, then keeps finding the window by its title (whole, else
// contained), and when it is still there 3 s later ends its process (the current user's only)
// and sends it the close message, until the stop setting holds a text. Returns the exit status:
// 0, or 2 for a line without an application or a title.
int CloseWatchMode(const QString &line);
