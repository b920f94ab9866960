// The smaller common controls: tooltips, tabs, trackbars, up-down and progress controls,
// status bars and toolbars, date-time pickers, hot-key fields and the rich edit.
#include "ControlTestSupport.h"

#include "platform/controls/ControlBars.h"
#include "platform/controls/DateTime.h"
#include "platform/controls/Edit.h"
#include "platform/controls/RangeControls.h"
#include "platform/controls/Tab.h"
#include "platform/controls/Tooltip.h"
#include "platform/win/WinInput.h"

#include <cstring>

using namespace controls_test;
using namespace halmora::testing;

namespace
{
using CommonControls = ControlTest;

// The WM_NOTIFY codes a window heard, with the id they came from.
struct CodeLog
{
    std::vector<std::pair<UINT, UINT_PTR>> heard;
    std::function<std::optional<LRESULT>(NMHDR*)> answer;
    ParentAnswer Answer()
    {
        return [this](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
            if (msg != WM_NOTIFY)
                return std::nullopt;
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            if (nm->code == NM_CUSTOMDRAW)
                return std::nullopt;
            heard.emplace_back(nm->code, nm->idFrom);
            return answer ? answer(nm) : std::nullopt;
        };
    }
};

std::string WindowText(HWND hwnd)
{
    char buffer[64] = {};
    GetWindowTextA(hwnd, buffer, sizeof buffer);
    return buffer;
}

// The scroll requests a parent heard: message, code and position.
struct ScrollLog
{
    struct Request
    {
        UINT msg;
        WORD code;
        WORD pos;
        bool operator==(const Request&) const = default;
    };
    std::vector<Request> heard;
    std::vector<NMUPDOWN> deltas;
    bool refuseDelta = false;
    ParentAnswer Answer()
    {
        return [this](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
            if (msg == WM_HSCROLL || msg == WM_VSCROLL)
            {
                heard.push_back({msg, LOWORD(static_cast<DWORD>(wParam)), HIWORD(static_cast<DWORD>(wParam))});
                return 0;
            }
            if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == UDN_DELTAPOS)
            {
                deltas.push_back(*reinterpret_cast<NMUPDOWN*>(lParam));
                return refuseDelta ? TRUE : FALSE;
            }
            return std::nullopt;
        };
    }
};
} // namespace

TEST_F(CommonControls, TooltipAsksTheToolWindowForItsTextAndPopsOnAClick)
{
    CodeLog log;
    CurrentParentAnswer() = log.Answer();
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        if (nm->code == TTN_NEEDTEXTA)
            std::strcpy(reinterpret_cast<NMTTDISPINFOA*>(nm)->szText, "Play from the cursor");
        return std::nullopt;
    };
    HWND top = Parent();
    HWND button = Child(top, "Button", "Play", BS_PUSHBUTTON, {20, 20, 120, 50}, 11);
    HWND tip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, top, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_RESHOW, 0);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = top;
    ti.uId = reinterpret_cast<UINT_PTR>(button);
    ti.lpszText = LPSTR_TEXTCALLBACKA;
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    PumpUntilIdle();

    MouseMove(button, POINT{30, 10});
    PumpUntilIdle();
    EXPECT_TRUE(IsWindowVisible(tip));
    const auto id = reinterpret_cast<UINT_PTR>(button);
    EXPECT_EQ(log.heard, (std::vector<std::pair<UINT, UINT_PTR>>{{TTN_NEEDTEXTA, id}, {TTN_SHOW, id}}));
    RECT r{};
    GetWindowRect(tip, &r);
    EXPECT_GT(r.right - r.left, 40);

    log.heard.clear();
    Click(button, POINT{30, 10});
    PumpUntilIdle();
    EXPECT_FALSE(IsWindowVisible(tip));
    ASSERT_FALSE(log.heard.empty());
    EXPECT_EQ(log.heard.front(), (std::pair<UINT, UINT_PTR>{TTN_POP, id}));

    // A rectangle of the parent as a tool, its text kept by the tooltip, reached by relaying.
    TOOLINFOA area{};
    area.cbSize = sizeof area;
    area.hwnd = top;
    area.uId = 5;
    area.rect = RECT{200, 200, 260, 240};
    area.lpszText = const_cast<LPSTR>("Area");
    SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&area));
    MSG m{};
    m.hwnd = top;
    m.message = WM_MOUSEMOVE;
    m.lParam = MAKELPARAM(210, 210);
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    PumpUntilIdle();
    EXPECT_TRUE(IsWindowVisible(tip));
    TOOLINFOA current{};
    current.cbSize = sizeof current;
    EXPECT_TRUE(SendMessageA(tip, TTM_GETCURRENTTOOLA, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, 5u);
    SendMessageA(tip, TTM_POP, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip));
    // Outside every tool nothing shows.
    m.lParam = MAKELPARAM(300, 10);
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    PumpUntilIdle();
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
    // The button works on without the tooltip's subclass.
    Click(button, POINT{30, 10});
    PumpUntilIdle();
}

