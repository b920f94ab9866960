#include "routing/ThreadSafeProgress.h"

#include "osal/seams/AppServices.h"
#include "platform/base/ServiceTable.h"
#include "platform/msg/MessageQueue.h"
#include "platform/testing/GuiHarness.h"
#include "platform/win/WinWindows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace halmora::routing;

namespace
{
// What the status bar was asked to show.
struct Shown
{
    std::vector<std::string> calls;
};
Shown* g_shown = nullptr;
HWND g_frame = nullptr;

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_THREADSAFE_PROGRESS)
    {
        HandleThreadSafeProgressMessage(wParam, lParam);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class ThreadSafeProgressTest : public halmora::testing::GuiTest
{
protected:
    void SetUp() override
    {
        static bool registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &FrameProc;
            wc.lpszClassName = "ProgressFrame";
            return RegisterClassA(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        g_frame = CreateWindowExA(0, "ProgressFrame", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(g_frame);
        g_shown = &shown_;
        SetProgressMainThread();
        halmora::seams::AppServices app = halmora::seams::App();
        app.mainFrameWindow = []() { return g_frame; };
        app.beginStatusProgress = [](int64_t from, int64_t to, const char*) {
            g_shown->calls.push_back("begin " + std::to_string(from) + ".." + std::to_string(to));
        };
        app.setStatusProgress = [](int64_t value, bool) { g_shown->calls.push_back("pos " + std::to_string(value)); };
        app.closeStatusProgress = []() { g_shown->calls.push_back("end"); };
        install_.emplace(app);
    }
    void TearDown() override
    {
        install_.reset();
        g_shown = nullptr;
        halmora::testing::GuiTest::TearDown();
    }

    Shown shown_;
    std::optional<halmora::seams::ScopedInstall<halmora::seams::AppServices>> install_;
};

TEST_F(ThreadSafeProgressTest, LargeRangesAreShownDividedAndPositionsThrottled)
{
    {
        ThreadSafeProgress p(0, 3000000000LL, 0, 0);
        p.SetPos(1500000000LL);
        p.SetPos(1600000000LL); // within 200 ms of the last: dropped
        EXPECT_EQ(p.Current().position.load(), 1500000000LL);
    }
    EXPECT_EQ(shown_.calls, (std::vector<std::string>{"begin 0..45776", "pos 22888", "end"}));
    shown_.calls.clear();
    ThreadSafeProgress idle;
    idle.End();
    idle.SetPos(5);
    EXPECT_TRUE(shown_.calls.empty()) << "a progress that never began shows nothing";
}

TEST_F(ThreadSafeProgressTest, WorkerStepsArriveThroughTheFrameAndOutliveTheProgress)
{
    const auto started = std::chrono::steady_clock::now();
    std::thread worker([] {
        ThreadSafeProgress p(0, 1000, 0, 0);
        p.SetOffset(10);
        p.SetPos(500);
        // Destroyed while the main thread handles nothing: back after about 800 ms.
    });
    worker.join();
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(700));
    EXPECT_TRUE(shown_.calls.empty());
    // The queued steps refer to state the messages share: handled now, after the progress went.
    halmora::testing::PumpUntilIdle();
    EXPECT_EQ(shown_.calls, (std::vector<std::string>{"begin 0..1000", "pos 510", "end"}));
}
} // namespace
