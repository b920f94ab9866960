#include "osal/ThreadSlots.h"

#include "platform/kernel/Threads.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

TEST(ThreadSlots, SlotsOfRecordedThreads)
{
    DWORD self = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadSlot(), 0);
    SetPlayThreadId(self);
    EXPECT_EQ(GetCurrentThreadSlot(), 1);
    DWORD render[3] = {11, self, 13};
    SetRenderWorkerThreadIds(render, 3);
    EXPECT_EQ(GetCurrentThreadSlot(), 3); // second render worker; the lists are searched first
    DWORD asio[2] = {self, 99};
    SetAsioWorkerThreadIds(asio, 2);
    EXPECT_EQ(GetCurrentThreadSlot(), 34);
    SetAsioBufferSwitchThreadId(self);
    EXPECT_EQ(GetCurrentThreadSlot(), 33);
    int32_t other = -1;
    std::thread([&] { other = GetCurrentThreadSlot(); }).join();
    EXPECT_EQ(other, 0);
    SetAsioBufferSwitchThreadId(0);
    SetAsioWorkerThreadIds(nullptr, 0);
    SetRenderWorkerThreadIds(nullptr, 0);
    EXPECT_EQ(GetCurrentThreadSlot(), 1); // "Play" also when it is in no worker list
    SetPlayThreadId(0);
    EXPECT_EQ(GetCurrentThreadSlot(), 0);
}

TEST(ThreadSlots, MemoryHelpers)
{
    char b[16] = "0123456789";
    CopyMemoryOverlapSafe(b + 1, b, 10);
    EXPECT_EQ(std::string(b, 11), "00123456789");
    char c[16] = "0123456789";
    CopyMemoryOverlapSafe(c, c + 3, 7);
    EXPECT_EQ(std::string(c, 10), "3456789789");
    EXPECT_EQ(CopyMemoryOverlapSafe(c, nullptr, 5), c);
    EXPECT_EQ(CopyMemoryOverlapSafe(nullptr, c, 5), nullptr);
    EXPECT_EQ(CopyMemoryOverlapSafe(c, "zz", 0), c);
    EXPECT_EQ(c[0], '3');

    EXPECT_EQ(FloatToInt(-1.7f), -1);
    EXPECT_EQ(FloatToInt(2.9f), 2);
    EXPECT_EQ(FloatToInt(1e20f), INT32_MAX);
    EXPECT_EQ(AlignUp128(reinterpret_cast<void*>(129), 128), reinterpret_cast<void*>(256));
    EXPECT_EQ(AlignUp128(reinterpret_cast<void*>(256), 128), reinterpret_cast<void*>(256));
}

TEST(ThreadSlots, Stopwatch)
{
    PerformanceStopwatch watch("a name that is longer than sixty-three characters, so it is cut there..");
    EXPECT_EQ(std::strlen(watch.GetName()), 63u);
    EXPECT_EQ(watch.Stop(), -1.0); // never started

    // A preset stop count makes the interval exact.
    watch.Start();
    watch.SetPresetStopCount(watch.GetStartCount() + watch.GetFrequency() / 10);
    EXPECT_DOUBLE_EQ(watch.Stop(), 100.0);
    watch.Start();
    watch.SetPresetStopCount(watch.GetStartCount() + watch.GetFrequency() / 20);
    EXPECT_DOUBLE_EQ(watch.Stop(), 50.0);
    EXPECT_EQ(watch.GetSampleCount(), 2);
    EXPECT_DOUBLE_EQ(watch.GetMinimum(), 50.0);
    EXPECT_DOUBLE_EQ(watch.GetMaximum(), 100.0);
    EXPECT_DOUBLE_EQ(watch.GetAverage(), 75.0);
    EXPECT_DOUBLE_EQ(watch.GetPeak(), 100.0);
    EXPECT_EQ(watch.Stop(), -1.0); // stopped already: no further sample
    EXPECT_EQ(watch.GetSampleCount(), 2);

    watch.RestartPeak();
    watch.Start();
    watch.SetPresetStopCount(watch.GetStartCount() + watch.GetFrequency() / 100);
    watch.Stop();
    EXPECT_DOUBLE_EQ(watch.GetPeak(), 10.0);
    EXPECT_DOUBLE_EQ(watch.GetWindowAverage(), 10.0);

    watch.Reset();
    EXPECT_EQ(watch.GetSampleCount(), 0);
    watch.SetAccumulate(true);
    for (int i = 0; i < 3; ++i)
    {
        watch.Start();
        watch.SetPresetStopCount(watch.GetStartCount() + watch.GetFrequency() / 1000);
        watch.Stop();
    }
    EXPECT_DOUBLE_EQ(watch.GetAccumulatedMs(), 3.0);
    EXPECT_EQ(watch.GetSampleCount(), 0);
}

TEST(ThreadSlots, FixedProcessorAndCompanion)
{
    ProcessorInformation info{};
    CpuDescription cpu{};
    DetectCpuVendor(&info, &cpu);
    EXPECT_EQ(cpu.family, 15);
    EXPECT_FALSE(cpu.mmx);
    EXPECT_STREQ(cpu.model, "Pentium 4");
    EXPECT_FALSE(info.amdProcessor);
    EXPECT_FALSE(info.amdFamily6);
    EXPECT_STREQ(MemoryCopyRoutineName(2), "Standard memcpy()");
    EXPECT_EQ(MemoryCopyRoutineName(6), nullptr);
    int32_t routine = CheckMemoryCopyRoutine();
    EXPECT_TRUE(routine == 0 || routine == 2) << routine;

    EXPECT_EQ(RunHyperThreadingTest(), 0); // no companion
    SetCompanionRequestFunction(
        [](int32_t request, int32_t* answer)
        {
            *answer = request == 15 ? 1 : 0;
            return true;
        });
    EXPECT_EQ(RunHyperThreadingTest(), 1);
    SetCompanionRequestFunction([](int32_t, int32_t*) { return false; });
    EXPECT_EQ(RunHyperThreadingTest(), 0);
    SetCompanionRequestFunction(nullptr);
}