TEST_F(CommonControls, TabsChangeByClickAndKeyUnlessRefused)
{
    CodeLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND tabs = Child(top, WC_TABCONTROLA, "", 0, {10, 10, 380, 200}, 21);
    for (const char* name : {"General", "Meters", "Colours"})
    {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<LPSTR>(name);
        SendMessageA(tabs, TCM_INSERTITEMA, static_cast<WPARAM>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0)),
                     reinterpret_cast<LPARAM>(&item));
    }
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
    PumpUntilIdle();
    RECT second{};
    SendMessageA(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    Click(tabs, POINT{(second.left + second.right) / 2, (second.top + second.bottom) / 2});
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
    using Heard = std::vector<std::pair<UINT, UINT_PTR>>;
    EXPECT_EQ(log.heard, (Heard{{TCN_SELCHANGING, 21}, {TCN_SELCHANGE, 21}, {NM_CLICK, 21}}));

    log.heard.clear();
    KeyPress(tabs, Qt::Key_Right);
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(log.heard, (Heard{{TCN_KEYDOWN, 21}, {TCN_SELCHANGING, 21}, {TCN_SELCHANGE, 21}}));

    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        return nm->code == TCN_SELCHANGING ? std::optional<LRESULT>(TRUE) : std::nullopt;
    };
    KeyPress(tabs, Qt::Key_Left);
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 2);
    // By message: no notification, the previous tab answered.
    log.heard.clear();
    EXPECT_EQ(SendMessageA(tabs, TCM_SETCURSEL, 0, 0), 2);
    EXPECT_TRUE(log.heard.empty());

    // The page area lies inside the window below the tabs, and converts back.
    RECT page{0, 0, 370, 190};
    SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    EXPECT_GE(page.top, second.bottom);
    SendMessageA(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&page));
    EXPECT_EQ(page.top, 0);
    EXPECT_EQ(page.right, 370);
}

