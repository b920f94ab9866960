#include "WinTestSupport.h"

#include "platform/win/WindowSurface.h"

#include <QWidget>

using namespace halmora::testing;
using namespace halmora::win::test;

namespace
{
using Geometry = WinTest;
using Seq = std::vector<UINT>;

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
} // namespace

TEST_F(Geometry, RectanglesAndCoordinateMapping)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {100, 50, 500, 350});
    HWND framed = Child(top, 1, {10, 20, 110, 70}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    HWND edged = Child(framed, 2, {5, 5, 45, 25}, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
    RECT r;
    ASSERT_TRUE(GetWindowRect(framed, &r));
    EXPECT_TRUE(SameRect(r, {110, 70, 210, 120}));
    ASSERT_TRUE(GetClientRect(framed, &r));
    EXPECT_TRUE(SameRect(r, {0, 0, 98, 48})); // a one-pixel border all round
    ASSERT_TRUE(GetClientRect(edged, &r));
    EXPECT_TRUE(SameRect(r, {0, 0, 36, 16})); // the client edge is two pixels

    POINT p{0, 0};
    ClientToScreen(edged, &p);
    EXPECT_EQ(p.x, 100 + 10 + 1 + 5 + 2);
    EXPECT_EQ(p.y, 50 + 20 + 1 + 5 + 2);
    ScreenToClient(edged, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    POINT pts[2] = {{0, 0}, {3, 4}};
    int packed = MapWindowPoints(edged, top, pts, 2);
    EXPECT_EQ(pts[0].x, 18);
    EXPECT_EQ(pts[1].y, 4 + 28);
    EXPECT_EQ(packed, MAKELONG(18, 28));
    POINT screen{0, 0};
    MapWindowPoints(top, nullptr, &screen, 1);
    EXPECT_EQ(screen.x, 100);

    // The host widgets follow the model: the child's widget sits inside its parent's border.
    QWidget* w = halmora::win::HostWidget(edged);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->geometry(), QRect(1 + 5, 1 + 5, 40, 20));
    EXPECT_EQ(halmora::win::WindowSurface(edged)->size(), QSize(36, 16));
    EXPECT_EQ(WindowFromPoint(POINT{100 + 10 + 1 + 5 + 3, 50 + 20 + 1 + 5 + 3}), edged);
    EXPECT_EQ(WindowFromPoint(POINT{101, 51}), top);
    EXPECT_EQ(WindowFromPoint(POINT{5000, 5000}), nullptr);
}

TEST_F(Geometry, SetWindowPosSendsOnlyWhatChanged)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE);
    HWND child = Child(top, 1, {0, 0, 100, 50});
    struct Case
    {
        int x, y, cx, cy;
        UINT flags;
        Seq expected;
    };
    const Case cases[] = {
        {10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
        {0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER,
         {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE}},
        {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
        {20, 30, 40, 50, SWP_NOZORDER | SWP_NOSENDCHANGING,
         {WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}},
    };
    for (const Case& c : cases)
    {
        MessageTrace trace;
        EXPECT_TRUE(SetWindowPos(child, nullptr, c.x, c.y, c.cx, c.cy, c.flags));
        EXPECT_EQ(trace.Of(child), c.expected) << "flags " << c.flags;
    }
    RECT r;
    GetClientRect(child, &r);
    EXPECT_EQ(r.right, 40);
    MessageTrace trace;
    MoveWindow(child, 1, 2, 3, 4, TRUE);
    auto size = trace.Find(child, WM_SIZE);
    ASSERT_EQ(size.size(), 1u);
    EXPECT_EQ(size[0].lParam, MAKELPARAM(3, 4));
    EXPECT_EQ(trace.Find(child, WM_MOVE)[0].lParam, MAKELPARAM(1, 2));
}

TEST_F(Geometry, WindowPosChangingMayAdjustThePosition)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE);
    HWND child = Child(top, 1, {0, 0, 100, 50});
    CurrentOverride() = [](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_WINDOWPOSCHANGING)
            reinterpret_cast<WINDOWPOS*>(l)->cx = 77;
        return std::nullopt;
    };
    SetWindowPos(child, nullptr, 0, 0, 200, 50, SWP_NOMOVE | SWP_NOZORDER);
    RECT r;
    GetWindowRect(child, &r);
    EXPECT_EQ(r.right - r.left, 77);
}

