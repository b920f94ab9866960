#include "gui/core/TimerObject.h"

#include "platform/kernel/Threads.h"
#include "platform/msg/MessageQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
struct Receiver : CIYQTimerObjectInterface
{
    void OnTimer(uint32_t id, double elapsed) override
    {
        ticks.push_back(elapsed);
        lastId = id;
        if (onTick)
            onTick();
    }
    std::vector<double> ticks;
    uint32_t lastId = 0;
    std::function<void()> onTick;
};

// Runs the thread's message loop for about `ms` milliseconds.
void PumpFor(DWORD ms)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms)
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Sleep(2);
    }
}

double Mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}
} // namespace

TEST(TimerObject, OneInstanceAndBadRegistrations)
{
    Receiver r;
    EXPECT_EQ(CYQTimerObject::Register(50, &r), 0xFFFFFFFFu); // no registry yet
    CYQTimerObject timers;
    EXPECT_THROW(CYQTimerObject second, CYQTextException);
    EXPECT_EQ(CYQTimerObject::GetInstanceCount(), 1);
    EXPECT_EQ(CYQTimerObject::Register(0, &r), 0xFFFFFFFFu);
    EXPECT_EQ(CYQTimerObject::Register(10, nullptr), 0xFFFFFFFFu);
    EXPECT_FALSE(CYQTimerObject::Unregister(&r, 12345));
    const uint32_t id = CYQTimerObject::Register(10, &r);
    EXPECT_FALSE(CYQTimerObject::Unregister(nullptr, id));
    EXPECT_TRUE(CYQTimerObject::Unregister(&r, id));
}

TEST(TimerObject, EachTimerReportsItsOwnInterval)
{
    CYQTimerObject timers;
    Receiver fast, slow;
    const uint32_t fastId = CYQTimerObject::Register(20, &fast);
    const uint32_t slowId = CYQTimerObject::Register(80, &slow);
    ASSERT_NE(fastId, slowId);
    PumpFor(400);
    ASSERT_GE(fast.ticks.size(), 3u);
    ASSERT_GE(slow.ticks.size(), 1u);
    EXPECT_GT(fast.ticks.size(), slow.ticks.size());
    EXPECT_EQ(fast.lastId, fastId);
    EXPECT_GT(Mean(slow.ticks), Mean(fast.ticks));
    EXPECT_GE(slow.ticks[0], 0.05); // since registration
}

TEST(TimerObject, NoTickAfterRemovalOrDestruction)
{
    Receiver stopper, stopped, self;
    uint32_t stoppedId = 0;
    uint32_t selfId = 0;
    {
        CYQTimerObject timers;
        stoppedId = CYQTimerObject::Register(15, &stopped);
        selfId = CYQTimerObject::Register(15, &self);
        stopper.onTick = [&] { CYQTimerObject::Unregister(&stopper, stoppedId); };
        self.onTick = [&] { CYQTimerObject::Unregister(&self, selfId); };
        CYQTimerObject::Register(10, &stopper);
        PumpFor(120);
        EXPECT_EQ(self.ticks.size(), 1u);
        const size_t stoppedTicks = stopped.ticks.size();
        PumpFor(60);
        EXPECT_EQ(stopped.ticks.size(), stoppedTicks);
        EXPECT_EQ(self.ticks.size(), 1u);
    }
    const size_t stopperTicks = stopper.ticks.size();
    PumpFor(50);
    EXPECT_EQ(stopper.ticks.size(), stopperTicks); // every timer stopped with the registry
    EXPECT_EQ(CYQTimerObject::Register(10, &stopper), 0xFFFFFFFFu);
}