TEST_F(CommonControls, TrackbarTellsKeysDragsAndPagesAsScrollRequests)
{
    ScrollLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND bar = Child(top, TRACKBAR_CLASSA, "", TBS_AUTOTICKS | TBS_BOTH, {10, 10, 310, 50}, 31);
    SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    EXPECT_EQ(SendMessageA(bar, TBM_SETPAGESIZE, 0, 25), 20);
    EXPECT_EQ(SendMessageA(bar, TBM_GETPAGESIZE, 0, 0), 25);
    SendMessageA(bar, TBM_SETPOS, TRUE, 150); // clipped to the range
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100);
    SendMessageA(bar, TBM_SETPOS, TRUE, 10);
    EXPECT_EQ(SendMessageA(bar, TBM_GETRANGEMAX, 0, 0), 100);
    PumpUntilIdle();

    SetFocus(bar);
    KeyPress(bar, Qt::Key_Right);
    PumpUntilIdle();
    using R = ScrollLog::Request;
    EXPECT_EQ(log.heard, (std::vector<R>{{WM_HSCROLL, TB_LINEDOWN, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}}));
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 11);

    // A press on the channel right of the thumb pages towards it.
    log.heard.clear();
    MouseDown(bar, POINT{290, 20});
    MouseUp(bar, POINT{290, 20});
    PumpUntilIdle();
    EXPECT_EQ(log.heard, (std::vector<R>{{WM_HSCROLL, TB_PAGEDOWN, 0}, {WM_HSCROLL, TB_ENDTRACK, 0}}));
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 36);

    // The thumb dragged to the far end.
    log.heard.clear();
    RECT thumb{};
    SendMessageA(bar, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const POINT grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    MouseDown(bar, grip);
    MouseMove(bar, POINT{grip.x + 40, grip.y});
    MouseMove(bar, POINT{400, grip.y});
    MouseUp(bar, POINT{400, grip.y});
    PumpUntilIdle();
    ASSERT_GE(log.heard.size(), 3u);
    EXPECT_EQ(log.heard.front().code, TB_THUMBTRACK);
    EXPECT_EQ(log.heard[log.heard.size() - 2], (R{WM_HSCROLL, TB_THUMBPOSITION, 100}));
    EXPECT_EQ(log.heard.back(), (R{WM_HSCROLL, TB_ENDTRACK, 0}));
    EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 100);
}

TEST_F(CommonControls, UpDownStepsItsBuddyAfterAskingTheParent)
{
    ScrollLog log;
    CurrentParentAnswer() = log.Answer();
    HWND top = Parent();
    HWND edit = Child(top, "Edit", "", ES_NUMBER | WS_BORDER, {10, 10, 110, 34}, 40);
    HWND spin = Child(top, UPDOWN_CLASSA, "", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS,
                      {0, 0, 16, 24}, 41);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), edit);
    RECT e{}, sp{};
    GetWindowRect(edit, &e);
    GetWindowRect(spin, &sp);
    EXPECT_EQ(e.right, sp.left); // the field gave up room for the arrows
    EXPECT_EQ(e.right - e.left, 100 - 16);
    SendMessageA(spin, UDM_SETRANGE32, 0, 3);
    SendMessageA(spin, UDM_SETPOS32, 0, 1);
    EXPECT_EQ(WindowText(edit), "1");
    PumpUntilIdle();

    const POINT up{8, 4};
    Click(spin, up);
    PumpUntilIdle();
    ASSERT_EQ(log.deltas.size(), 1u);
    EXPECT_EQ(log.deltas[0].iPos, 1);
    EXPECT_EQ(log.deltas[0].iDelta, 1);
    using R = ScrollLog::Request;
    EXPECT_EQ(log.heard, (std::vector<R>{{WM_VSCROLL, SB_THUMBPOSITION, 2}, {WM_VSCROLL, SB_ENDSCROLL, 2}}));
    EXPECT_EQ(WindowText(edit), "2");

    // The value typed into the field counts; the upper end stops the steps.
    SetWindowTextA(edit, "3");
    Click(spin, up);
    PumpUntilIdle();
    EXPECT_EQ(WindowText(edit), "3");
    // Refused steps change nothing; the field's down arrow key steps down.
    log.refuseDelta = true;
    Click(spin, POINT{8, 20});
    PumpUntilIdle();
    EXPECT_EQ(WindowText(edit), "3");
    log.refuseDelta = false;
    SetFocus(edit);
    KeyPress(edit, Qt::Key_Down);
    PumpUntilIdle();
    EXPECT_EQ(WindowText(edit), "2");
    BOOL error = TRUE;
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 2);
    EXPECT_FALSE(error);
}

