#include "WinTestSupport.h"

#include "platform/msg/WindowTable.h"
#include "platform/testing/TestButton.h"

using namespace halmora::testing;
using namespace halmora::win::test;

namespace
{
using Input = WinTest;
using P = std::pair<HWND, UINT>;
constexpr int kButtonId = 1001;

// Every queued message a window gets is dispatched through the queue, so the trace sees it.
std::vector<TracedMessage> Only(const MessageTrace& t, HWND h, UINT msg) { return t.Find(h, msg); }
} // namespace

TEST_F(Input, ClickOnAButtonNotifiesTheParent)
{
    RegisterTestButtonClass();
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
    HWND button = CreateWindowExA(0, "TestButton", "OK", WS_CHILD | WS_VISIBLE, 20, 30, 80, 24, top,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kButtonId)), nullptr, nullptr);
    ASSERT_TRUE(PumpUntilIdle());
    DWORD downPos = 0;
    CurrentOverride() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PARENTNOTIFY)
            downPos = 1; // before the button message is taken off the queue
        if (m == WM_COMMAND)
            downPos = GetMessagePos(); // the position of the button-up message
        return std::nullopt;
    };
    MessageTrace trace;
    Click(button, POINT{10, 5});
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(trace.Sequence({WM_PARENTNOTIFY, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_COMMAND, WM_CAPTURECHANGED}),
              (std::vector<P>{{top, WM_PARENTNOTIFY},
                              {button, WM_LBUTTONDOWN},
                              {button, WM_LBUTTONUP},
                              {button, WM_CAPTURECHANGED},
                              {top, WM_COMMAND}}));
    auto note = Only(trace, top, WM_PARENTNOTIFY);
    EXPECT_EQ(note[0].wParam, WPARAM{WM_LBUTTONDOWN});
    EXPECT_EQ(note[0].lParam, MAKELPARAM(30, 35)); // the point in the parent's client coordinates
    EXPECT_EQ(downPos, static_cast<DWORD>(MAKELONG(100 + 20 + 10, 100 + 30 + 5))); // screen point
    auto down = Only(trace, button, WM_LBUTTONDOWN);
    EXPECT_EQ(down[0].wParam, MK_LBUTTON);
    EXPECT_EQ(down[0].lParam, MAKELPARAM(10, 5));
    auto up = Only(trace, button, WM_LBUTTONUP);
    EXPECT_EQ(up[0].wParam, WPARAM{0});
    auto command = Only(trace, top, WM_COMMAND);
    ASSERT_EQ(command.size(), 1u);
    EXPECT_EQ(command[0].wParam, MAKEWPARAM(kButtonId, BN_CLICKED));
    EXPECT_EQ(command[0].lParam, reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(GetCapture(), nullptr);
    // The hit test and cursor query come before the button message, on the button itself.
    auto seq = trace.Of(button, {WM_NCHITTEST, WM_SETCURSOR, WM_LBUTTONDOWN});
    ASSERT_GE(seq.size(), 3u);
    EXPECT_EQ(seq[0], WM_NCHITTEST);
    EXPECT_EQ(seq[1], WM_SETCURSOR);
    EXPECT_NE(std::find(seq.begin() + 2, seq.end(), WM_LBUTTONDOWN), seq.end());
}

TEST_F(Input, ReleaseOutsideTheButtonIsNoClickAndCaptureFollowsTheMouse)
{
    RegisterTestButtonClass();
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {100, 100, 400, 300});
    HWND button = CreateWindowExA(0, "TestButton", "OK", WS_CHILD | WS_VISIBLE, 20, 30, 80, 24, top,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kButtonId)), nullptr, nullptr);
    PumpUntilIdle();
    MessageTrace trace;
    MouseDown(button, POINT{10, 5});
    PumpUntilIdle();
    EXPECT_EQ(GetCapture(), button);
    // Over the parent, but captured: the button gets it, in its own coordinates.
    MouseMove(top, POINT{200, 150});
    MouseUp(top, POINT{200, 150});
    PumpUntilIdle();
    auto move = Only(trace, button, WM_MOUSEMOVE);
    ASSERT_FALSE(move.empty());
    EXPECT_EQ(move.back().lParam, MAKELPARAM(180, 120));
    EXPECT_EQ(Only(trace, button, WM_LBUTTONUP).size(), 1u);
    EXPECT_TRUE(Only(trace, top, WM_COMMAND).empty());
    EXPECT_TRUE(Only(trace, top, WM_MOUSEMOVE).empty());
}

