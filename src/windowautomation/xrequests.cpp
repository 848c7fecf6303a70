#include "xrequests.h"

#include "windowautomation/xconnection.h"

bool sendToWindowManager(Display *display, Window window, const char *messageType, const long *l)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = xAtom(display, messageType);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = l[i];
    XErrorTrap trap(display);
    const Status sent = XSendEvent(display,
                                   DefaultRootWindow(display),
                                   False,
                                   SubstructureRedirectMask | SubstructureNotifyMask,
                                   &event);
    return sent && trap.ok();
}

bool changeWindowState(
    Display *display, Window window, long action, const char *state1, const char *state2)
{
    // Source indication 1: a normal application.
    const long l[5]
        = { action, long(xAtom(display, state1)), state2 ? long(xAtom(display, state2)) : 0, 1, 0 };
    return sendToWindowManager(display, window, "_NET_WM_STATE", l);
}
