// SendMessage across threads: the sender blocks until the owner answered, and serves the calls
// sent to it meanwhile, so that a callback from the owner does not deadlock.
#include "MsgTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace halmora::msg;
using namespace halmora::msg::test;

namespace
{
constexpr UINT kAsk = WM_USER + 10;      // to the worker's window
constexpr UINT kCallback = WM_USER + 11; // from the worker back to the main thread's window
constexpr UINT kStop = WM_USER + 12;

std::atomic<HWND> gMainWindow{nullptr};
std::atomic<DWORD> gProcThread{0};

LRESULT MainSideProc(HWND, UINT msg, WPARAM wParam, LPARAM)
{
    gProcThread = CurrentThreadId();
    return msg == kCallback ? static_cast<LRESULT>(wParam * 10) : 0;
}

LRESULT WorkerSideProc(HWND, UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == kAsk)
    {
        // Reentrant: the main thread is blocked in SendMessage to us right now.
        LRESULT back = wParam ? SendMessageA(gMainWindow, kCallback, wParam, 0) : 0;
        return static_cast<LRESULT>(wParam) + back + 1;
    }
    if (msg == kStop)
        PostQuitMessage(0);
    return 0;
}

// A thread that owns one window and runs a plain GetMessage loop.
class WorkerWindow
{
public:
    WorkerWindow()
    {
        thread_ = std::thread([this] {
            hwnd_ = BareWindow("SendTest.Worker", &WorkerSideProc);
            MSG m;
            PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE); // the queue exists before anyone sends
            ready_ = true;
            while (GetMessageA(&m, nullptr, 0, 0) > 0)
                DispatchMessageA(&m);
            ReleaseWindow(hwnd_);
        });
        while (!ready_)
            std::this_thread::yield();
    }
    ~WorkerWindow() { Stop(); }
    void Stop()
    {
        if (thread_.joinable())
        {
            PostMessageA(hwnd_, kStop, 0, 0);
            thread_.join();
        }
    }
    HWND hwnd() const { return hwnd_; }

private:
    std::thread thread_;
    std::atomic<bool> ready_{false};
    HWND hwnd_ = nullptr;
};
} // namespace

TEST(Send, AcrossThreadsWithAReentrantCallback)
{
    gMainWindow = BareWindow("SendTest.Main", &MainSideProc);
    WorkerWindow worker;
    EXPECT_EQ(SendMessageA(worker.hwnd(), kAsk, 0, 0), 1);
    // 4 + (4 * 10 from our own window, run on this thread while we waited) + 1
    EXPECT_EQ(SendMessageA(worker.hwnd(), kAsk, 4, 0), 45);
    EXPECT_EQ(gProcThread.load(), CurrentThreadId());
    // Many in a row: every send gets its own answer.
    for (WPARAM i = 1; i <= 50; ++i)
        ASSERT_EQ(SendMessageA(worker.hwnd(), kAsk, i, 0), static_cast<LRESULT>(i + i * 10 + 1));
    worker.Stop();
    // The thread is gone: a send fails at once instead of blocking.
    EXPECT_EQ(SendMessageA(worker.hwnd(), kAsk, 1, 0), 0);
    ReleaseWindow(gMainWindow);
}

TEST(Send, PendingSendIsAnsweredWhenTheOwnerEnds)
{
    // The owner ends without ever retrieving: the blocked sender gets 0 rather than hanging.
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<bool> release{false};
    std::thread owner([&] {
        HWND h = BareWindow("SendTest.Worker", &WorkerSideProc);
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
        hwnd = h;
        while (!release)
            std::this_thread::yield();
    });
    while (!hwnd)
        std::this_thread::yield();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    EXPECT_EQ(SendMessageA(hwnd, kAsk, 5, 0), 0);
    owner.join();
    stopper.join();
    ReleaseWindow(hwnd);
}

namespace
{
constexpr UINT kNote = WM_USER + 20;
constexpr UINT kPosted = WM_USER + 21;
std::atomic<bool> gNoteMayFinish{false};
std::vector<UINT> gNoteOrder; // worker thread only, read after it ended

LRESULT NoteProc(HWND, UINT msg, WPARAM, LPARAM)
{
    if (msg == kNote || msg == kPosted)
    {
        gNoteOrder.push_back(msg);
        while (msg == kNote && !gNoteMayFinish)
            std::this_thread::yield();
    }
    if (msg == kStop)
        PostQuitMessage(0);
    return 0;
}
} // namespace

TEST(Send, NotifyMessagesDoNotWaitAndComeBeforePostedOnes)
{
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<bool> go{false};
    std::thread worker([&] {
        HWND h = BareWindow("SendTest.Notify", &NoteProc);
        MSG m;
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
        hwnd = h;
        while (!go)
            std::this_thread::yield();
        while (GetMessageA(&m, nullptr, 0, 0) > 0)
            DispatchMessageA(&m);
        ReleaseWindow(h);
    });
    while (!hwnd)
        std::this_thread::yield();
    EXPECT_TRUE(PostMessageA(hwnd, kPosted, 0, 0));
    EXPECT_TRUE(SendNotifyMessageA(hwnd, kNote, 0, 0)) << "returns although the handler has not run";
    go = true;
    gNoteMayFinish = true;
    PostMessageA(hwnd, kStop, 0, 0);
    worker.join();
    EXPECT_EQ(gNoteOrder, (std::vector<UINT>{kNote, kPosted}));
    EXPECT_FALSE(SendNotifyMessageA(hwnd, kNote, 0, 0)) << "the window is gone";

    // On the owner's thread it is a plain send.
    gNoteOrder.clear();
    HWND own = BareWindow("SendTest.NotifyOwn", &NoteProc);
    EXPECT_TRUE(SendNotifyMessageA(own, kPosted, 0, 0));
    EXPECT_EQ(gNoteOrder, (std::vector<UINT>{kPosted}));
    ReleaseWindow(own);
}