TEST_F(Input, MouseFlagsDoubleClicksAndDisabledWindows)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    HWND dbl = Child(top, 1, {0, 0, 100, 100});
    HWND plain = Child(top, 2, {100, 0, 200, 100}, WS_CHILD | WS_VISIBLE, 0, "WinTestPlain");
    PumpUntilIdle();
    MessageTrace trace;
    Click(dbl, POINT{5, 6}, Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier);
    PumpUntilIdle();
    auto rdown = Only(trace, dbl, WM_RBUTTONDOWN);
    ASSERT_EQ(rdown.size(), 1u);
    EXPECT_EQ(rdown[0].wParam, MK_RBUTTON | MK_SHIFT | MK_CONTROL);

    // Unhandled, the right button's release asks for a context menu at the screen point.
    auto menu = Only(trace, dbl, WM_CONTEXTMENU);
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].wParam, reinterpret_cast<WPARAM>(dbl));
    EXPECT_EQ(menu[0].lParam, MAKELPARAM(5, 6)); // the window sits at the screen's origin

    trace.Clear();
    DoubleClick(dbl, POINT{5, 6});
    DoubleClick(plain, POINT{5, 6});
    PumpUntilIdle();
    EXPECT_EQ(trace.Of(dbl, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    EXPECT_EQ(trace.Of(plain, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));

    // Two separate clicks are not a double click.
    trace.Clear();
    Click(dbl, POINT{5, 6});
    Click(dbl, POINT{5, 6});
    PumpUntilIdle();
    EXPECT_TRUE(Only(trace, dbl, WM_LBUTTONDBLCLK).empty());

    trace.Clear();
    EXPECT_FALSE(EnableWindow(plain, FALSE));
    Click(plain, POINT{5, 6});
    PumpUntilIdle();
    EXPECT_TRUE(trace.Of(plain, {WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
    EXPECT_TRUE(EnableWindow(plain, TRUE));
}

TEST_F(Input, WheelGoesToTheFocusWindowWithScreenCoordinates)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {50, 60, 350, 260});
    HWND a = Child(top, 1, {0, 0, 100, 100});
    HWND b = Child(top, 2, {100, 0, 200, 100});
    SetFocus(b);
    PumpUntilIdle();
    MessageTrace trace;
    Wheel(a, POINT{10, 20}, -WHEEL_DELTA, 0, Qt::ShiftModifier);
    Wheel(a, POINT{10, 20}, 0, WHEEL_DELTA);
    PumpUntilIdle();
    auto wheel = Only(trace, b, WM_MOUSEWHEEL);
    ASSERT_EQ(wheel.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel[0].wParam), -WHEEL_DELTA);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(wheel[0].wParam), MK_SHIFT);
    EXPECT_EQ(wheel[0].lParam, MAKELPARAM(60, 80));
    auto hwheel = Only(trace, b, WM_MOUSEHWHEEL);
    ASSERT_EQ(hwheel.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(hwheel[0].wParam), WHEEL_DELTA);
    // Unhandled, the wheel goes up to the parent.
    EXPECT_EQ(Only(trace, top, WM_MOUSEWHEEL).size(), 1u);
    EXPECT_TRUE(Only(trace, a, WM_MOUSEWHEEL).empty());
}

