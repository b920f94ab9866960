#include "platform/msg/MessageQueue.h"
#include "platform/testing/GuiHarness.h"
#include "platform/testing/MessageTrace.h"
#include "platform/win/WinWindows.h"

#include <atomic>
#include <thread>

using namespace halmora::testing;

namespace
{
int gTicks = 0;
bool gRepaintForever = false;

LRESULT HarnessProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER)
        ++gTicks;
    if (msg == WM_PAINT && gRepaintForever)
    {
        ValidateRect(hwnd, nullptr);
        InvalidateRect(hwnd, nullptr, FALSE); // never done
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class Harness : public GuiTest
{
protected:
    void SetUp() override
    {
        static ATOM atom = [] {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &HarnessProc;
            wc.lpszClassName = "HarnessTest";
            return RegisterClassExA(&wc);
        }();
        ASSERT_NE(atom, 0);
        gTicks = 0;
        gRepaintForever = false;
        hwnd = CreateWindowExA(0, "HarnessTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
    }
    HWND hwnd = nullptr;
};
} // namespace

TEST_F(Harness, TimersFireUnderTheQtLoop)
{
    SetTimer(hwnd, 1, 10, nullptr);
    EXPECT_TRUE(PumpUntil([] { return gTicks >= 3; }));
    KillTimer(hwnd, 1);
}

TEST_F(Harness, PumpUntilIdleIsBoundedAndTracesOtherThreads)
{
    EXPECT_TRUE(PumpUntilIdle());
    gRepaintForever = true;
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_FALSE(PumpUntilIdle(5)); // a window that never stops painting does not hang the test
    gRepaintForever = false;
    EXPECT_TRUE(PumpUntilIdle());

    MessageTrace trace;
    std::thread poster([this] { PostMessageA(hwnd, WM_USER + 1, 7, 8); });
    poster.join();
    EXPECT_TRUE(PumpUntil([&] { return !trace.Find(hwnd, WM_USER + 1).empty(); }));
    EXPECT_EQ(trace.Find(hwnd, WM_USER + 1)[0], (TracedMessage{hwnd, WM_USER + 1, 7, 8}));
    EXPECT_EQ(MessageName(WM_PAINT), "WM_PAINT");
    EXPECT_EQ(MessageName(0x7777), "0x7777");
}

TEST_F(Harness, AWorkerSendsToAWindowOfTheIdleGuiThread)
{
    SetWindowTextA(hwnd, "four");
    std::atomic<LRESULT> answer{-1};
    std::thread worker([this, &answer] { answer = SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0); });
    // The GUI thread only runs Qt's loop; the queue's descriptor wakes it to serve the call.
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), 4);
}
