#include "clswindow.h"

#include "windowautomation/xconnection.h"
#include "windowautomation/xrequests.h"
#include "windowautomation/xwindowfacts.h"

#include <X11/Xutil.h>

namespace {

Window xWindow(qint32 handle)
{
    return static_cast<Window>(static_cast<quint32>(handle));
}

// The window's outer rectangle (its border included) in root coordinates.
struct Rect
{
    int left = -1;
    int top = -1;
    int width = -1;
    int height = -1;
};

Rect windowRect(qint32 handle)
{
    Display *display = xDisplay();
    if (handle < 1 || !display)
        return {};
    XWindowAttributes a;
    int x = 0;
    int y = 0;
    Window child = 0;
    XErrorTrap trap(display);
    if (!XGetWindowAttributes(display, xWindow(handle), &a)
        || !XTranslateCoordinates(
            display, xWindow(handle), DefaultRootWindow(display), 0, 0, &x, &y, &child)
        || !trap.replied())
        return {};
    return { x - a.border_width,
             y - a.border_width,
             a.width + 2 * a.border_width,
             a.height + 2 * a.border_width };
}

// The child of the root window that holds window: its frame under a reparenting window
// manager, the window itself otherwise.
Window topAncestor(Display *display, Window window)
{
    Window current = window;
    while (const std::optional<Window> parent = parentBelowRoot(display, current))
        current = *parent;
    return current;
}

bool managed(Display *display)
{
    return windowManagerSupports(display, "_NET_WM_STATE");
}

int done(bool ok)
{
    return ok ? 1 : 0;
}

} // namespace

int clsWindow::Move(std::optional<int> x,
                    std::optional<int> y,
                    std::optional<int> nWidth,
                    std::optional<int> nHeight)
{
    const Rect now = windowRect(MainHwnd);
    const int left = x.value_or(now.left);
    const int top = y.value_or(now.top);
    const int width = nWidth.value_or(now.width);
    const int height = nHeight.value_or(now.height);
    Display *display = xDisplay();
    if (!display)
        return 0;
    const Window window = xWindow(MainHwnd);
    XWindowAttributes a {};
    XErrorTrap trap(display);
    if (!XGetWindowAttributes(display, window, &a) || width <= 2 * a.border_width
        || height <= 2 * a.border_width)
        return 0;
    // A window manager places the frame where the client asks to be: ask for the spot that puts
    // the client itself at (left, top).
    int frameX = 0;
    int frameY = 0;
    const Window frame = topAncestor(display, window);
    if (frame != window) {
        const Rect frameRect = windowRect(static_cast<qint32>(frame));
        frameX = now.left - frameRect.left;
        frameY = now.top - frameRect.top;
    }
    XMoveResizeWindow(display,
                      window,
                      left - frameX,
                      top - frameY,
                      unsigned(width - 2 * a.border_width),
                      unsigned(height - 2 * a.border_width));
    return done(trap.ok());
}

int clsWindow::Left() const
{
    return windowRect(MainHwnd).left;
}

int clsWindow::Top() const
{
    return windowRect(MainHwnd).top;
}

int clsWindow::Width() const
{
    return windowRect(MainHwnd).width;
}

int clsWindow::Height() const
{
    return windowRect(MainHwnd).height;
}

void clsWindow::setLeft(int lngLeft)
{
    (void)Move(lngLeft);
}

void clsWindow::setTop(int lngTop)
{
    (void)Move({}, lngTop);
}

void clsWindow::setWidth(int lngWidth)
{
    (void)Move({}, {}, lngWidth);
}

void clsWindow::setHeight(int lngHeight)
{
    (void)Move({}, {}, {}, lngHeight);
}

int clsWindow::SetPosFront()
{
    Display *display = xDisplay();
    if (MainHwnd < 1 || !display)
        return 0;
    if (managed(display)) {
        return done(changeWindowState(display, xWindow(MainHwnd), 0, "_NET_WM_STATE_BELOW")
                    && changeWindowState(display, xWindow(MainHwnd), 1, "_NET_WM_STATE_ABOVE"));
    }
    XErrorTrap trap(display);
    XRaiseWindow(display, xWindow(MainHwnd));
    return done(trap.ok());
}

