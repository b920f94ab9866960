// The real-time check of this test program (platform/testing/RealtimeCheck.h): what device
// callbacks, the "Play" thread and the render workers allocate or wait for in their real-time
// sections is counted (PlaybackDeviceTest.cpp plays projects under it). Here: the ASIO
// driver's thread allocates nothing once the driver runs: the routine takes its buffers from
// the start, the slot ring and the record units are plain words.
#include "DeviceTestSupport.h"

#include "devices/EngineClient.h"
#include "playback/AudioOutUnit.h"
#include "playback/DeviceClient.h"
#include "devices/WaveOut.h"
#include "platform/base/Realtime.h"
#include "platform/testing/RealtimeCheck.h"
#include "recording/DeviceRecordClient.h"
#include "recording/RecordInputs.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

HALMORA_REALTIME_CHECK_HOOKS()

namespace
{
// The driver's thread is counted as a whole, outside its periods too.
std::atomic<uint32_t> g_countedThread{0};
bool IsCountedDriverThread()
{
    const uint32_t counted = g_countedThread.load(std::memory_order_relaxed);
    return counted != 0 && counted == GetCurrentThreadId();
}
// The playback engine's side of the blocks (its completion entry and its wake-up).
void NoAllocationWomDone(WAVEHDR*, int32_t) {}
void NoAllocationWake() {}
} // namespace

namespace
{
using namespace halmora;

class NoAllocationTest : public devicetest::DeviceFixture
{
};

TEST_F(NoAllocationTest, TheDriverThreadAllocatesNothingAfterTheStart)
{
    if (!HALMORA_REALTIME_CHECK_ACTIVE)
        GTEST_SKIP() << "the thread sanitizer's allocator cannot be counted";
    InitDeviceUnits();
    halmora::RegisterRecordingWithDevices();
    DeviceEngineClient engine{};
    engine.blockDone = &NoAllocationWomDone;
    engine.wake = &NoAllocationWake;
    halmora::OverrideEngineClient(engine);
    control->SetSetting("inputs", "4");
    control->SetSetting("outputs", "4");
    ASSERT_EQ(StartAsioDriver(), 1);
    // A unit playing pair 0 with blocks that keep coming back, and a recording into a unit's
    // pre-record ring.
    WaveOutUnit* u = GetWaveOutUnit(0);
    GetAudioOutUnit(u->index)->aou_Device = 0;
    GetAudioOutUnit(u->index)->aou_State = UnitStarted;
    GetAudioOutUnit(u->index)->aou_BufferCount = 2;
    GetAudioOutUnit(u->index)->aou_BlockBytes = 64 * 4;
    u->aou_hWaveOut = AsioWaveOutHandle();
    std::vector<int16_t> block(2 * 64 * 2, 1000);
    WAVEHDR headers[2] = {};
    for (int32_t b = 0; b < 2; ++b)
    {
        u->aou_Data[b] = reinterpret_cast<uint8_t*>(block.data() + 128 * b);
        u->aou_Hdr[b] = &headers[b];
        headers[b].lpData = reinterpret_cast<LPSTR>(u->aou_Data[b]);
    }
    std::vector<uint8_t> ring(4096);
    RecordUnit* unit = GetRecordUnit(1);
    unit->ru_Device.store(1);
    unit->ru_PreBuf = ring.data();
    unit->ru_PreSize = 4096;
    unit->ru_PreFill.store(1);
    unit->ru_Channels = 2;
    unit->ru_BytesPerSample = 2;
    unit->ru_PreStart[0] = unit->ru_PreStart[1] = -1;
    SetOptionBits(10, 0x1, true);
    StartAudioOutput(nullptr, 0);

    ASSERT_EQ(control->RunPeriods(2), 2); // the thread's set-up on its first callback
    rtcheck::Reset();
    rtcheck::SetExtraThreadPredicate(&IsCountedDriverThread);
    g_countedThread.store(GetAsioEngine().driverThread.load());
    for (int32_t round = 0; round < 100; ++round)
    {
        for (int32_t b = 0; b < 2; ++b)
            WriteWaveOutBlock(u, nullptr, &headers[b]);
        ASSERT_EQ(control->RunPeriods(2), 2);
    }
    g_countedThread.store(0);
    rtcheck::SetExtraThreadPredicate(nullptr);
    const rtcheck::Counts counts = rtcheck::Take();
    // Waits are not asked about here: outside its periods the simulated driver's thread waits
    // for the test to run the next ones.
    EXPECT_EQ(counts.n[rtcheck::Allocation], 0) << counts.Describe();
    // Its periods (the buffer switch, a real-time section) wait for nothing either.
    rtcheck::Reset();
    for (int32_t round = 0; round < 20; ++round)
    {
        for (int32_t b = 0; b < 2; ++b)
            WriteWaveOutBlock(u, nullptr, &headers[b]);
        ASSERT_EQ(control->RunPeriods(2), 2);
    }
    const rtcheck::Counts periods = rtcheck::Take();
    EXPECT_EQ(periods.Total(), 0) << periods.Describe();
    EXPECT_GT(unit->ru_PreFill.load(), 1);
    GetAudioOutUnit(u->index)->aou_State = UnitClosed;
    GetDeviceLayerState().asioPlayRunning.store(false);
    SetOptionBits(10, 0x1, false);
    ClearRecordUnits();
}
// The check itself: inside a real-time section an allocation, its release, a blocking lock and
// a sleep are counted, a try-lock and a permitted wait are not, and nothing outside is.
TEST(RealtimeCheck, CountsWhatARealtimeSectionAllocatesAndWaitsFor)
{
    if (!HALMORA_REALTIME_CHECK_ACTIVE)
        GTEST_SKIP() << "the thread sanitizer owns the functions the check replaces";
    static int* volatile sink = nullptr;
    std::mutex m;
    rtcheck::Reset();
    sink = new int[4];
    delete[] sink;
    m.lock();
    m.unlock();
    {
        const rt::RealtimeSection section;
        sink = new int[4];
        delete[] sink;
        m.lock();
        m.unlock();
        if (m.try_lock())
            m.unlock();
        {
            const rt::PermittedWait permitted;
            m.lock();
            m.unlock();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1));
    }
    const rtcheck::Counts c = rtcheck::Take();
    EXPECT_EQ(c.n[rtcheck::Allocation], 1) << c.Describe();
    EXPECT_EQ(c.n[rtcheck::Release], 1);
    EXPECT_EQ(c.n[rtcheck::LockWait], 1);
    EXPECT_EQ(c.n[rtcheck::Sleep], 1);
    EXPECT_NE(c.Describe().find("-- allocations, seen at:"), std::string::npos) << c.Describe();
}
} // namespace
