#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/LowLatencyMonitor.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "dsp/BounceState.h"

#include <gtest/gtest.h>

#include <utility>

namespace
{
using namespace halmora;

constexpr uint32_t kOn = 0x20000 | 0x40000 | 0x100000; // ASIO, low-latency monitoring, the driver path

struct Case
{
    const char* what;
    uint32_t flags4;
    uint32_t flags8;
    uint64_t bounce;
    DWORD projectFlags;
    DWORD engineState;
    DWORD trackFlags;
    DWORD trackState;
    uint32_t options;
    int32_t expected;
};

// The rule in its order: device and monitoring switches, a running bounce, the project's and the
// track's exclusions, a low-latency bounce, then the buffer test when asked for.
TEST(LowLatencyMonitor, TheSwitchesTheBounceAndTheExclusionsDecideInOrder)
{
    const Case cases[] = {
        {"all switches on", kOn, 0, 0, 0, 0, 0, 0, 0, 1},
        {"not ASIO", kOn & ~0x20000u, 0, 0, 0, 0, 0, 0, 0, 0},
        {"monitoring off", kOn & ~0x40000u, 0, 0, 0, 0, 0, 0, 0, 0},
        {"driver path off", kOn & ~0x100000u, 0, 0, 0, 0, 0, 0, 0, 0},
        {"an offline bounce", kOn, 0, 0x1, 0, 0, 0, 0, 0, 0},
        {"a low-latency bounce", kOn, 0, 0x40, 0, 0, 0, 0, 0, 2},
        {"project flag 26", kOn, 0, 0, 1u << 26, 0, 0, 0, 0, 0},
        {"engine state bit 10", kOn, 0, 0, 0, 1u << 10, 0, 0, 0, 0},
        {"track exclusions asked and on", kOn | 0x200000, 0, 0, 0, 0, 0, 0, 0x400000, 0},
        {"track exclusions asked, off", kOn, 0, 0, 0, 0, 0, 0, 0x400000, 1},
        {"economy track", kOn, 0, 0, 0, 0, SIT_ECONOMY, 0, 0, 0},
        {"economy bus", kOn, 0, 0, 0, 0, SIT_ECONOMY, 0x2, 0, 1},
        {"buffer rule switched off", kOn, 0x800000, 0, 0, 0, 0, 0, 0x40000, 0},
    };
    for (const Case& c : cases)
    {
        ResetDeviceOptions();
        SetOptionWord(4, c.flags4);
        SetOptionWord(8, c.flags8);
        SetActiveBounceFlags(c.bounce);
        SetBounceStateWord(c.bounce ? 1 : 0);
        ProjektInfo project{};
        project.pi_Kind = PI_KIND_ZEZ;
        project.pi_Flags = c.projectFlags;
        project.pi_EngineState = c.engineState;
        SampleInfo track{};
        track.si_TrackFlags = c.trackFlags;
        track.si_State = c.trackState;
        EXPECT_EQ(GetLowLatencyMonitorMode(&project, &track, c.options), c.expected) << c.what;
    }
    SetActiveBounceFlags(0);
    SetBounceStateWord(0);

    // Asked for, the driver's buffer must be there and fit the engine block.
    ResetDeviceOptions();
    SetOptionWord(4, kOn);
    ProjektInfo zez{};
    zez.pi_Kind = PI_KIND_ZEZ;
    const int32_t saved = GetAsioEngine().bufferSize;
    for (const auto& [buffer, expected] : {std::pair{0, 0}, std::pair{256, 1}, std::pair{8192, 0}})
    {
        GetAsioEngine().bufferSize = buffer;
        EXPECT_EQ(GetLowLatencyMonitorMode(&zez, nullptr, kLowLatencyOptionBufferFits), expected) << buffer;
    }
    GetAsioEngine().bufferSize = saved;

    ProjektInfo wave{};
    wave.pi_Kind = PI_KIND_WAVE;
    EXPECT_EQ(GetLowLatencyMonitorMode(&wave), 0) << "only virtual projects";
    ResetDeviceOptions();
}
} // namespace
