// The driver's thread allocates nothing once the driver runs: the routine takes its buffers
// from the start, the slot ring and the record units are plain words.
#include "DeviceTestSupport.h"

#include "devices/WaveOut.h"
#include "platform/testing/CountingAllocator.h"
#include "recording/RecordInputs.h"

#include <atomic>

namespace
{
std::atomic<uint32_t> g_countedThread{0};
std::atomic<int64_t> g_driverAllocations{0};
[[maybe_unused]] void CountDriverThreadAllocation()
{
    const uint32_t counted = g_countedThread.load(std::memory_order_relaxed);
    if (counted != 0 && counted == GetCurrentThreadId())
        g_driverAllocations.fetch_add(1, std::memory_order_relaxed);
}
// The playback engine's side of the blocks (its completion entry and its wake-up).
void NoAllocationWomDone(HWAVEOUT, WAVEHDR*, int32_t) {}
void NoAllocationWake() {}
} // namespace

HALMORA_COUNTING_ALLOCATOR(CountDriverThreadAllocation)

namespace
{
using namespace halmora;

class NoAllocationTest : public devicetest::DeviceFixture
{
};

TEST_F(NoAllocationTest, TheDriverThreadAllocatesNothingAfterTheStart)
{
    if (!HALMORA_COUNTING_ALLOCATOR_ACTIVE)
        GTEST_SKIP() << "the thread sanitizer's allocator cannot be counted";
    InitDeviceUnits();
    halmora::seams::Install(halmora::ProvidedRecordingServices());
    DeviceEngineServices engine{};
    engine.womDone = &NoAllocationWomDone;
    engine.wakePlaybackThread = &NoAllocationWake;
    InstallDeviceEngineServices(engine);
    control->SetSetting("inputs", "4");
    control->SetSetting("outputs", "4");
    ASSERT_EQ(StartAsioDriver(), 1);
    // A unit playing pair 0 with blocks that keep coming back, and a recording into a unit's
    // pre-record ring.
    WaveOutUnit* u = GetWaveOutUnit(0);
    u->engine->aou_Device = 0;
    u->engine->aou_State = UnitStarted;
    u->engine->aou_BufferCount = 2;
    u->engine->aou_BlockBytes = 64 * 4;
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
    g_countedThread.store(GetAsioEngine().driverThread.load());
    for (int32_t round = 0; round < 100; ++round)
    {
        for (int32_t b = 0; b < 2; ++b)
            WriteWaveOutBlock(u, nullptr, &headers[b]);
        ASSERT_EQ(control->RunPeriods(2), 2);
    }
    g_countedThread.store(0);
    EXPECT_EQ(g_driverAllocations.load(), 0);
    EXPECT_GT(unit->ru_PreFill.load(), 1);
    u->engine->aou_State = UnitClosed;
    GetDeviceLayerState().asioPlayRunning.store(false);
    SetOptionBits(10, 0x1, false);
    ClearRecordUnits();
}
} // namespace
