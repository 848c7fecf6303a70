// A program with one top-level window titled by its first argument. It ends when the window
// gets WM_DELETE_WINDOW, unless started with "--ignore-close"; it prints "ready" once mapped.
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(int argc, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display || argc < 2)
        return 2;
    const bool ignoreClose = argc > 2 && std::strcmp(argv[2], "--ignore-close") == 0;
    const Window w = XCreateSimpleWindow(
        display, DefaultRootWindow(display), 50, 50, 200, 100, 0, 0, 0xFFFFFF);
    const long pid = ::getpid();
    XChangeProperty(display,
                    w,
                    XInternAtom(display, "_NET_WM_PID", False),
                    XA_CARDINAL,
                    32,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&pid),
                    1);
    XChangeProperty(display,
                    w,
                    XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False),
                    8,
                    PropModeReplace,
                    reinterpret_cast<const unsigned char *>(argv[1]),
                    int(std::strlen(argv[1])));
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, w, &deleteWindow, 1);
    XMapWindow(display, w);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow
            && !ignoreClose)
            break;
    }
    XCloseDisplay(display);
    return 0;
}
