#include "model/ProjektInfo.h"
#include "playback/AudioOutUnit.h"
#include "playback/PlayState.h"

#include <gtest/gtest.h>

#include <memory>

using namespace halmora;

namespace
{
int32_t PlayStateTestLowLatencyOn(const ProjektInfo*) { return 1; }
} // namespace

TEST(PlayState, PlayFactorUnderLowLatencyMonitoring)
{
    auto project = std::make_unique<ProjektInfo>();
    SetPlayProjekt(project.get());
    SetLowLatencyModeQuery(&PlayStateTestLowLatencyOn);
    SetPlayFactor(0.5, 2);
    EXPECT_EQ(GetPlayFactor(0), 1.0);
    EXPECT_EQ(GetPlayFactor(1), 0.5);
    SetPlayFactor(0.0005, 2);
    EXPECT_EQ(GetPlayFactor(0), 0.0);
    SetPlayFactor(-0.2, -3);
    EXPECT_EQ(GetPlayFactor(0), -1.0);
    EXPECT_EQ(GetPlayFactor(4), 1.0);

    SetLowLatencyModeQuery(nullptr);
    SetPlayFactor(-1.5, -3);
    EXPECT_EQ(GetPlayFactor(0), -1.5);
    EXPECT_EQ(GetPlayFactor(1), 1.0);
    // With a pending ramp only the target moves.
    SetSpeedRampPending(true);
    SetPlayFactor(2.0, 2);
    EXPECT_EQ(GetPlayFactor(0), -1.5);
    SetSpeedRampPending(false);
    ReversePlayDirection();
    EXPECT_EQ(GetPlayFactor(0), 1.5);
    SetPlayFactor(1.0, 8);
    SetPlayProjekt(nullptr);
}

TEST(PlayState, UnitsPortsAndPositions)
{
    SetOutputDeviceCounts(4, 1);
    EXPECT_EQ(GetAudioOutUnitCount(0), 5);
    EXPECT_EQ(GetPortDeviceIndex(-3), -3);
    EXPECT_EQ(GetPortDeviceIndex(2), 2);
    EXPECT_EQ(GetPortDeviceIndex(40), 0); // unmapped: the first entry's device

    auto project = std::make_unique<ProjektInfo>();
    project->pi_RangeInfo.ri_Left = 777;
    SetMultiUnitWord(0);
    AudioOutUnit* unit = GetActiveAudioOutUnit(project.get(), 32);
    ASSERT_EQ(unit, GetAudioOutUnit(0));
    EXPECT_EQ(GetActiveAudioOutUnit(nullptr, 0), nullptr);
    unit->aou_PlayPosition = -1;
    EXPECT_EQ(GetPlayPosition(project.get(), 0), 777);
    EXPECT_EQ(GetPlayPosition(project.get(), 1), -1);
    unit->aou_PlayPosition = 1234;
    EXPECT_EQ(GetPlayPosition(project.get(), 0), 1234);
    unit->aou_PlayPosition = -1;

    SetMultiUnitWord(1);
    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
        GetAudioOutUnit(i)->aou_Master = 0; // an earlier bounce may have left unit 0 the master
    EXPECT_EQ(GetActiveAudioOutUnit(project.get(), 0), nullptr); // no master unit
    GetAudioOutUnit(3)->aou_Master = 1;
    EXPECT_EQ(GetActiveAudioOutUnit(project.get(), 0), GetAudioOutUnit(3));
    EXPECT_EQ(FindUnitForPort(2), GetAudioOutUnit(2));
    GetAudioOutUnit(3)->aou_Master = 0;
    SetMultiUnitWord(0);
    EXPECT_EQ(FindRunningUnitForPort(1), nullptr); // nothing plays
    SetOutputDeviceCounts(0, 0);

    const int32_t values[] = {4, 9, 9, 2};
    EXPECT_EQ(FindIntInArray(9, values, 4), 1);
    EXPECT_EQ(FindIntInArray(5, values, 4), -1);
    EXPECT_EQ(IsIntInArray(2, values, 4), 1);
    EXPECT_EQ(GetProjektSampleRate(nullptr), 1);
}
