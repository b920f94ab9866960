#include "osal/PerformanceMonitor.h"
#include "osal/ProgramPaths.h"

#include "TempFolder.h"
#include "platform/kernel/Time.h"
#include "platform/profile/PrivateProfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using halmora::osal::PerformanceGraphState;
using halmora::osal::PerformanceRecorder;

TEST(PerformanceMonitor, TicksNeedAMonitorAndRingsWrap)
{
    auto& r = PerformanceRecorder(PERF_CURVE_ASIO_TOTAL);
    RecordPerformanceTicks(PERF_CURVE_ASIO_TOTAL, 5000);
    EXPECT_EQ(r.ring.load(), nullptr);
    {
        PerformanceGraphState monitor;
        monitor.AllocateRings(); // curve 2 is shown by default
        ASSERT_NE(r.ring.load(), nullptr);
        LARGE_INTEGER f{};
        ASSERT_TRUE(QueryPerformanceFrequency(&f));
        RecordPerformanceTicks(PERF_CURVE_ASIO_TOTAL, f.QuadPart / 200); // 5 ms
        EXPECT_EQ(r.ring.load()[0].load(), 5000);
        for (int i = 1; i < PERF_RING_CAPACITY + 3; ++i) RecordPerformanceValue(PERF_CURVE_ASIO_TOTAL, i);
        EXPECT_EQ(r.writeIndex.load(), 3);
        EXPECT_EQ(r.ring.load()[0].load(), PERF_RING_CAPACITY);
        EXPECT_EQ(r.ring.load()[2].load(), PERF_RING_CAPACITY + 2);

        // A writer already inside makes a colliding value drop; the ring stays as it was.
        r.writers.fetch_add(1);
        RecordPerformanceValue(PERF_CURVE_ASIO_TOTAL, -1);
        r.writers.fetch_sub(1);
        EXPECT_EQ(r.writeIndex.load(), 3);
        EXPECT_NE(r.ring.load()[3].load(), -1);
    }
    EXPECT_EQ(r.ring.load(), nullptr);
    RecordPerformanceValue(PERF_CURVE_ASIO_TOTAL, 1); // no ring: nothing happens
    RecordPerformanceValue(99, 1);
}

TEST(PerformanceMonitor, ConcurrentWritersKeepTheRingConsistent)
{
    PerformanceGraphState monitor;
    monitor.AllocateRings();
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&go] {
            while (!go.load()) {}
            for (int i = 0; i < 20000; ++i) RecordPerformanceValue(PERF_CURVE_ASIO_TOTAL, 7);
        });
    go = true;
    for (auto& w : writers) w.join();
    const auto& r = PerformanceRecorder(PERF_CURVE_ASIO_TOTAL);
    EXPECT_EQ(r.writers.load(), 0);
    EXPECT_GE(r.writeIndex.load(), 0);
    EXPECT_LT(r.writeIndex.load(), PERF_RING_CAPACITY);
}

TEST(PerformanceMonitor, TimerScalesAndReports)
{
    PerformanceGraphState monitor;
    monitor.AllocateRings();
    for (int v : {200, 0, 900}) RecordPerformanceValue(PERF_CURVE_ASIO_TOTAL, v);
    auto tick = monitor.OnTimer();
    EXPECT_FLOAT_EQ(tick.verticalMax, 1000.0f); // values below 1000 keep the range at 1000
    ASSERT_TRUE(tick.textsChanged);
    EXPECT_EQ(tick.texts[2], "900 / 200");
    EXPECT_FALSE(monitor.OnTimer().textsChanged);

    RecordPerformanceValue(PERF_CURVE_ASIO_TOTAL, 5000);
    EXPECT_FLOAT_EQ(monitor.OnTimer().verticalMax, 5000.0f);
    monitor.SetOffset(2, 100.0f);
    RecordPerformanceValue(PERF_CURVE_ASIO_TOTAL, 6000);
    EXPECT_FLOAT_EQ(monitor.OnTimer().verticalMax, 6100.0f);

    // When the peak leaves the display the range is recomputed from what is shown.
    monitor.SetDataLength(2);
    RecordPerformanceValue(PERF_CURVE_ASIO_TOTAL, 3000);
    EXPECT_FLOAT_EQ(monitor.OnTimer().verticalMax, 3100.0f);
}