TEST_F(CommonControls, ProgressStepsWrapAndRangesAnswerTheOldOnes)
{
    HWND top = Parent();
    HWND bar = Child(top, PROGRESS_CLASSA, "", 0, {10, 10, 210, 30}, 50);
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 50)), MAKELONG(0, 100));
    SendMessageA(bar, PBM_SETSTEP, 20, 0);
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    SendMessageA(bar, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 40);
    EXPECT_EQ(SendMessageA(bar, PBM_STEPIT, 0, 0), 40);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 10); // past the end: again from the start
    EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 80, 0), 10);
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 50);
    PBRANGE range{};
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iHigh, 50);
    // A bar colour set is what the filled part shows.
    SendMessageA(bar, PBM_SETBARCOLOR, 0, RGB(0, 160, 0));
    SendMessageA(bar, PBM_SETPOS, 25, 0);
    const QImage shot = GrabWindow(top);
    EXPECT_EQ(PixelOf(shot, 10 + 50, 20), RGB(0, 160, 0));
    EXPECT_NE(PixelOf(shot, 10 + 150, 20), RGB(0, 160, 0));
}

TEST_F(CommonControls, StatusBarSitsAtTheEdgeWithPartsTextsAndClicks)
{
    CodeLog log;
    std::vector<DWORD_PTR> clickedParts;
    std::vector<ULONG_PTR> drawnData;
    CurrentParentAnswer() = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == NM_CLICK)
            clickedParts.push_back(reinterpret_cast<NMMOUSE*>(lParam)->dwItemSpec);
        if (msg == WM_DRAWITEM)
            drawnData.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->itemData);
        return std::nullopt;
    };
    HWND top = Parent(400, 300);
    HWND bar = CreateStatusWindowA(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, "Ready", top, 60);
    ASSERT_NE(bar, nullptr);
    RECT r{}, parent{};
    GetWindowRect(bar, &r);
    GetWindowRect(top, &parent);
    EXPECT_EQ(r.bottom, parent.bottom);
    EXPECT_EQ(r.right - r.left, 400);

    const int rights[] = {100, 200, -1};
    EXPECT_TRUE(SendMessageA(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
    EXPECT_EQ(SendMessageA(bar, SB_GETPARTS, 0, 0), 3);
    SendMessageA(bar, SB_SETTEXTA, 1 | SBT_POPOUT, reinterpret_cast<LPARAM>("44.1 kHz"));
    char text[32] = {};
    const LRESULT got = SendMessageA(bar, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "44.1 kHz");
    EXPECT_EQ(LOWORD(static_cast<DWORD>(got)), 8);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(got)), SBT_POPOUT);
    SendMessageA(bar, SB_SETTEXTA, 2 | SBT_OWNERDRAW, 1234);
    RECT last{};
    ASSERT_TRUE(SendMessageA(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&last)));
    EXPECT_EQ(last.left, 200);
    EXPECT_GT(last.right, 300);

    GrabWindow(top);
    EXPECT_EQ(drawnData, (std::vector<ULONG_PTR>{1234}));
    Click(bar, POINT{150, 8});
    PumpUntilIdle();
    EXPECT_EQ(clickedParts, (std::vector<DWORD_PTR>{1}));

    // After the parent grows, its WM_SIZE passed on puts the bar at the new edge.
    SetWindowPos(top, nullptr, 0, 0, 500, 350, SWP_NOMOVE | SWP_NOZORDER);
    SendMessageA(bar, WM_SIZE, 0, 0);
    GetWindowRect(bar, &r);
    GetWindowRect(top, &parent);
    EXPECT_EQ(r.bottom, parent.bottom);
    EXPECT_EQ(r.right - r.left, 500);
}

