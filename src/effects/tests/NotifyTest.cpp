#include "effects/NotifyAccess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
int64_t AddTen(int32_t, int64_t position, int32_t)
{
    return position + 10;
}
int64_t AddTwenty(int32_t, int64_t position, int32_t)
{
    return position + 20;
}
std::atomic<int> simpleCalls{0};
void CountSimple(int32_t value)
{
    simpleCalls.fetch_add(value);
}
CNotifyAccess* removerAccess = nullptr;
// A listener that removes itself (and with it the last listener) during the dispatch.
void RemoveSelf(int32_t value)
{
    removerAccess->RemoveListener(AsNotifyCallback(&RemoveSelf), 0, value);
    simpleCalls.fetch_add(100);
}
} // namespace

TEST(NotifyHub, ListenersByKind)
{
    CNotifyAccess access;
    access.AddListener(nullptr, 13, 0);
    EXPECT_TRUE(NotifyHubExists());
    access.RemoveListener(nullptr, 13, 0);
    EXPECT_FALSE(NotifyHubExists());

    access.AddListener(AsNotifyCallback(&AddTen), 8, 0);
    access.AddListener(AsNotifyCallback(&AddTwenty), 8, 0);
    EXPECT_EQ(NotifyFilterPosition(8, 100, 1), 120); // the last answer, not chained
    EXPECT_EQ(NotifyFilterPosition(7, 100, 1), 100);

    simpleCalls = 0;
    access.AddListener(AsNotifyCallback(&CountSimple), 4, 1);
    access.AddListener(AsNotifyCallback(&CountSimple), 12, 2);
    NotifyOnTrackSignal(48);
    NotifyOnTrackSignal(47);
    NotifyDispatchSimple(4); // kind 4 is never raised
    EXPECT_EQ(simpleCalls.load(), 2);
    access.RemoveListener(AsNotifyCallback(&CountSimple), 12, 3); // another value: nothing
    NotifyDispatchSimple(12);
    EXPECT_EQ(simpleCalls.load(), 4);
    access.RemoveListener(AsNotifyCallback(&CountSimple), 12, 2);
    access.RemoveListener(AsNotifyCallback(&CountSimple), 4, 1);
    access.RemoveListener(AsNotifyCallback(&AddTen), 8, 0);
    access.RemoveListener(AsNotifyCallback(&AddTwenty), 8, 0);
    EXPECT_FALSE(NotifyHubExists());
}

TEST(NotifyHub, RemovingTheLastListenerDuringADispatchIsSafe)
{
    CNotifyAccess access;
    removerAccess = &access;
    simpleCalls = 0;
    access.AddListener(AsNotifyCallback(&RemoveSelf), 0, 1);
    access.AddListener(AsNotifyCallback(&CountSimple), 0, 1);
    access.RemoveListener(AsNotifyCallback(&CountSimple), 0, 1);
    NotifyOnProjectEvent(7); // the hub goes while its dispatch runs (ASan checks the walk)
    EXPECT_EQ(simpleCalls.load(), 100);
    EXPECT_FALSE(NotifyHubExists());

    // A dispatcher on another thread while listeners come and go (tsan preset).
    std::atomic<bool> stop{false};
    std::thread dispatcher([&] {
        while (!stop.load())
            NotifyDispatchSimple(1);
    });
    for (int i = 0; i < 500; ++i)
    {
        access.AddListener(AsNotifyCallback(&CountSimple), 1, 0);
        access.RemoveListener(AsNotifyCallback(&CountSimple), 1, 0);
    }
    stop = true;
    dispatcher.join();
    EXPECT_FALSE(NotifyHubExists());
}
