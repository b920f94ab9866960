#include "playback/PlayState.h"
#include "platform/base/Realtime.h"
#include "model/records/ProjektInfo.h"
#include "playback/AudioOutUnit.h"
#include "devices/DeviceOptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <memory>

using namespace halmora;

TEST(PlayState, PlayFactorUnderLowLatencyMonitoring)
{
    auto project = std::make_unique<ProjektInfo>();
    project->pi_Kind = PI_KIND_ZEZ;
    SetPlayProjekt(project.get());
    // The device options as a new installation has them: the project is monitored through the
    // low-latency path.
    const uint32_t options = GetOptionWord(4);
    SetOptionWord(4, kFlags4Default);
    SetPlayFactor(0.5, 2);
    EXPECT_EQ(GetPlayFactor(0), 1.0);
    EXPECT_EQ(GetPlayFactor(1), 0.5);
    SetPlayFactor(0.0005, 2);
    EXPECT_EQ(GetPlayFactor(0), 0.0);
    SetPlayFactor(-0.2, -3);
    EXPECT_EQ(GetPlayFactor(0), -1.0);
    EXPECT_EQ(GetPlayFactor(4), 1.0);

    SetOptionWord(4, options & ~kFlags4LowLatencyMonitor);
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
    SetOptionWord(4, options);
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

namespace
{
int64_t PlayStateTestRangeRule(const ProjektInfo*, uint32_t flags) { return flags & 0x10 ? -7 : 4242; }
} // namespace

TEST(PlayState, RangeStartMultiUnitModeAndSlaving)
{
    auto project = std::make_unique<ProjektInfo>();
    project->pi_RangeInfo.ri_Left = 900;
    project->pi_RangeInfo.ri_Right = 300;
    EXPECT_EQ(GetPlayRangeStart(project.get(), 0), 300);
    EXPECT_EQ(GetPlayRangeStart(nullptr, 0), 0);
    // The computed range only with its flag and its rule; bit 4 is not passed on.
    EXPECT_EQ(GetPlayRangeStart(project.get(), kPlayUseComputedRange), 300);
    SetPlayRangeStartRule(&PlayStateTestRangeRule);
    EXPECT_EQ(GetPlayRangeStart(project.get(), kPlayUseComputedRange | 0x10), 4242);
    EXPECT_EQ(GetPlayRangeStart(project.get(), 0x10), 300);
    SetPlayRangeStartRule(nullptr);

    project->pi_Kind = PI_KIND_ZEZ;
    project->pi_OutputMode = 2;
    UpdateMultiUnitMode(project.get());
    EXPECT_EQ(GetPlayStateWords().multiUnit, 1);
    UpdateMultiUnitMode(nullptr);
    EXPECT_EQ(GetPlayStateWords().multiUnit, 1);
    project->pi_Kind = PI_KIND_WAVE;
    UpdateMultiUnitMode(project.get());
    EXPECT_EQ(GetPlayStateWords().multiUnit, 0);
    EXPECT_EQ(IsVarispeedSlaved(project.get()), 0);
}

TEST(PlayState, UnitUsedByProject)
{
    EXPECT_EQ(IsUnitUsedByProject(nullptr, 5, false, false), 1);
    UnitUseProject single;
    EXPECT_EQ(IsUnitUsedByProject(&single, 0, false, false), 1);
    EXPECT_EQ(IsUnitUsedByProject(&single, 1, false, false), 0);

    UnitUseProject p;
    p.outputMode = 2;
    UnitUseTrack plain;
    plain.outputPort = 3;
    UnitUseTrack bused;
    bused.routedToBus = true;
    bused.outputPort = 4;
    bused.routeUnits = {6};
    UnitUseTrack silent;
    silent.outputPort = 5;
    silent.rendersObjects = false;
    UnitUseTrack surround;
    surround.outputPort = 9;
    surround.extraChannels = 4;
    surround.speakerPorts = {-1, 14, 15};
    p.tracks = {plain, bused, silent, surround};
    p.clickActive = true;
    p.clickDevice = 10;
    p.sendsTimeCode = true;
    p.timeCodeDevice = 23;
    struct Case
    {
        int32_t unit;
        bool pairs;
        int32_t used;
    };
    const Case cases[] = {
        {3, false, 1},  // a track's own port
        {4, false, 0},  // the port of a track routed into a bus does not count
        {6, false, 1},  // its output route does
        {5, false, 0},  // a track that renders no objects
        {7, false, 1},  // surround speakers 14 and 15 address pair 7
        {9, false, 0},  // a surround track's own port does not count
        {14, true, 1},  // with pairs the speaker port is compared to the unit itself
        {10, false, 1}, // the click
        {11, false, 1}, // time code on device 23 (pair 11)
        {12, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsUnitUsedByProject(&p, c.unit, false, c.pairs), c.used) << c.unit;
    // A multi-unit bounce leaves surround tracks out.
    p.multiUnitBounce = true;
    EXPECT_EQ(IsUnitUsedByProject(&p, 7, false, false), 0);
    // Only active units: the unit's state.
    GetAudioOutUnit(2)->aou_State = UnitOpened;
    EXPECT_EQ(IsUnitUsedByProject(&p, 2, true, false), 1);
    EXPECT_EQ(IsUnitUsedByProject(&p, 1, true, true), 1); // pair 1 is unit 2
    EXPECT_EQ(IsUnitUsedByProject(&p, 3, true, false), 0);
    GetAudioOutUnit(2)->aou_State = UnitClosed;

    EXPECT_EQ(GetTrackOutputPort(bused), -1);
    EXPECT_EQ(IsTrackOnPort(p, plain, 3), 1);
    EXPECT_EQ(IsTrackOnPort(p, bused, 4), 0);
    EXPECT_EQ(IsTrackOnPort(single, bused, 4), 1);
}

TEST(PlayState, ClockEventsGiveTheAudiblePosition)
{
    ClearClockEvents();
    SetClockStopPosition(-1);
    EXPECT_EQ(GetClockEventValueAt(1000), 0);
    QueueClockEvent(100, 5000);
    QueueClockEvent(600, 5500);
    QueueClockEvent(300, 5200);
    EXPECT_EQ(GetClockEventValueAt(100), 0);   // strictly below t
    EXPECT_EQ(GetClockEventValueAt(101), 5000);
    EXPECT_EQ(GetClockEventValueAt(500), 5200);
    EXPECT_EQ(GetClockEventValueAt(10000), 5500);
    SetClockStopPosition(800);
    EXPECT_EQ(GetClockEventValueAt(800), 5500);
    EXPECT_EQ(GetClockEventValueAt(801), 0);
    SetClockStopPosition(-1);
    // The ring keeps the newest 64.
    for (int32_t i = 0; i < 70; ++i)
        QueueClockEvent(1000 + i, 9000 + i);
    EXPECT_EQ(GetClockEventValueAt(1007), 9006);
    EXPECT_EQ(GetClockEventValueAt(1003), 0); // its events were overwritten
    ClearClockEvents();

    // The clock runs in samples of the starting unit's rate from the start.
    AudioOutUnit* u = GetAudioOutUnit(0);
    const int32_t rate = u->aou_SampleRate;
    u->aou_SampleRate = 48000;
    StartEngineClock(u);
    SetEngineClockOffsetMs(1000.0);
    const int64_t t = GetEngineClockPosition();
    EXPECT_GE(t, 48000);
    EXPECT_LT(t, 48000 + 48000 * 5);
    SetEngineClockOffsetMs(0.0);
    StartEngineClock(nullptr); // nothing happens
    u->aou_SampleRate = rate;
}

namespace
{
void PlayStateTestSetThumb(void* bar, int32_t thumb) { *static_cast<int32_t*>(bar) = thumb; }
} // namespace

TEST(PlayState, PlayToggleKeyAndInvertedScrollBars)
{
    // The settings table is not loaded here: "OptimizeForVisuallyImpaired" reads 0.
    EXPECT_EQ(IsPlayToggleKey(32), 1);
    EXPECT_EQ(IsPlayToggleKey(13), 0);

    struct Case
    {
        int32_t code, value, result, thumb;
    };
    // max 10, step 3, thumb argument 4; thumb -1: not moved.
    const Case cases[] = {
        {0, 5, 6, 4},  {0, 10, 10, 0}, {1, 5, 4, 6},  {1, 0, 0, 10}, {2, 5, 8, 2}, {2, 8, 8, 2},
        {3, 5, 2, 8},  {3, 2, 2, 8},   {4, 5, 6, 4},  {5, 5, 6, 4},  {6, 5, 10, 0}, {7, 5, 0, 10},
        {8, 5, 5, -1},
    };
    for (const Case& c : cases)
    {
        int32_t bar = -1;
        EXPECT_EQ(ScrollBarStep(c.code, 4, &bar, &PlayStateTestSetThumb, 10, c.value, 3), c.result) << c.code;
        EXPECT_EQ(bar, c.thumb) << c.code;
    }
    EXPECT_EQ(ScrollBarStep(0, 4, nullptr, &PlayStateTestSetThumb, 10, 5, 3), 0);
}

// The "Play" thread only tries the speed record's lock: a busy record costs the unit its advance
// for one block, whose frames are counted at the next one, and the queries answer what the
// unit last adopted.
TEST(PlayState, ABusySpeedRecordDelaysTheAdvanceOfARealtimeThreadByOneBlock)
{
    AudioOutUnit* a = GetAudioOutUnit(3);
    AudioOutUnit* b = GetAudioOutUnit(4);
    a->aou_CurrentBlockFrames = b->aou_CurrentBlockFrames = 256;
    a->aou_SpeedOwedFrames = b->aou_SpeedOwedFrames = 0;
    SetSpeedTarget(1.0);
    ASSERT_TRUE(RegisterUnitSpeed(a));
    ASSERT_TRUE(RegisterUnitSpeed(b));
    AdvanceUnitSpeed(a); // a leads at 256
    SetSpeedTarget(0.5);
    std::atomic<int32_t> step{0};
    std::thread holder([&step] {
        HoldSpeedRecordForTesting(true);
        step.store(1);
        while (step.load() != 2)
            std::this_thread::yield();
        HoldSpeedRecordForTesting(false);
    });
    while (step.load() != 1)
        std::this_thread::yield();
    {
        const rt::RealtimeSection section;
        EXPECT_FALSE(AdvanceUnitSpeed(b));
        EXPECT_EQ(b->aou_SpeedOwedFrames, 256);
        EXPECT_EQ(GetUnitSpeed(b), b->aou_Speed);
        EXPECT_EQ(UnitSpeedChanged(b), 0);
    }
    step.store(2);
    holder.join();
    ASSERT_TRUE(AdvanceUnitSpeed(b)); // b has played 512: the owed block counts
    EXPECT_EQ(b->aou_SpeedOwedFrames, 0);
    AdvanceUnitSpeed(a); // a (256) is behind b, so it does not adopt the new target
    EXPECT_EQ(GetUnitSpeed(a), 1.0);
    AdvanceUnitSpeed(b); // b leads and adopts it at 512
    EXPECT_EQ(GetUnitSpeed(b), 0.5);
    AdvanceUnitSpeed(a); // a reaches 512
    EXPECT_EQ(GetUnitSpeed(a), 0.5);
    EXPECT_TRUE(UnregisterUnitSpeed(a));
    EXPECT_TRUE(UnregisterUnitSpeed(b));
    SetSpeedTarget(1.0);
}

TEST(PlayState, SpeedChangesReachEveryUnitAtTheSamePlayedPosition)
{
    AudioOutUnit* a = GetAudioOutUnit(3);
    AudioOutUnit* b = GetAudioOutUnit(4);
    a->aou_CurrentBlockFrames = b->aou_CurrentBlockFrames = 256;
    a->aou_FadeFlags = b->aou_FadeFlags = 0;
    SetSpeedTarget(1.0);
    ASSERT_TRUE(RegisterUnitSpeed(a));
    ASSERT_TRUE(RegisterUnitSpeed(b));
    EXPECT_TRUE(RegisterUnitSpeed(a)); // again: the same entry
    EXPECT_FALSE(RegisterUnitSpeed(nullptr));
    for (int32_t i = 0; i < 3; ++i)
        AdvanceUnitSpeed(a); // a has played 768 frames
    AdvanceUnitSpeed(b);     // b 256

    // While units are registered a new target waits for the leading unit.
    SetSpeedTarget(0.5);
    EXPECT_EQ(GetSpeedCurrent(), 1.0);
    EXPECT_EQ(GetUnitSpeed(b), 1.0);
    ASSERT_TRUE(AdvanceUnitSpeed(a)); // a leads: adopts 0.5 at 768 and queues it there
    EXPECT_EQ(GetSpeedCurrent(), 0.5);
    EXPECT_EQ(GetUnitSpeed(a), 0.5);
    EXPECT_EQ(a->aou_Speed, 0.5);
    EXPECT_EQ(UnitSpeedChanged(a), 1);
    EXPECT_EQ(GetQueuedSpeedChanges(), 1);
    for (int64_t played : {256, 512})
    {
        AdvanceUnitSpeed(b);
        EXPECT_EQ(GetUnitSpeed(b), 1.0) << played;
    }
    AdvanceUnitSpeed(b); // b reaches 768
    EXPECT_EQ(GetUnitSpeed(b), 0.5);
    EXPECT_EQ(UnitSpeedChanged(b), 1);
    EXPECT_EQ(GetQueuedSpeedChanges(), 1); // b stands at it, not past it
    AdvanceUnitSpeed(a);
    EXPECT_EQ(GetQueuedSpeedChanges(), 0); // every unit has passed it
    EXPECT_EQ(UnitSpeedChanged(a), 0);
    EXPECT_EQ(UnitDirectionChanged(a), 0);
    EXPECT_EQ(a->aou_FadeFlags, 0u);

    // Standstill fades out, leaving it fades in; a direction change fades out.
    SetSpeedTarget(0.0005);
    AdvanceUnitSpeed(a);
    AdvanceUnitSpeed(b);
    AdvanceUnitSpeed(b);
    EXPECT_EQ(a->aou_FadeFlags & 0x10, 0x10u);
    EXPECT_EQ(b->aou_FadeFlags & 0x10, 0x10u);
    a->aou_FadeFlags = b->aou_FadeFlags = 0;
    SetSpeedTarget(-1.0);
    AdvanceUnitSpeed(a);
    EXPECT_EQ(a->aou_FadeFlags, 0x14u);
    EXPECT_EQ(UnitDirectionChanged(a), 1);

    // Unregistering the last unit drops the queue; the factors become the target.
    EXPECT_TRUE(UnregisterUnitSpeed(a));
    EXPECT_FALSE(UnregisterUnitSpeed(a));
    EXPECT_TRUE(UnregisterUnitSpeed(b));
    EXPECT_EQ(GetSpeedCurrent(), -1.0);
    EXPECT_EQ(GetQueuedSpeedChanges(), 0);
    EXPECT_FALSE(ClearSpeedEntries());
    EXPECT_FALSE(AdvanceUnitSpeed(a));
    EXPECT_EQ(GetUnitSpeed(a), -1.0);
    EXPECT_EQ(GetUnitSpeed(nullptr), 1.0);

    // At most ten changes stay queued before one is added; dropped ones become the base.
    for (int32_t i = 1; i <= 12; ++i)
        QueueSpeedChange(0.1 * i, 10 * i);
    EXPECT_EQ(GetQueuedSpeedChanges(), 11);
    EXPECT_DOUBLE_EQ(SpeedAtPosition(15, -1), 0.1);
    EXPECT_DOUBLE_EQ(SpeedAtPosition(45, -1), 0.4);
    EXPECT_DOUBLE_EQ(SpeedAtPosition(45, 40), 0.4); // changes below 40 leave the queue
    EXPECT_EQ(GetQueuedSpeedChanges(), 9);
    RegisterUnitSpeed(a);
    UnregisterUnitSpeed(a);
    EXPECT_EQ(GetQueuedSpeedChanges(), 0);
    SetSpeedTarget(1.0);
    a->aou_Speed = b->aou_Speed = 1.0;
    a->aou_FadeFlags = b->aou_FadeFlags = 0;
}
