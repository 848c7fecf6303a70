#pragma once

#include "windowautomation/xconnection.h"

// Requests to the window manager in the EWMH form: a client message about window sent to the
// root window. l holds up to five data items.
bool sendToWindowManager(Display *display, Window window, const char *messageType, const long *l);

// _NET_WM_STATE change of one or two state atoms (action 0 remove, 1 add).
bool changeWindowState(
    Display *display, Window window, long action, const char *state1, const char *state2 = nullptr);
