// Letting messages through during long work: the repaint kinds in their order, the 200 ms
// spacing, the cancel window's keys that end the pumping, and the main frame's dispatch-all
// request.
#include "model/support/PumpMessages.h"

#include "model/base/Prompts.h"
#include "osal/seams/AppServices.h"
#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/WindowTable.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
std::vector<UINT> g_pumped;
HWND g_pumpCancel = nullptr;
bool g_pumpDispatchAll = false;

LRESULT PumpTestProc(HWND, UINT msg, WPARAM, LPARAM)
{
    g_pumped.push_back(msg);
    return 0;
}

HWND PumpTestWindow()
{
    if (!halmora::msg::FindClass("PumpMessagesTest"))
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PumpTestProc;
        wc.lpszClassName = "PumpMessagesTest";
        RegisterClassExA(&wc);
    }
    return halmora::msg::NewWindow(halmora::msg::FindClass("PumpMessagesTest"), GetCurrentThreadId())->hwnd;
}

void DrainPumpTest()
{
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
    }
    g_pumped.clear();
}
} // namespace

TEST(PumpMessages, RepaintKindsInOrderCancelKeysAndDispatchAll)
{
    halmora::seams::AppServices app{};
    app.cancelWindow = []() -> HWND { return g_pumpCancel; };
    app.takeDispatchAllRequest = []() {
        const bool requested = g_pumpDispatchAll;
        g_pumpDispatchAll = false;
        return requested;
    };
    halmora::seams::ScopedInstall<halmora::seams::AppServices> installed(app);
    const HWND window = PumpTestWindow();
    DrainPumpTest();

    // Other messages wait; the repaint kinds go in their fixed order, whatever the posting order.
    PostMessageA(window, 957, 0, 0);
    PostMessageA(window, 1234, 0, 0);
    PostMessageA(window, 960, 0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    PumpMessages(true);
    EXPECT_EQ(g_pumped, (std::vector<UINT>{960, 957}));
    // Within 200 ms nothing is pumped again.
    PostMessageA(window, 960, 0, 0);
    PumpMessages(true);
    EXPECT_EQ(g_pumped.size(), 2u);
    DrainPumpTest();

    // With a cancel window up there is no spacing; Escape in it ends the pumping undispatched.
    g_pumpCancel = window;
    PostMessageA(window, 960, 0, 0);
    PostMessageA(window, 1234, 0, 0);
    PostMessageA(window, WM_KEYDOWN, 0x1B, 0);
    PostMessageA(window, 1235, 0, 0);
    PumpMessages(true);
    EXPECT_EQ(g_pumped, (std::vector<UINT>{960, 1234}));
    g_pumped.clear();
    PumpMessages(false);
    EXPECT_EQ(g_pumped, (std::vector<UINT>{1235}));
    g_pumpCancel = nullptr;
    DrainPumpTest();

    // A dispatch-all request takes everything, unless the program state forbids it.
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    PostMessageA(window, 1234, 0, 0);
    g_pumpDispatchAll = true;
    ChangeProgramState(kStateNoDispatchAll, 0);
    PumpMessages(false);
    EXPECT_TRUE(g_pumped.empty());
    EXPECT_TRUE(g_pumpDispatchAll);
    ChangeProgramState(0, kStateNoDispatchAll);
    std::this_thread::sleep_for(std::chrono::milliseconds(210));
    PumpMessages(false);
    EXPECT_EQ(g_pumped, (std::vector<UINT>{1234}));
    EXPECT_FALSE(g_pumpDispatchAll);
}