TEST_F(CommonControls, ToolbarButtonsCommandCheckAndAskForTips)
{
    CodeLog log;
    std::vector<WORD> commands;
    ParentAnswer notes = log.Answer();
    CurrentParentAnswer() = [&](HWND h, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND)
            commands.push_back(LOWORD(static_cast<DWORD>(wParam)));
        return notes(h, msg, wParam, lParam);
    };
    log.answer = [](NMHDR* nm) -> std::optional<LRESULT> {
        if (nm->code == TTN_NEEDTEXTA)
            reinterpret_cast<NMTTDISPINFOA*>(nm)->lpszText = const_cast<LPSTR>("Record");
        return std::nullopt;
    };
    HWND top = Parent(400, 300);
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, nullptr, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0, 0, 0, 0,
                               top, reinterpret_cast<HMENU>(static_cast<intptr_t>(70)), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[4] = {};
    buttons[0] = TBBUTTON{0, 101, TBSTATE_ENABLED, BTNS_BUTTON, {}, 0, -1};
    buttons[1] = TBBUTTON{0, 0, 0, BTNS_SEP, {}, 0, -1};
    buttons[2] = TBBUTTON{1, 102, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, -1};
    buttons[3] = TBBUTTON{2, 103, 0, BTNS_BUTTON, {}, 0, -1}; // disabled
    EXPECT_TRUE(SendMessageA(bar, TB_ADDBUTTONSA, 4, reinterpret_cast<LPARAM>(buttons)));
    EXPECT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), 4);
    EXPECT_EQ(SendMessageA(bar, TB_COMMANDTOINDEX, 102, 0), 2);
    RECT r{};
    GetWindowRect(bar, &r);
    EXPECT_EQ(r.right - r.left, 400); // along the top of the parent
    PumpUntilIdle();

    auto centre = [&](int index) {
        RECT b{};
        SendMessageA(bar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b));
        return POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    };
    Click(bar, centre(0));
    Click(bar, centre(2));
    Click(bar, centre(3));
    PumpUntilIdle();
    EXPECT_EQ(commands, (std::vector<WORD>{101, 102}));
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, 102, 0));
    // Pressed outside and let go elsewhere: no command.
    MouseDown(bar, centre(0));
    MouseUp(bar, POINT{380, centre(0).y});
    PumpUntilIdle();
    EXPECT_EQ(commands.size(), 2u);

    HWND tips = reinterpret_cast<HWND>(SendMessageA(bar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(tips, nullptr);
    SendMessageA(tips, TTM_SETDELAYTIME, TTDT_INITIAL, 0);
    SendMessageA(tips, TTM_SETDELAYTIME, TTDT_RESHOW, 0);
    log.heard.clear();
    MouseMove(bar, POINT{centre(2).x + 1, centre(2).y});
    PumpUntilIdle();
    ASSERT_FALSE(log.heard.empty());
    EXPECT_EQ(log.heard.front(), (std::pair<UINT, UINT_PTR>{TTN_NEEDTEXTA, 102}));
    EXPECT_TRUE(IsWindowVisible(tips));
}

namespace
{
// A stream over a string for EM_STREAMIN/EM_STREAMOUT, in small pieces to exercise the loop.
struct StringStream
{
    std::string data;
    size_t at = 0;
    static DWORD In(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* done)
    {
        auto* self = reinterpret_cast<StringStream*>(cookie);
        const size_t n = std::min<size_t>({static_cast<size_t>(cb), 7, self->data.size() - self->at});
        std::memcpy(buffer, self->data.data() + self->at, n);
        self->at += n;
        *done = static_cast<LONG>(n);
        return 0;
    }
    static DWORD Out(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* done)
    {
        reinterpret_cast<StringStream*>(cookie)->data.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(cb));
        *done = cb;
        return 0;
    }
};

std::string StreamOutOf(HWND edit, WPARAM format)
{
    StringStream out;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&out), 0, &StringStream::Out};
    SendMessageA(edit, EM_STREAMOUT, format, reinterpret_cast<LPARAM>(&es));
    return out.data;
}

void StreamInto(HWND edit, WPARAM format, const std::string& text)
{
    StringStream in{text, 0};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&in), 0, &StringStream::In};
    SendMessageA(edit, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
}
} // namespace