TEST(PerformanceMonitor, SlotButtonsAndKnob)
{
    PerformanceGraphState monitor;
    monitor.ClickSlot(1, true, false); // 1 -> 0
    EXPECT_EQ(monitor.SlotCurve(1), 0);
    monitor.ClickSlot(1, true, false); // 0 -> 31 with Shift
    EXPECT_EQ(monitor.SlotCurve(1), 31);
    monitor.ClickSlot(1, false, false); // 31 -> 0
    EXPECT_EQ(monitor.SlotCurve(1), 0);
    EXPECT_TRUE(monitor.Display(0).shown);
    EXPECT_FALSE(monitor.Display(31).shown);

    monitor.ClickSlot(0, false, true); // Ctrl on the first slot: 0 -> 24, then 25 and 26
    EXPECT_EQ(monitor.SlotCurve(0), 24);
    EXPECT_EQ(monitor.SlotCurve(1), 25);
    EXPECT_EQ(monitor.SlotCurve(2), 26);
    monitor.ClickSlot(0, false, true);
    EXPECT_EQ(monitor.SlotCurve(0), 0);
    EXPECT_EQ(monitor.SlotCurve(1), 4);
    EXPECT_EQ(monitor.SlotCurve(2), 3);
    EXPECT_FALSE(monitor.Display(26).shown);
    monitor.ClickSlot(2, false, true); // Ctrl on another slot changes nothing
    EXPECT_EQ(monitor.SlotCurve(2), 3);

    EXPECT_EQ(PerformanceGraphState::IntervalForKnob(0), 1000);
    EXPECT_EQ(PerformanceGraphState::IntervalForKnob(100), 100);
    EXPECT_EQ(PerformanceGraphState::IntervalForKnob(200), 10);
    EXPECT_EQ(PerformanceCurveName(8, true), "C Asio Lock Fail");
    EXPECT_EQ(PerformanceCurveName(2, true), "Asio Total");
}

TEST(PerformanceMonitor, SettingsRoundTrip)
{
    OsalTempFolder tmp;
    const std::string file = tmp.Write("PerfGraph.ini", "[PerfGraph]\nGraph0=40\nGraph1=7\nDataLen=500\n");
    PerformanceGraphState a;
    a.ReadSettings(file);
    EXPECT_EQ(a.SlotCurve(0), 0); // out of range: ignored
    EXPECT_EQ(a.SlotCurve(1), 7);
    EXPECT_EQ(a.DataLength(), 500);
    EXPECT_TRUE(a.Display(2).shown);
    a.SetOffset(1, 12.5f);
    a.ToggleAutoScale();
    a.WriteSettings(file);
    char text[64];
    GetPrivateProfileStringA("PerfGraph", "Scale7", "", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "12.500000");

    PerformanceGraphState b;
    b.ReadSettings(file);
    EXPECT_FLOAT_EQ(b.Display(7).offset, 12.5f);
    EXPECT_FALSE(b.AutoScale());
}

TEST(DebugDialog, StatusDecidesTheReopening)
{
    OsalTempFolder tmp;
    OsalUseProgramFolder(tmp.Mkdir("prog"), std::string(), tmp.Path() + "config");

    EXPECT_TRUE(IsDebugDialogClosed(2475, "yqdbgdlg.ini")); // no file
    const std::string file = halmora::osal::DebugDialogSettingsFile("yqdbgdlg.ini");
    halmora::osal::WriteDebugDialogState(file, 2475, RECT{10, 20, 300, 400}, true);
    EXPECT_FALSE(IsDebugDialogClosed(2475, "yqdbgdlg.ini"));
    EXPECT_TRUE(IsDebugDialogClosed(2476, "yqdbgdlg.ini"));
    RECT r{};
    ASSERT_TRUE(halmora::osal::ReadDebugDialogPlacement(file, 2475, r));
    EXPECT_EQ(r.right, 300);
    halmora::osal::WriteDebugDialogState(file, 2475, r, false);
    EXPECT_TRUE(IsDebugDialogClosed(2475, "yqdbgdlg.ini"));
    char text[64];
    GetPrivateProfileStringA("dbgdlg_2475", "placement", "", text, sizeof text, file.c_str());
    EXPECT_STREQ(text, "10 20 300 400");
    halmora::osal::ResetProgramPathEnvironment();
}
} // namespace
