#include "platform/kernel/Interlocked.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
TEST(Interlocked, ReturnValuesFollowTheOriginal)
{
    LONG v = 5;
    EXPECT_EQ(InterlockedIncrement(&v), 6) << "new value";
    EXPECT_EQ(InterlockedDecrement(&v), 5) << "new value";
    EXPECT_EQ(InterlockedExchangeAdd(&v, 10), 5) << "old value";
    EXPECT_EQ(v, 15);
    EXPECT_EQ(InterlockedExchange(&v, -1), 15) << "old value";
    EXPECT_EQ(InterlockedCompareExchange(&v, 7, 0), -1) << "no match: unchanged, returns found";
    EXPECT_EQ(v, -1);
    EXPECT_EQ(InterlockedCompareExchange(&v, 7, -1), -1) << "match: replaced, returns found";
    EXPECT_EQ(v, 7);
    LONG top = 0x7FFFFFFF;
    EXPECT_EQ(InterlockedIncrement(&top), static_cast<LONG>(0x80000000u)) << "wraps like the original";

    DWORD u = 0;
    EXPECT_EQ(InterlockedDecrement(&u), 0xFFFFFFFFu);

    LONG64 w = 0x100000000LL;
    EXPECT_EQ(InterlockedIncrement64(&w), 0x100000001LL);
    EXPECT_EQ(InterlockedExchangeAdd64(&w, -2), 0x100000001LL);
    EXPECT_EQ(InterlockedCompareExchange64(&w, 1, 0xFFFFFFFFLL), 0xFFFFFFFFLL);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(InterlockedExchange64(&w, 9), 1);
    EXPECT_EQ(InterlockedDecrement64(&w), 8);

    int a = 0, b = 0;
    PVOID p = &a;
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, nullptr), &a);
    EXPECT_EQ(InterlockedCompareExchangePointer(&p, &b, &a), &a);
    EXPECT_EQ(p, &b);
    EXPECT_EQ(InterlockedExchangePointer(&p, nullptr), &b);
    EXPECT_EQ(p, nullptr);
}

TEST(Interlocked, ConcurrentIncrementsAreNotLost)
{
    LONG counter = 0;
    LONG64 total = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i)
            {
                InterlockedIncrement(&counter);
                InterlockedExchangeAdd64(&total, 3);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(total, 240000);
}
} // namespace
