// The smaller common controls: tooltips, tabs, trackbars, up-down and progress controls,
// status bars and toolbars, date-time pickers, hot-key fields and the rich edit.
#include "ControlTestSupport.h"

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
