#include "WinTestSupport.h"

using namespace halmora::testing;
using namespace halmora::win::test;

namespace
{
using Focus = WinTest;
using P = std::pair<HWND, UINT>;
} // namespace

TEST_F(Focus, FocusMovesWithKillThenSet)
{
    HWND top = TopLevel();
    HWND a = Child(top, 1, {0, 0, 10, 10});
    HWND b = Child(top, 2, {0, 0, 10, 10});
    SetFocus(a);
    MessageTrace trace;
    EXPECT_EQ(SetFocus(b), a);
    EXPECT_EQ(trace.Sequence({WM_KILLFOCUS, WM_SETFOCUS}), (std::vector<P>{{a, WM_KILLFOCUS}, {b, WM_SETFOCUS}}));
    EXPECT_EQ(trace.Find(a, WM_KILLFOCUS)[0].wParam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(trace.Find(b, WM_SETFOCUS)[0].wParam, reinterpret_cast<WPARAM>(a));
    EXPECT_EQ(GetFocus(), b);
    trace.Clear();
    EXPECT_EQ(SetFocus(b), b); // no change, no messages
    EXPECT_TRUE(trace.All().empty());

    // Hiding the focus window's parent hands the focus up; disabling drops it.
    HWND panel = Child(top, 3, {0, 0, 50, 50});
    HWND inner = Child(panel, 4, {0, 0, 10, 10});
    SetFocus(inner);
    ShowWindow(panel, SW_HIDE);
    EXPECT_EQ(GetFocus(), top);
    SetFocus(a);
    trace.Clear();
    EXPECT_FALSE(EnableWindow(a, FALSE));
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(trace.Of(a, {WM_KILLFOCUS, WM_ENABLE}), (std::vector<UINT>{WM_KILLFOCUS, WM_ENABLE}));
    EXPECT_FALSE(IsWindowEnabled(a));
    trace.Clear();
    EXPECT_TRUE(EnableWindow(a, FALSE)); // was disabled already: no WM_ENABLE
    EXPECT_TRUE(trace.Of(a, {WM_ENABLE}).empty());
}

TEST_F(Focus, ActivationSwitchesBetweenTopLevelWindows)
{
    HWND first = TopLevel();
    HWND second = TopLevel(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {150, 150, 400, 400});
    EXPECT_EQ(GetActiveWindow(), second);
    HWND child = Child(first, 1, {0, 0, 10, 10});
    MessageTrace trace;
    SetFocus(child); // focusing into an inactive window activates it first
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(trace.Sequence({WM_NCACTIVATE, WM_ACTIVATE, WM_KILLFOCUS, WM_SETFOCUS}),
              (std::vector<P>{{second, WM_NCACTIVATE},
                              {second, WM_ACTIVATE},
                              {first, WM_NCACTIVATE},
                              {first, WM_ACTIVATE},
                              {second, WM_KILLFOCUS},
                              {first, WM_SETFOCUS},
                              {first, WM_KILLFOCUS},
                              {child, WM_SETFOCUS}}));
    EXPECT_EQ(trace.Find(second, WM_ACTIVATE)[0].wParam, WPARAM{WA_INACTIVE});
    EXPECT_EQ(trace.Find(first, WM_ACTIVATE)[0].lParam, reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(GetTopWindow(nullptr), first);

    // Destroying the active window activates the next one.
    DestroyWindow(first);
    EXPECT_EQ(GetActiveWindow(), second);
}

TEST_F(Focus, CaptureChangesAreAnnounced)
{
    HWND top = TopLevel();
    HWND a = Child(top, 1, {0, 0, 10, 10});
    HWND b = Child(top, 2, {0, 0, 10, 10});
    MessageTrace trace;
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    EXPECT_EQ(GetCapture(), b);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
    auto changed = trace.Sequence({WM_CAPTURECHANGED});
    EXPECT_EQ(changed, (std::vector<P>{{a, WM_CAPTURECHANGED}, {b, WM_CAPTURECHANGED}}));
    EXPECT_EQ(trace.Find(a, WM_CAPTURECHANGED)[0].lParam, reinterpret_cast<LPARAM>(b));
    EXPECT_EQ(trace.Find(b, WM_CAPTURECHANGED)[0].lParam, 0);
    SetCapture(a);
    DestroyWindow(a); // a destroyed capture window lets go
    EXPECT_EQ(GetCapture(), nullptr);
}
