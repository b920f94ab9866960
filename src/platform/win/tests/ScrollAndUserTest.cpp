// Standard scroll bars of windows, the display scale, and the small user calls.
#include "WinTestSupport.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/ScrollBarParts.h"
#include "platform/win/WinMetrics.h"
#include "platform/win/WinScroll.h"
#include "platform/win/WinUser.h"

using namespace halmora::testing;
using namespace halmora::win::test;

namespace
{
using Scroll = WinTest;

// A point of the given part of a window's vertical bar (window coordinates).
POINT PointOfPart(HWND hwnd, int bar, halmora::win::ScrollPart part)
{
    const QRect r = halmora::win::WindowScrollBarRect(hwnd, bar);
    const halmora::win::ScrollBarState* s = halmora::win::ScrollState(hwnd, bar);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (halmora::win::ScrollPartAt(r, bar == SB_VERT, *s, QPoint(x, y)) == part)
                return {x + 1, y + 1};
    ADD_FAILURE() << "no such part";
    return {0, 0};
}

// Sends the non-client press the window layer would send for a click at a window point.
void PressBar(HWND hwnd, int bar, POINT inWindow)
{
    RECT wr;
    GetWindowRect(hwnd, &wr);
    SendMessageA(hwnd, WM_NCLBUTTONDOWN, bar == SB_VERT ? HTVSCROLL : HTHSCROLL,
                 MAKELPARAM(static_cast<WORD>(wr.left + inWindow.x), static_cast<WORD>(wr.top + inWindow.y)));
}

std::vector<std::pair<WORD, WORD>> ScrollCodes(const MessageTrace& trace, HWND hwnd)
{
    std::vector<std::pair<WORD, WORD>> codes;
    for (const TracedMessage& m : trace.Find(hwnd, WM_VSCROLL))
        codes.emplace_back(LOWORD(m.wParam), HIWORD(m.wParam));
    return codes;
}
} // namespace

TEST_F(Scroll, TheRangeShowsAndHidesTheBarAndTheClientAreaFollows)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 200, 150});
    RECT rc;
    GetClientRect(top, &rc);
    EXPECT_EQ(rc.right, 200);
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 20, 95, 0};
    EXPECT_EQ(SetScrollInfo(top, SB_VERT, &si, TRUE), 80) << "the position stops a page before the end";
    EXPECT_TRUE(GetWindowLongA(top, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(top, &rc);
    EXPECT_EQ(rc.right, 200 - GetSystemMetrics(SM_CXVSCROLL));

    SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(top, SB_VERT, &out));
    EXPECT_EQ(out.nMin, 0);
    EXPECT_EQ(out.nMax, 99);
    EXPECT_EQ(out.nPage, 20u);
    EXPECT_EQ(out.nPos, 80);
    EXPECT_EQ(SetScrollPos(top, SB_VERT, -5, TRUE), 80);
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 0);

    // A page as large as the range: nothing scrolls, the bar goes...
    si = {sizeof si, SIF_PAGE, 0, 0, 100, 0, 0};
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLongA(top, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(top, &rc);
    EXPECT_EQ(rc.right, 200);
    // ...unless asked to stay, disabled.
    si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongA(top, GWL_STYLE) & WS_VSCROLL);

    ShowScrollBar(top, SB_BOTH, TRUE);
    GetClientRect(top, &rc);
    EXPECT_EQ(rc.bottom, 150 - GetSystemMetrics(SM_CYHSCROLL));
    POINT corner{199 - 2, 149 - 2};
    ClientToScreen(top, &corner);
    RECT wr;
    GetWindowRect(top, &wr);
    EXPECT_EQ(SendMessageA(top, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(wr.right - 3), static_cast<WORD>(wr.top + 40))),
              HTVSCROLL);
    EXPECT_EQ(SendMessageA(top, WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(wr.right - 3), static_cast<WORD>(wr.bottom - 3))),
              HTGROWBOX);
}

TEST_F(Scroll, APressRunsTheTrackingLoopWithTheOriginalCodes)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 200, 300});
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 999, 100, 0, 0};
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    PumpUntilIdle();
    const RECT inset{0, 0, 0, 0};
    (void)inset;

    MessageTrace trace;
    // The arrow: one line, then the end when the button comes up.
    PostMessageA(top, WM_LBUTTONUP, 0, 0);
    PressBar(top, SB_VERT, PointOfPart(top, SB_VERT, halmora::win::ScrollLineDown));
    EXPECT_EQ(ScrollCodes(trace, top), (std::vector<std::pair<WORD, WORD>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetCapture(), nullptr);

    // The track below the thumb: a page.
    trace.Clear();
    PostMessageA(top, WM_LBUTTONUP, 0, 0);
    PressBar(top, SB_VERT, PointOfPart(top, SB_VERT, halmora::win::ScrollPageDown));
    EXPECT_EQ(ScrollCodes(trace, top), (std::vector<std::pair<WORD, WORD>>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));

    // The thumb dragged to the bottom: track positions, then where it was let go.
    trace.Clear();
    const POINT thumb = PointOfPart(top, SB_VERT, halmora::win::ScrollThumb);
    PostMessageA(top, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(thumb.x), 2000));
    PostMessageA(top, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(thumb.x), 2000));
    PressBar(top, SB_VERT, thumb);
    EXPECT_EQ(ScrollCodes(trace, top),
              (std::vector<std::pair<WORD, WORD>>{{SB_THUMBTRACK, 900}, {SB_THUMBPOSITION, 900}, {SB_ENDSCROLL, 0}}));
    EXPECT_EQ(GetScrollPos(top, SB_VERT), 0) << "the window moves its own position";
}