TEST_F(CommonControls, RichEditReadsAndWritesRichTextAndPlainText)
{
    HWND top = Parent();
    HWND edit = Child(top, RICHEDIT_CLASSA, "", ES_MULTILINE | ES_READONLY | WS_VSCROLL, {10, 10, 360, 200}, 80);
    ASSERT_NE(edit, nullptr);
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "{\\*\\generator Writer;}\\pard\\qc\\f0\\fs20 Time \\b stretch\\b0  and \\cf1 pitch\\cf0\\par "
        "Caf\\'e9 \\u8364? \\{ok\\}\\par}";
    StreamInto(edit, SF_RTF, rtf);
    EXPECT_EQ(StreamOutOf(edit, SF_TEXT), "Time stretch and pitch\r\nCaf\xC3\xA9 \xE2\x82\xAC {ok}");
    char text[64] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "Time stretch and pitch\r\nCaf\xC3\xA9 \xE2\x82\xAC {ok}");
    TEXTRANGEA range{{5, 12}, text};
    EXPECT_EQ(SendMessageA(edit, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), 7);
    EXPECT_STREQ(text, "stretch");

    // What is written as rich text reads back the same, bold and colour included.
    const std::string written = StreamOutOf(edit, SF_RTF);
    EXPECT_EQ(written.rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(written.find("\\b"), std::string::npos);
    EXPECT_NE(written.find("\\red255\\green0\\blue0"), std::string::npos);
    EXPECT_NE(written.find("\\qc"), std::string::npos);
    HWND copy = Child(top, RICHEDIT_CLASSA, "", ES_MULTILINE, {10, 210, 360, 290}, 81);
    StreamInto(copy, SF_RTF, written);
    EXPECT_EQ(StreamOutOf(copy, SF_TEXT), StreamOutOf(edit, SF_TEXT));
    EXPECT_EQ(StreamOutOf(copy, SF_RTF), written);

    // Plain text in, with its line breaks.
    StreamInto(copy, SF_TEXT, "one\r\ntwo");
    EXPECT_EQ(StreamOutOf(copy, SF_TEXT), "one\r\ntwo");
    // The background colour set answers the previous one and shows.
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(copy, EM_SETBKGNDCOLOR, 0, RGB(250, 240, 200))), GetSysColor(COLOR_WINDOW));
    const QImage shot = GrabWindow(top);
    EXPECT_EQ(PixelOf(shot, 300, 270), RGB(250, 240, 200));
}

TEST_F(CommonControls, RichEditTellsChangesSizesAndLinksOnlyWhenAsked)
{
    std::vector<WORD> commands;
    std::vector<UINT> notes;
    std::vector<CHARRANGE> links;
    LONG askedHeight = 0;
    CurrentParentAnswer() = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == 82)
            commands.push_back(HIWORD(static_cast<DWORD>(wParam)));
        if (msg == WM_NOTIFY)
        {
            auto* nm = reinterpret_cast<NMHDR*>(lParam);
            notes.push_back(nm->code);
            if (nm->code == EN_REQUESTRESIZE)
                askedHeight = reinterpret_cast<REQRESIZE*>(nm)->rc.bottom;
            if (nm->code == EN_LINK && reinterpret_cast<ENLINK*>(nm)->msg == WM_LBUTTONDOWN)
                links.push_back(reinterpret_cast<ENLINK*>(nm)->chrg);
        }
        return std::nullopt;
    };
    HWND top = Parent();
    HWND edit = Child(top, RICHEDIT_CLASSA, "", ES_MULTILINE, {10, 10, 360, 200}, 82);
    SetFocus(edit);
    KeyPress(edit, Qt::Key_A, Qt::NoModifier, "a");
    PumpUntilIdle();
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), EN_CHANGE) == commands.end()); // no mask, no change news
    EXPECT_EQ(SendMessageA(edit, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_REQUESTRESIZE | ENM_LINK), ENM_NONE);
    KeyPress(edit, Qt::Key_B, Qt::NoModifier, "b");
    PumpUntilIdle();
    EXPECT_TRUE(std::find(commands.begin(), commands.end(), EN_CHANGE) != commands.end());

    SendMessageA(edit, EM_REQUESTRESIZE, 0, 0);
    EXPECT_GT(askedHeight, 5);
    const LONG oneLine = askedHeight;
    StreamInto(edit, SF_TEXT, "line\r\nline\r\nline\r\nsee www.example.org today");
    EXPECT_GT(askedHeight, oneLine * 2);

    SendMessageA(edit, EM_AUTOURLDETECT, TRUE, 0);
    // Click in the middle of the address on the fourth line.
    RECT client{};
    GetClientRect(edit, &client);
    const LRESULT at = SendMessageA(edit, EM_POSFROMCHAR, 26 + 8, 0);
    PumpUntilIdle();
    Click(edit, POINT{GET_X_LPARAM(at) + 2, GET_Y_LPARAM(at) + 4});
    PumpUntilIdle();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].cpMin, 22);
    EXPECT_EQ(links[0].cpMax, 37);
}