int clsWindow::SetPosBottom()
{
    Display *display = xDisplay();
    if (MainHwnd < 1 || !display)
        return 0;
    if (managed(display)) {
        return done(changeWindowState(display, xWindow(MainHwnd), 0, "_NET_WM_STATE_ABOVE")
                    && changeWindowState(display, xWindow(MainHwnd), 1, "_NET_WM_STATE_BELOW"));
    }
    XErrorTrap trap(display);
    XLowerWindow(display, xWindow(MainHwnd));
    return done(trap.ok());
}

int clsWindow::SetPosNormal()
{
    Display *display = xDisplay();
    if (MainHwnd < 1 || !display)
        return 0;
    if (managed(display)) {
        return done(changeWindowState(
            display, xWindow(MainHwnd), 0, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW"));
    }
    // Without a window manager nothing keeps a window above or below the others.
    XWindowAttributes a;
    XErrorTrap trap(display);
    return done(XGetWindowAttributes(display, xWindow(MainHwnd), &a) && trap.ok());
}

int clsWindow::Minimized()
{
    Display *display = xDisplay();
    if (MainHwnd < 1 || !display)
        return 0;
    XErrorTrap trap(display);
    if (managed(display)) {
        XMapWindow(display, xWindow(MainHwnd));
        const Status sent = XIconifyWindow(display, xWindow(MainHwnd), DefaultScreen(display));
        return done(sent && trap.ok());
    }
    // Without a window manager there is nowhere to keep an icon: the window leaves the screen.
    XUnmapWindow(display, xWindow(MainHwnd));
    return done(trap.ok());
}

int clsWindow::Maximized()
{
    Display *display = xDisplay();
    if (MainHwnd < 1 || !display)
        return 0;
    const Window window = xWindow(MainHwnd);
    if (managed(display)) {
        XErrorTrap trap(display);
        XMapRaised(display, window);
        const bool mapped = trap.ok();
        return done(mapped
                    && changeWindowState(display,
                                         window,
                                         1,
                                         "_NET_WM_STATE_MAXIMIZED_VERT",
                                         "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    XErrorTrap trap(display);
    XMapRaised(display, window);
    const int screen = DefaultScreen(display);
    XMoveResizeWindow(display,
                      window,
                      0,
                      0,
                      unsigned(DisplayWidth(display, screen)),
                      unsigned(DisplayHeight(display, screen)));
    return done(trap.ok());
}

int clsWindow::Hide()
{
    Display *display = xDisplay();
    if (MainHwnd < 1 || !display)
        return 0;
    XErrorTrap trap(display);
    const Status sent = XWithdrawWindow(display, xWindow(MainHwnd), DefaultScreen(display));
    return done(sent && trap.ok());
}

int clsWindow::Show()
{
    Display *display = xDisplay();
    if (MainHwnd < 1 || !display)
        return 0;
    XErrorTrap trap(display);
    XMapWindow(display, xWindow(MainHwnd));
    return done(trap.ok());
}

int clsWindow::Normal()
{
    Display *display = xDisplay();
    if (MainHwnd < 1 || !display)
        return 0;
    const Window window = xWindow(MainHwnd);
    if (managed(display)
        && !changeWindowState(
            display, window, 0, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"))
        return 0;
    XErrorTrap trap(display);
    XMapRaised(display, window);
    return done(trap.ok());
}

void clsWindow::Focus()
{
    Display *display = xDisplay();
    if (!display)
        return;
    const Window window = xWindow(MainHwnd);
    if (windowManagerSupports(display, "_NET_ACTIVE_WINDOW")) {
        {
            XErrorTrap trap(display);
            XMapRaised(display, window);
            (void)trap.ok();
        }
        // Source indication 2 (a pager): the window manager does not refuse to steal focus.
        const long l[5] = { 2, CurrentTime, 0, 0, 0 };
        (void)sendToWindowManager(display, window, "_NET_ACTIVE_WINDOW", l);
        return;
    }
    XErrorTrap trap(display);
    XMapRaised(display, window);
    XSync(display, False);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // A window that is gone simply does not get the focus.
    (void)trap.ok();
}

QString clsWindow::Caption() const
{
    Display *display = xDisplay();
    return display ? windowText(display, xWindow(MainHwnd)) : QString();
}

void clsWindow::setCaption(const QString &strNewText)
{
    Display *display = xDisplay();
    if (MainHwnd > 0 && display)
        (void)setWindowText(display, xWindow(MainHwnd), strNewText);
}