TEST_F(Scroll, BarsArePaintedInTheNonClientArea)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE | WS_VSCROLL, {0, 0, 120, 100});
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 9, 2, 0, 0};
    SetScrollInfo(top, SB_VERT, &si, TRUE);
    const QImage shot = GrabWindow(top);
    const QRect bar = halmora::win::WindowScrollBarRect(top, SB_VERT);
    ASSERT_FALSE(bar.isEmpty());
    int nonWhite = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y)
        nonWhite += PixelOf(shot, bar.center().x(), y) != RGB(255, 255, 255);
    EXPECT_GT(nonWhite, bar.height() / 2);
}

TEST_F(Scroll, TheDisplayScaleGrowsMetricsAndLogicalResolution)
{
    halmora::gdi::SetScreenDpiForTesting(192);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 34);
    EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
    HDC dc = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 192);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    const LONG big = tm.tmHeight;
    halmora::gdi::SetScreenDpiForTesting(0);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    GetTextMetricsA(dc, &tm);
    EXPECT_NEAR(big, 2 * tm.tmHeight, 2);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
}

TEST_F(Scroll, KeyScanLayeredWindowsAndWorkArea)
{
    struct Key
    {
        char ch;
        SHORT expected;
    } keys[] = {{'a', 'A'}, {'A', 0x100 | 'A'}, {'7', '7'}, {'&', 0x100 | '7'}, {'-', VK_OEM_MINUS},
                {'_', 0x100 | VK_OEM_MINUS}, {' ', VK_SPACE}, {'\x01', 0x200 | 'A'}, {'\x7F', -1}};
    for (const Key& k : keys)
        EXPECT_EQ(VkKeyScanA(k.ch), k.expected) << static_cast<int>(k.ch);

    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    EXPECT_EQ(work.right, mi.rcWork.right);
    EXPECT_FALSE(SystemParametersInfoA(0x1234, 0, &work, 0));

    // A layered child keyed on magenta lets the parent's green show through those pixels.
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 100, 100});
    HWND plain = Child(top, 1, {0, 0, 10, 10});
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA)) << "not a layered window";
    HWND layered = Child(top, 2, {20, 20, 60, 60}, WS_CHILD | WS_VISIBLE, WS_EX_LAYERED);
    auto fill = [](HWND h, COLORREF c) {
        HDC dc = GetDC(h);
        RECT r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(h, dc);
    };
    PumpUntilIdle();
    fill(top, RGB(0, 255, 0));
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, RGB(255, 0, 255), 255, LWA_COLORKEY));
    fill(layered, RGB(255, 0, 255));
    HDC dc = GetDC(layered);
    RECT blue{0, 0, 10, 10};
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    FillRect(dc, &blue, b);
    DeleteObject(b);
    ReleaseDC(layered, dc);
    const QImage shot = GrabWindow(top);
    EXPECT_EQ(PixelOf(shot, 25, 25), RGB(0, 0, 255)) << "drawn pixels stay";
    EXPECT_EQ(PixelOf(shot, 50, 50), RGB(0, 255, 0)) << "key pixels show the parent";
    COLORREF key = 0;
    DWORD flags = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(layered, &key, nullptr, &flags));
    EXPECT_EQ(flags, LWA_COLORKEY);
}

#include "platform/win/QtWinMigrate.h"
#include "platform/win/WindowSurface.h"

#include <QPushButton>

TEST_F(Scroll, QtWidgetsLiveInsideWindows)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
    auto* hosted = new QWinWidget(top);
    EXPECT_EQ(hosted->parentWindow(), top);
    EXPECT_EQ(hosted->parentWidget(), halmora::win::HostWidget(top));
    hosted->resize(100, 50);
    auto* button = new QPushButton(QStringLiteral("Qt"), hosted);
    button->resize(100, 50);
    hosted->showCentered();
    PumpUntilIdle();
    EXPECT_EQ(hosted->geometry(), QRect(100, 75, 100, 50)) << "centred over the window";
    EXPECT_TRUE(button->isVisible());
    DestroyWindow(top); // the window's widget takes the hosted widget with it
    PumpUntilIdle();
}
