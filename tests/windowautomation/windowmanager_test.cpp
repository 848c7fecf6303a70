#include "windowautomation/clswindow.h"

#include <QList>

#include <gtest/gtest.h>

#include "windowautomation/controllisting.h"
#include "privatexserver.h"
#include "testwindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

using namespace Qt::StringLiterals;

namespace {

const bool g_server = usePrivateXServer(PrivateXServer::WindowManager::Openbox);

// Under a reparenting window manager the client window lies inside a frame.
class UnderWindowManager : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(m_windows.ok());
        m_client = m_windows.topLevel(u"Managed window"_s);
        // Managed once framed, shown and given its frame extents; a request that comes earlier
        // may be overridden by the window manager's own placement.
        ASSERT_TRUE(m_windows.waitFor([&] {
            return parentOf(m_client) != root() && wmState() == NormalState
                && !atoms(m_client, "_NET_FRAME_EXTENTS").isEmpty();
        })) << "the window manager did not take the window";
        m_window.MainHwnd = handleOf(m_client);
    }

    Window root() const { return DefaultRootWindow(m_windows.display()); }
    Window parentOf(Window w) const
    {
        Window r = 0;
        Window parent = 0;
        Window *children = nullptr;
        unsigned int n = 0;
        XQueryTree(m_windows.display(), w, &r, &parent, &children, &n);
        if (children)
            XFree(children);
        return parent;
    }
    QList<Atom> atoms(Window w, const char *property) const
    {
        Display *d = m_windows.display();
        Atom type = 0;
        int format = 0;
        unsigned long n = 0;
        unsigned long after = 0;
        unsigned char *data = nullptr;
        XGetWindowProperty(d,
                           w,
                           XInternAtom(d, property, False),
                           0,
                           64,
                           False,
                           AnyPropertyType,
                           &type,
                           &format,
                           &n,
                           &after,
                           &data);
        QList<Atom> result;
        for (unsigned long i = 0; data && i < n; ++i)
            result.append(Atom(reinterpret_cast<long *>(data)[i]));
        if (data)
            XFree(data);
        return result;
    }
    bool hasState(const char *state) const
    {
        return atoms(m_client, "_NET_WM_STATE")
            .contains(XInternAtom(m_windows.display(), state, False));
    }
    long wmState() const
    {
        const QList<Atom> s = atoms(m_client, "WM_STATE");
        return s.isEmpty() ? -1 : long(s.first());
    }

    TestWindows m_windows;
    Window m_client = 0;
    clsWindow m_window;
};

TEST_F(UnderWindowManager, TopLevelWindowsAreTheClientsInsideTheFrames)
{
    clsWindow finder;
    EXPECT_EQ(finder.GetWindowHwndByTitle(u"Managed window"_s, 0), handleOf(m_client));
    EXPECT_EQ(finder.GetWindowHwndByTitleEx(u"naged"_s, 0), handleOf(m_client));
    bool debug = false;
    EXPECT_TRUE(
        ControlsInfo(0, debug).contains(u"%1\t0\tTestForm\tManaged window\r\n"_s.arg(m_client)));
}

TEST_F(UnderWindowManager, MovePlacesTheClientItselfAndKeepsItWhenNothingChanges)
{
    ASSERT_NE(m_window.Move(60, 70, 200, 100), 0);
    EXPECT_TRUE(m_windows.waitFor([&] {
        return m_window.Left() == 60 && m_window.Top() == 70 && m_window.Width() == 200
            && m_window.Height() == 100;
    })) << m_window.Left()
        << "," << m_window.Top() << " " << m_window.Width() << "x" << m_window.Height();
    ASSERT_NE(m_window.Move(), 0);
    m_window.setHeight(150);
    EXPECT_TRUE(m_windows.waitFor([&] { return m_window.Height() == 150; }));
    EXPECT_EQ(m_window.Left(), 60);
    EXPECT_EQ(m_window.Top(), 70);
}

TEST_F(UnderWindowManager, ZOrderGoesThroughTheAboveAndBelowStates)
{
    ASSERT_NE(m_window.SetPosFront(), 0);
    EXPECT_TRUE(m_windows.waitFor([&] { return hasState("_NET_WM_STATE_ABOVE"); }));
    ASSERT_NE(m_window.SetPosBottom(), 0);
    EXPECT_TRUE(m_windows.waitFor(
        [&] { return hasState("_NET_WM_STATE_BELOW") && !hasState("_NET_WM_STATE_ABOVE"); }));
    ASSERT_NE(m_window.SetPosNormal(), 0);
    EXPECT_TRUE(m_windows.waitFor(
        [&] { return !hasState("_NET_WM_STATE_BELOW") && !hasState("_NET_WM_STATE_ABOVE"); }));
}

TEST_F(UnderWindowManager, ShowStatesAndFocusGoThroughTheWindowManager)
{
    ASSERT_NE(m_window.Maximized(), 0);
    EXPECT_TRUE(m_windows.waitFor([&] {
        return hasState("_NET_WM_STATE_MAXIMIZED_VERT") && hasState("_NET_WM_STATE_MAXIMIZED_HORZ");
    }));
    ASSERT_NE(m_window.Minimized(), 0);
    EXPECT_TRUE(m_windows.waitFor([&] { return wmState() == IconicState; }));
    ASSERT_NE(m_window.Normal(), 0);
    EXPECT_TRUE(m_windows.waitFor(
        [&] { return wmState() == NormalState && !hasState("_NET_WM_STATE_MAXIMIZED_VERT"); }));
    ASSERT_NE(m_window.Hide(), 0);
    EXPECT_TRUE(m_windows.waitFor([&] { return parentOf(m_client) == root(); }))
        << "a hidden window leaves its frame";
    ASSERT_NE(m_window.Show(), 0);
    EXPECT_TRUE(m_windows.waitFor([&] { return wmState() == NormalState; }));

    const Window other = m_windows.topLevel(u"Other"_s);
    ASSERT_TRUE(m_windows.waitFor([&] { return parentOf(other) != root(); }));
    m_window.Focus();
    EXPECT_TRUE(m_windows.waitFor([&] {
        const QList<Atom> active = atoms(root(), "_NET_ACTIVE_WINDOW");
        return !active.isEmpty() && active.first() == m_client;
    }));
}

} // namespace
