// The queue drained by a Qt event loop: posts, cross-thread posts and timers reach the window
// procedures while Qt runs its loop; a message loop of our own inside a handler keeps the
// queue to itself.
#include "platform/msg/MessagePump.h"

#include "MsgTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

using namespace halmora::msg;
using namespace halmora::msg::test;

namespace
{
std::vector<UINT> gPumped;
int gTimerTicks = 0;
std::vector<UINT> gNested;

LRESULT PumpTestProc(HWND hwnd, UINT msg, WPARAM, LPARAM)
{
    gPumped.push_back(msg);
    if (msg == WM_TIMER && ++gTimerTicks == 3)
        KillTimer(hwnd, 1);
    if (msg == WM_USER + 50)
    {
        // A modal loop: it must get the next messages itself, not the Qt side's drain.
        MSG m;
        while (GetMessageA(&m, hwnd, 0, 0) > 0 && m.message != WM_USER + 52)
            gNested.push_back(m.message);
    }
    return 0;
}

class QtPump : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance())
        {
            static int argc = 1;
            static char name[] = "msg_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv); // kept for the program's life
        }
        ASSERT_TRUE(AttachQtEventLoop());
    }
    void SetUp() override
    {
        DrainAll();
        gPumped.clear();
        gNested.clear();
        gTimerTicks = 0;
        hwnd = BareWindow("QtPumpTest", &PumpTestProc);
    }
    void TearDown() override { ReleaseWindow(hwnd); }

    // Runs the Qt loop until `done` or a generous bound.
    static bool RunLoopUntil(const std::function<bool()>& done)
    {
        QEventLoop loop;
        QTimer poll, bound;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done())
                loop.quit();
        });
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        poll.start(1);
        bound.start(10000);
        loop.exec();
        return done();
    }
    HWND hwnd = nullptr;
};
} // namespace

TEST_F(QtPump, PostsFromAnyThreadAndTimersReachTheProcedure)
{
    PostMessageA(hwnd, WM_USER + 1, 0, 0);
    std::thread other([this] { PostMessageA(hwnd, WM_USER + 2, 0, 0); });
    other.join();
    SetTimer(hwnd, 1, 10, nullptr);
    ASSERT_TRUE(RunLoopUntil([] { return gTimerTicks >= 3; }));
    ASSERT_GE(gPumped.size(), 5u);
    EXPECT_EQ(gPumped[0], WM_USER + 1);
    EXPECT_EQ(gPumped[1], WM_USER + 2);
    EXPECT_EQ(gPumped[2], WM_TIMER);
    EXPECT_FALSE(QueueHasWork());
}

TEST_F(QtPump, ModalLoopInsideAHandlerKeepsItsMessages)
{
    PostMessageA(hwnd, WM_USER + 50, 0, 0);
    PostMessageA(hwnd, WM_USER + 51, 0, 0);
    PostMessageA(hwnd, WM_USER + 52, 0, 0);
    PostMessageA(hwnd, WM_USER + 53, 0, 0);
    ASSERT_TRUE(RunLoopUntil([] { return !gPumped.empty() && gPumped.back() == WM_USER + 53; }));
    EXPECT_EQ(gNested, (std::vector<UINT>{WM_USER + 51}));
    EXPECT_EQ(gPumped, (std::vector<UINT>{WM_USER + 50, WM_USER + 53}));
}

TEST_F(QtPump, FilterSeesMessagesFirst)
{
    SetMessageFilter([](MSG* m) -> BOOL { return m->message == WM_USER + 60; });
    PostMessageA(hwnd, WM_USER + 60, 0, 0);
    PostMessageA(hwnd, WM_USER + 61, 0, 0);
    EXPECT_TRUE(DrainQueue(100));
    SetMessageFilter(nullptr);
    EXPECT_EQ(gPumped, (std::vector<UINT>{WM_USER + 61}));
}