TEST_F(Geometry, HierarchyAndZOrder)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE);
    HWND a = Child(top, 10, {0, 0, 10, 10});
    HWND b = Child(top, 20, {0, 0, 10, 10});
    HWND c = Child(top, 30, {0, 0, 10, 10});
    HWND grandchild = Child(b, 40, {0, 0, 5, 5});
    // Children keep creation order from the top of the z-order down.
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), c);
    EXPECT_EQ(GetDlgItem(top, 20), b);
    EXPECT_EQ(GetDlgItem(top, 40), nullptr); // only direct children
    EXPECT_EQ(GetDlgCtrlID(grandchild), 40);
    EXPECT_EQ(GetParent(grandchild), b);
    EXPECT_EQ(GetParent(top), nullptr);
    EXPECT_TRUE(IsChild(top, grandchild));
    EXPECT_FALSE(IsChild(a, grandchild));

    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(top, GW_CHILD), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
    SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
    BringWindowToTop(c);
    EXPECT_EQ(GetWindow(top, GW_CHILD), c);

    // Reparenting moves the child and its subtree.
    EXPECT_EQ(SetParent(grandchild, c), b);
    EXPECT_EQ(GetParent(grandchild), c);
    EXPECT_EQ(GetWindow(b, GW_CHILD), nullptr);
    EXPECT_EQ(halmora::win::HostWidget(grandchild)->parentWidget(), halmora::win::HostWidget(c));
    EXPECT_EQ(SetParent(c, grandchild), nullptr); // no cycles
}

TEST_F(Geometry, ShowHideAndVisibilityOfAncestors)
{
    HWND top = TopLevel(WS_POPUP);
    HWND child = Child(top, 1, {0, 0, 10, 10});
    EXPECT_FALSE(IsWindowVisible(child)); // its parent is hidden
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE);
    EXPECT_FALSE(ShowWindow(top, SW_SHOWNOACTIVATE));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_EQ(GetActiveWindow(), nullptr);

    MessageTrace trace;
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_EQ(trace.Of(child), (Seq{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}));
    EXPECT_EQ(trace.Find(child, WM_SHOWWINDOW)[0].wParam, WPARAM{FALSE});
    EXPECT_FALSE(halmora::win::HostWidget(child)->isVisible());
    trace.Clear();
    EXPECT_FALSE(ShowWindow(child, SW_HIDE)); // already hidden: nothing happens
    EXPECT_TRUE(trace.All().empty());
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(Geometry, TextThroughMessages)
{
    HWND top = TopLevel();
    EXPECT_TRUE(SetWindowTextA(top, "Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(GetWindowTextLengthA(top), 7);
    char buffer[16];
    EXPECT_EQ(GetWindowTextA(top, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "Gr\xC3\xBC\xC3\x9F" "e");
    // A short buffer is cut on a character boundary and terminated.
    EXPECT_EQ(GetWindowTextA(top, buffer, 4), 2);
    EXPECT_STREQ(buffer, "Gr");
    EXPECT_EQ(halmora::win::HostWidget(top)->windowTitle(), QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e"));
    EXPECT_EQ(FindWindowA("WinTest", "Gr\xC3\xBC\xC3\x9F" "e"), top);
    EXPECT_EQ(FindWindowA("WinTest", "other"), nullptr);
}

TEST_F(Geometry, VisibleBitSetDirectlyReachesTheWidget)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE);
    HWND child = Child(top, 1, {0, 0, 10, 10}, WS_CHILD);
    EXPECT_FALSE(halmora::win::HostWidget(child)->isVisible());
    SetWindowLongA(child, GWL_STYLE, GetWindowLongA(child, GWL_STYLE) | static_cast<LONG>(WS_VISIBLE));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(halmora::win::HostWidget(child)->isVisible());
    RECT u;
    EXPECT_TRUE(GetUpdateRect(child, &u, FALSE)); // newly shown: to be painted
}

TEST_F(Geometry, PlacementAndAdjustedRectangles)
{
    HWND top = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {10, 20, 210, 120});
    HWND child = Child(top, 1, {5, 6, 25, 16}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    WINDOWPLACEMENT wp{};
    EXPECT_FALSE(GetWindowPlacement(child, &wp)); // length not set
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(child, &wp));
    EXPECT_TRUE(SameRect(wp.rcNormalPosition, {5, 6, 25, 16})); // parent client coordinates
    EXPECT_EQ(wp.showCmd, UINT(SW_SHOWNORMAL));

    // Maximised and back: the normal rectangle is kept and restored.
    ShowWindow(top, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(GetWindowPlacement(top, &wp));
    EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMAXIMIZED));
    EXPECT_TRUE(SameRect(wp.rcNormalPosition, {10, 20, 210, 120}));
    ShowWindow(top, SW_RESTORE);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_TRUE(SameRect(r, {10, 20, 210, 120}));
    EXPECT_FALSE(IsZoomed(top));

    wp.rcNormalPosition = RECT{30, 40, 130, 90};
    wp.showCmd = SW_SHOWNORMAL;
    ASSERT_TRUE(SetWindowPlacement(top, &wp));
    GetWindowRect(top, &r);
    EXPECT_TRUE(SameRect(r, {30, 40, 130, 90}));

    RECT adjusted{0, 0, 100, 50};
    AdjustWindowRectEx(&adjusted, WS_CHILD | WS_BORDER, FALSE, WS_EX_CLIENTEDGE);
    EXPECT_TRUE(SameRect(adjusted, {-3, -3, 103, 53}));
    // Creating a child of the adjusted size gives back the client size asked for.
    HWND sized = Child(top, 2, adjusted, WS_CHILD | WS_BORDER, WS_EX_CLIENTEDGE);
    GetClientRect(sized, &r);
    EXPECT_TRUE(SameRect(r, {0, 0, 100, 50}));
}