TEST_F(CommonControls, DateTimePickerTellsTheUsersChangesOnly)
{
    std::vector<NMDATETIMECHANGE> changes;
    CurrentParentAnswer() = [&](HWND, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == DTN_DATETIMECHANGE)
            changes.push_back(*reinterpret_cast<NMDATETIMECHANGE*>(lParam));
        return std::nullopt;
    };
    HWND top = Parent();
    HWND picker = Child(top, DATETIMEPICK_CLASSA, "", DTS_UPDOWN | DTS_SHOWNONE, {10, 10, 200, 34}, 90);
    ASSERT_NE(picker, nullptr);
    SendMessageA(picker, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("dd'.'MM'.'yyyy"));
    SYSTEMTIME st{};
    st.wYear = 2004;
    st.wMonth = 2;
    st.wDay = 28;
    EXPECT_TRUE(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st)));
    EXPECT_TRUE(changes.empty());
    SYSTEMTIME got{};
    EXPECT_EQ(SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_VALID);
    EXPECT_EQ(got.wYear, 2004);
    EXPECT_EQ(got.wDay, 28);
    EXPECT_EQ(got.wDayOfWeek, 6); // a Saturday

    // The up arrow steps the section the cursor is in: the day, at the start.
    SetFocus(picker);
    KeyPress(picker, Qt::Key_Up);
    PumpUntilIdle();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().dwFlags, static_cast<DWORD>(GDT_VALID));
    EXPECT_EQ(changes.back().st.wDay, 29); // a leap year
    EXPECT_EQ(changes.back().st.wMonth, 2);

    changes.clear();
    EXPECT_TRUE(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_NONE, 0));
    EXPECT_EQ(SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_NONE);
    EXPECT_TRUE(changes.empty());
}

TEST_F(CommonControls, HotKeyFieldTakesTheCombinationTyped)
{
    std::vector<WORD> codes;
    CurrentParentAnswer() = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && LOWORD(static_cast<DWORD>(wParam)) == 91)
            codes.push_back(HIWORD(static_cast<DWORD>(wParam)));
        return std::nullopt;
    };
    HWND top = Parent();
    HWND field = Child(top, HOTKEY_CLASSA, "", WS_BORDER, {10, 10, 200, 34}, 91);
    ASSERT_NE(field, nullptr);
    SendMessageA(field, HKM_SETHOTKEY, MAKEWORD('P', HOTKEYF_CONTROL), 0);
    EXPECT_EQ(SendMessageA(field, HKM_GETHOTKEY, 0, 0), MAKEWORD('P', HOTKEYF_CONTROL));
    EXPECT_TRUE(codes.empty());
    SetFocus(field);
    KeyPress(field, Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier);
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(field, HKM_GETHOTKEY, 0, 0), MAKEWORD(VK_F1 + 4, HOTKEYF_CONTROL | HOTKEYF_SHIFT));
    EXPECT_EQ(codes, (std::vector<WORD>{EN_CHANGE}));
    // A key alone is refused by the rules and takes the modifiers they give instead.
    SendMessageA(field, HKM_SETRULES, HKCOMB_NONE | HKCOMB_S, MAKELPARAM(HOTKEYF_ALT, 0));
    KeyPress(field, Qt::Key_A, Qt::NoModifier, "a");
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(field, HKM_GETHOTKEY, 0, 0), MAKEWORD('A', HOTKEYF_ALT));
    KeyPress(field, Qt::Key_Backspace);
    PumpUntilIdle();
    EXPECT_EQ(SendMessageA(field, HKM_GETHOTKEY, 0, 0), 0);
}
