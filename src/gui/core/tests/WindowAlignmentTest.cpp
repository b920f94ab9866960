#include "gui/core/WindowAlignment.h"

#include "platform/msg/MessageQueue.h"
#include "platform/testing/GuiHarness.h"
#include "platform/win/WinWindows.h"

#include <gtest/gtest.h>

namespace
{
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Show(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

HWND AlignTestWindow(HWND parent, int x, int y, int w, int h)
{
    halmora::testing::EnsureApplication();
    static bool registered = false;
    if (!registered)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "AlignTestWindow";
        RegisterClassA(&wc);
        registered = true;
    }
    return CreateWindowExA(0, "AlignTestWindow", "", (parent ? WS_CHILD : WS_POPUP) | WS_VISIBLE, x, y, w, h, parent,
                           nullptr, nullptr, nullptr);
}
} // namespace

TEST(WindowAlignment, PlacementTable)
{
    struct Case
    {
        const char* what;
        RECT window;
        RECT reference;
        DWORD anchors;
        DWORD flags;
        AlignValues values;
        POINT offset;
        RECT want;
        bool wantSized;
    };
    const Case cases[] = {
        {"left edge, width kept", {50, 10, 80, 20}, {5, 0, 200, 100}, PackAnchors(YQGUI_LEFT, 0, 0, 0), 0, {}, {},
         {5, 10, 35, 20}, false},
        {"left edge with offset", {50, 10, 80, 20}, {5, 0, 200, 100}, PackAnchors(YQGUI_LEFT, 0, 0, 0), 0,
         {{-4, 0, 0, 0}}, {}, {9, 10, 39, 20}, false},
        {"right to right, stretched", {50, 10, 80, 20}, {5, 0, 200, 100}, PackAnchors(YQGUI_LEFT, 0, YQGUI_RIGHT, 0),
         YQGUI_SIZEX, {{0, 0, 10, 0}}, {}, {5, 10, 190, 20}, true},
        {"bottom edge, height kept", {0, 10, 10, 30}, {0, 0, 50, 100}, PackAnchors(0, 0, 0, YQGUI_BOTTOM), 0,
         {{0, 0, 0, 5}}, {}, {0, 75, 10, 95}, false},
        {"both percentages, sized", {0, 0, 10, 10}, {100, 0, 300, 50},
         PackAnchors(YQGUI_PERCENT_WIDTH, 0, YQGUI_PERCENT_WIDTH, 0), YQGUI_SIZEX, {{25, 0, 75, 0}}, {},
         {150, 0, 250, 10}, true},
        {"exactly SIZEX, left percentage: right stays", {0, 0, 400, 10}, {0, 0, 301, 50},
         PackAnchors(YQGUI_PERCENT_WIDTH, 0, 0, 0), YQGUI_SIZEX, {{50, 0, 0, 0}}, {}, {249, 0, 400, 10}, true},
        {"percentage across, edge down: only across", {0, 0, 10, 10}, {0, 0, 200, 200},
         PackAnchors(YQGUI_PERCENT_WIDTH, YQGUI_TOP, 0, 0), 0, {{50, 7, 0, 0}}, {}, {100, 0, 110, 10}, true},
        {"centred across", {0, 0, 50, 10}, {0, 0, 101, 10}, 0, YQGUI_CENTERX, {}, {}, {25, 0, 75, 10}, false},
        {"centred with the offset point", {0, 0, 50, 10}, {0, 0, 100, 40}, 0, YQGUI_CENTERX | YQGUI_CENTERY, {},
         {3, 4}, {28, 19, 78, 29}, false},
        {"exactly SIZEX between edges", {20, 0, 30, 10}, {0, 0, 100, 10}, PackAnchors(YQGUI_LEFT, 0, YQGUI_RIGHT, 0),
         YQGUI_SIZEX, {{-5, 0, 5, 0}}, {}, {5, 0, 95, 10}, true},
    };
    for (const Case& k : cases)
    {
        bool sized = false;
        const RECT got = ComputeAlignedRect(k.window, k.reference, k.anchors, k.flags, k.values, k.offset, &sized);
        EXPECT_TRUE(SameRect(got, k.want)) << k.what << ": " << Show(got);
        EXPECT_EQ(sized, k.wantSized) << k.what;
    }
}

TEST(WindowAlignment, WindowsFollowTheirReferences)
{
    HWND top = AlignTestWindow(nullptr, 100, 100, 300, 200);
    ASSERT_NE(top, nullptr);
    HWND a = AlignTestWindow(top, 10, 10, 40, 20);
    HWND b = AlignTestWindow(top, 100, 50, 30, 30);

    // A child placed against the parent's client area lands in client coordinates.
    AlignToClientArea(a, top, PackAnchors(0, 0, YQGUI_RIGHT, YQGUI_BOTTOM), 0, AlignValues{{0, 0, 5, 5}},
                      0, POINT{});
    RECT r{};
    GetWindowRect(a, &r);
    RECT client{};
    GetClientRect(top, &client);
    POINT origin{0, 0};
    ClientToScreen(top, &origin);
    EXPECT_EQ(r.right - origin.x, client.right - 5);
    EXPECT_EQ(r.bottom - origin.y, client.bottom - 5);
    EXPECT_EQ(r.right - r.left, 40);

    // b docks its left edge to a's right edge, keeping its size.
    const POINT gap{2, 0};
    DockToWindow(b, a, YQGUI_RIGHT, YQGUI_LEFT, false, &gap, 0);
    RECT ra{};
    RECT rb{};
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_EQ(rb.left, ra.right + 2);
    EXPECT_EQ(rb.right - rb.left, 30);

    RECT screen = rb;
    EXPECT_TRUE(ScreenToParentClient(b, &screen));
    EXPECT_EQ(screen.left, rb.left - origin.x);
    RECT untouched{1, 2, 3, 4};
    EXPECT_FALSE(ScreenToParentClient(top, &untouched));
    EXPECT_EQ(untouched.left, 1);

    // Invalid windows change nothing.
    AlignToWindow(nullptr, top, 0, 0, {}, 0, {});
    EXPECT_FALSE(RescaleDialogUnits(nullptr));
    EXPECT_FALSE(ExcludeSiblingsFromClip(nullptr, a));
    halmora::testing::DestroyAllWindows();
}

TEST(WindowAlignment, SiblingsLyingOnAWindowAreClippedOut)
{
    HWND top = AlignTestWindow(nullptr, 0, 0, 200, 200);
    HWND frame = AlignTestWindow(top, 10, 10, 100, 100);
    AlignTestWindow(top, 20, 20, 10, 10);  // lies on the frame
    AlignTestWindow(top, 105, 20, 10, 10); // sticks out: stays in the clip
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(100, 100, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_TRUE(ExcludeSiblingsFromClip(dc, frame));
    EXPECT_FALSE(PtVisible(dc, 15, 15)); // the sibling at (20, 20) in the frame's coordinates (10, 10)
    EXPECT_TRUE(PtVisible(dc, 5, 5));
    EXPECT_TRUE(PtVisible(dc, 97, 12)); // under the sibling that sticks out
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    halmora::testing::DestroyAllWindows();
}