TEST_F(Input, KeysBecomeKeyAndCharMessages)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE);
    HWND edit = Child(top, 1, {0, 0, 100, 20});
    SetFocus(edit);
    PumpUntilIdle();
    MessageTrace trace;
    SHORT stateWhileDown = 0;
    CurrentOverride() = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN && w == 'A')
            stateWhileDown = GetKeyState('A'); // Qt has long seen the release: the queue's state counts
        return std::nullopt;
    };
    KeyPress(edit, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    KeyPress(edit, Qt::Key_E, Qt::NoModifier, QString::fromUtf8("\xC3\xA9"));
    KeyPress(edit, Qt::Key_Left);
    KeyPress(edit, Qt::Key_F, Qt::AltModifier, QStringLiteral("f"));
    PumpUntilIdle();
    EXPECT_LT(stateWhileDown, 0); // the high bit: down
    EXPECT_GE(GetKeyState('A'), 0);
    auto keys = trace.All();
    std::vector<std::tuple<UINT, WPARAM>> got;
    for (const auto& e : keys)
        if (e.hwnd == edit && e.msg >= WM_KEYFIRST && e.msg <= WM_KEYLAST)
            got.emplace_back(e.msg, e.wParam);
    using K = std::tuple<UINT, WPARAM>;
    EXPECT_EQ(got, (std::vector<K>{{WM_KEYDOWN, 'A'},        {WM_CHAR, 'a'},          {WM_KEYUP, 'A'},
                                  {WM_KEYDOWN, 'E'},        {WM_CHAR, 0xC3},         {WM_CHAR, 0xA9},
                                  {WM_KEYUP, 'E'},          {WM_KEYDOWN, VK_LEFT},   {WM_KEYUP, VK_LEFT},
                                  {WM_SYSKEYDOWN, 'F'},     {WM_SYSCHAR, 'f'},       {WM_SYSKEYUP, 'F'}}));
    auto downs = trace.Find(edit, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[2].lParam & 0xFFFF, 1);             // repeat count
    EXPECT_TRUE(downs[2].lParam & (LPARAM{1} << 24));   // the arrow is an extended key
    EXPECT_FALSE(downs[0].lParam & (LPARAM{1} << 24));
    auto up = trace.Find(edit, WM_KEYUP);
    EXPECT_TRUE(up[0].lParam & (LPARAM{1} << 31));      // released
    EXPECT_TRUE(up[0].lParam & (LPARAM{1} << 30));      // was down
    auto sys = trace.Find(edit, WM_SYSKEYDOWN);
    ASSERT_EQ(sys.size(), 1u);
    EXPECT_TRUE(sys[0].lParam & (LPARAM{1} << 29));     // Alt held
}

TEST_F(Input, CursorFromTheClassAndMouseLeave)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    HWND a = Child(top, 1, {0, 0, 100, 100});
    PumpUntilIdle();
    MouseMove(a, POINT{10, 10});
    PumpUntilIdle();
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_CROSS)); // DefWindowProc set the class cursor
    POINT pt;
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 10);
    EXPECT_EQ(pt.y, 10);
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, a, HOVER_DEFAULT};
    EXPECT_TRUE(TrackMouseEvent(&tme));
    MessageTrace trace;
    MouseMove(top, POINT{200, 150});
    PumpUntilIdle();
    EXPECT_EQ(trace.Of(a, {WM_MOUSELEAVE}).size(), 1u);
    MouseMove(top, POINT{210, 150});
    PumpUntilIdle();
    EXPECT_EQ(trace.Of(a, {WM_MOUSELEAVE}).size(), 1u); // once per request
}

TEST_F(Input, BorderClicksAreNonClientAndExtraButtonsCarryTheirNumber)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE, {0, 0, 300, 200});
    HWND framed = Child(top, 1, {10, 10, 110, 60}, WS_CHILD | WS_VISIBLE | WS_BORDER);
    PumpUntilIdle();
    MessageTrace trace;
    MouseDown(framed, POINT{-1, -1}); // on the one-pixel border
    MouseUp(framed, POINT{-1, -1});
    Click(framed, POINT{4, 4}, Qt::XButton2);
    PumpUntilIdle();
    auto nc = Only(trace, framed, WM_NCLBUTTONDOWN);
    ASSERT_EQ(nc.size(), 1u);
    EXPECT_EQ(nc[0].wParam, static_cast<WPARAM>(HTBORDER));
    EXPECT_EQ(nc[0].lParam, MAKELPARAM(10, 10)); // screen coordinates
    EXPECT_TRUE(Only(trace, framed, WM_LBUTTONDOWN).empty());
    auto x = Only(trace, framed, WM_XBUTTONDOWN);
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(HIWORD(x[0].wParam), XBUTTON2);
    EXPECT_EQ(LOWORD(x[0].wParam), MK_XBUTTON2);
    EXPECT_EQ(Only(trace, framed, WM_XBUTTONUP).size(), 1u);
}

TEST_F(Input, PhysicalKeyStateReachesCodeBelowTheWindowLayer)
{
    HWND top = TopLevel(WS_POPUP | WS_VISIBLE);
    HWND edit = Child(top, 1, {0, 0, 100, 20});
    SetFocus(edit);
    PumpUntilIdle();
    KeyDown(edit, Qt::Key_Escape);
    PumpUntilIdle();
    EXPECT_LT(halmora::msg::AsyncKeyState(VK_ESCAPE), 0);
    EXPECT_EQ(halmora::msg::AsyncKeyState(VK_ESCAPE), GetAsyncKeyState(VK_ESCAPE));
    KeyUp(edit, Qt::Key_Escape);
    PumpUntilIdle();
    EXPECT_EQ(halmora::msg::AsyncKeyState(VK_ESCAPE), 0);
}
