// Punch and loop recording on the simulated wave-in device: a recording in the toggle record
// mode writes only from the block of the punch-in to the punch-out plus the
// post-record time, and the pass becomes an object at the punch-in; laps of a loop become one
// take each; the take files read back with sox. Also the punch markers and the punch queries.
#include "RecordProjectFixture.h"

#include "devices/DeviceOptions.h"
#include "formats/MarkerRecords.h"
#include "model/records/MarkerListEntry.h"
#include "playback/PlayState.h"
#include "playback/Transport.h"
#include "platform/kernel/Time.h"
#include "recording/RecordBlockInternal.h"
#include "recording/RecordInputs.h"
#include "recording/RecordPunch.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/seams/EditServices.h"

#include <cstring>

namespace
{
using namespace recordprojecttest;

constexpr uint32_t kToggleMode = 0x4;
constexpr uint32_t kLiveInput = 0x8;
constexpr uint32_t kMarkerMode = 0x40; // "Flags8"
constexpr int64_t kBlock = 4096;

// The edit range and the engine's play range as the edit operations and the playback engine
// answer them for a plain marked range (neither is linked into the record engine's tests).
RecordRange g_playRange;
bool TestEditRange(ProjektInfo* p, int32_t, int64_t* start, int64_t* end)
{
    *start = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
    *end = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
    return true;
}
bool TestPlayRange(int64_t* start, int64_t* end)
{
    *start = g_playRange.start;
    *end = g_playRange.end;
    return true;
}

class RecordPunchTest : public RecordProjectFixture
{
protected:
    void SetUp() override
    {
        RecordProjectFixture::SetUp();
        savedEditRange = halmora::seams::ReplaceSlot(&halmora::seams::EditServices::editRange, &TestEditRange);
        savedPlayRange = halmora::seams::ReplaceSlot(&halmora::seams::PlaybackServices::playRange, &TestPlayRange);
        g_playRange = RecordRange{};
        WritePrivateProfileStringA("Record", "PostRecordingLen", "0", halmora::model::SettingsProgramProfile());
    }
    // The toggle record mode's recording runs with playback, which the record engine's tests do
    // not link: the units start as a recording without it, then the toggle mode (and the loop
    // mode's range) is switched on before the first block, as the record toggle finds them.
    void StartToggle(ProjektInfo* p)
    {
        StartProject(p, 0);
        SetOptionBits(1, kToggleMode, true);
        SetLoopRangeForRecord(p);
    }
    void TearDown() override
    {
        halmora::seams::ReplaceSlot(&halmora::seams::EditServices::editRange, savedEditRange);
        halmora::seams::ReplaceSlot(&halmora::seams::PlaybackServices::playRange, savedPlayRange);
        SetOptionBits(1, kToggleMode | kLiveInput | kObjectRecording, false);
        SetOptionBits(8, kMarkerMode, false);
        SetOptionBits(halmora::kSyncOptionWord, 0x1, false);
        RecordProjectFixture::TearDown();
    }
    static std::vector<uint8_t> Frames(int64_t first, int64_t count)
    {
        return PatternBytes(count, 2, first);
    }
    void ExpectTakeHolds(const RecordUnit* u, int64_t first, int64_t count)
    {
        const auto raw = SoxRaw(TakePath(u, 0), 16);
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->size(), static_cast<size_t>(count * 4));
        EXPECT_TRUE(*raw == Frames(first, count)) << "the take holds input frames " << first << " .. " << first + count;
    }
    decltype(halmora::seams::EditServices::editRange) savedEditRange = nullptr;
    decltype(halmora::seams::PlaybackServices::playRange) savedPlayRange = nullptr;
};

TEST_F(RecordPunchTest, APunchRecordsFromThePunchInToThePunchOutAndThePostRecordTime)
{
    constexpr int64_t kFrames = 16 * kBlock;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(1, kObjectRecording, true);
    SetOptionBits(8, kMarkerMode, true);
    WritePrivateProfileStringA("Record", "PostRecordingLen", "100", halmora::model::SettingsProgramProfile());
    ProjektInfo* p = Zez(2);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    ASSERT_TRUE(SetPunchMarker(p, kSetPunchIn, 10000));
    ASSERT_TRUE(SetPunchMarker(p, kSetPunchOut, 30000));
    // The record toggle's start: writing after a punch-in.
    GetRecordSession().recordStateWord.store(0x402);
    StartToggle(p);
    RecordUnit* u = GetRecordUnit(0);
    RunDeviceBuffers(u, 16);
    EXPECT_EQ(u->ru_StartPos, 10000) << "the pass starts at the punch-in";
    // Block 2 holds the punch-in, block 7 the punch-out; 100 ms after it (4800 frames) reach
    // into block 9.
    EXPECT_EQ(u->ru_PunchSrc[0], 10000 - 2 * kBlock);
    EXPECT_EQ(u->ru_PunchDst[0], 30000 - 2 * kBlock);
    EXPECT_EQ(u->ru_Punch[0].rp_State, RU_PUNCH_OUT);
    EXPECT_EQ(u->ru_RecLen[0], 8 * kBlock);
    EXPECT_EQ(u->ru_PunchCount, 1);
    EXPECT_EQ(GetPunchPhase(), 4);
    const auto during = Objects(GetTrackByIndex(p, 0));
    ASSERT_EQ(during.size(), 1u) << "the pass became an object at its punch-out";

    ASSERT_EQ(StopMultiRecord(p, 0, 0), 1);
    const auto objects = Objects(GetTrackByIndex(p, 0));
    ASSERT_EQ(objects.size(), 1u) << "the stop makes no second object of the finished pass";
    const PlayListEntry* o = objects[0];
    EXPECT_EQ(o->ple_StartZeit, 10000);
    EXPECT_EQ(o->ple_EndZeit, 30000);
    EXPECT_EQ(o->ple_SourceStart, 10000 - 2 * kBlock);
    EXPECT_EQ(o->ple_SourceEnd, 30000 - 2 * kBlock);
    EXPECT_EQ(o->ple_SourceProjekt, u->ru_PI[0]);
    EXPECT_EQ(o->ple_PlayState & kTakeObjectProtected, 0u);
    // The take range of the pass in the take project.
    bool range = false;
    for (ListNode* n = GetHead(&u->ru_PI[0]->pi_RangeList); n; n = GetSucc(n))
    {
        const auto* m = static_cast<const MarkerListEntry*>(n);
        if (m->mle_Position == 10000 - 2 * kBlock && m->mle_End == 30000 - 2 * kBlock && (m->mle_Flags & 0x200))
            range = true;
    }
    EXPECT_TRUE(range);
    ExpectTakeHolds(u, 2 * kBlock, 8 * kBlock);
    EXPECT_TRUE(Objects(GetTrackByIndex(p, 1)).empty());
}

TEST_F(RecordPunchTest, EachLapOfTheLoopBecomesATakeOnAFreeTrack)
{
    // Three laps of 4 blocks and the first block of a fourth: a lap ends in the block that
    // crosses the loop end.
    constexpr int64_t kFrames = 13 * kBlock;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(1, kObjectRecording, true);
    GetRecordSession().selectedRecordMode.store(3); // loop
    ProjektInfo* p = Zez(4);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    // The loop: 4 blocks from the range start.
    p->pi_RangeInfo.ri_Left = 2 * kBlock;
    p->pi_RangeInfo.ri_Right = 6 * kBlock;
    g_playRange = RecordRange{2 * kBlock, 6 * kBlock};
    GetRecordSession().recordStateWord.store(0x402);
    StartToggle(p);
    EXPECT_EQ(GetRecordRangeMode(), 0) << "the loop mode records laps";
    RecordUnit* u = GetRecordUnit(0);
    RunDeviceBuffers(u, 13);
    EXPECT_EQ(u->ru_Pos, 3 * kBlock) << "the fourth lap's first block lies behind the position";
    EXPECT_EQ(u->ru_PunchCount, 4);
    ASSERT_EQ(StopMultiRecord(p, 0, 0), 1);
    // Each whole lap is a take on the next free track, muted in loop mode; the fourth lap,
    // begun but not whole, makes none.
    for (int32_t lap = 0; lap < 3; ++lap)
    {
        const auto objects = Objects(GetTrackByIndex(p, lap + 1));
        ASSERT_EQ(objects.size(), 1u) << "lap " << lap;
        const PlayListEntry* o = objects[0];
        EXPECT_EQ(o->ple_StartZeit, 2 * kBlock) << lap;
        EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, 4 * kBlock) << lap;
        EXPECT_EQ(o->ple_SourceStart, lap * 4 * kBlock) << lap;
        EXPECT_EQ(o->ple_SourceEnd, (lap + 1) * 4 * kBlock) << lap;
        EXPECT_EQ(o->ple_SourceProjekt, u->ru_PI[0]) << lap;
        EXPECT_EQ(o->ple_Flags & 0x200080u, 0x200080u) << "a loop take is muted";
    }
    EXPECT_TRUE(Objects(GetTrackByIndex(p, 0)).empty()) << "the record track keeps its material";
    ExpectTakeHolds(u, 0, 13 * kBlock);
}

TEST_F(RecordPunchTest, WithoutTheToggleModeEveryBlockIsWrittenAndPostRecordingCountsDown)
{
    constexpr int64_t kFrames = 6 * kBlock;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(1, kObjectRecording, true);
    ProjektInfo* p = Zez(1);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    StartProject(p);
    RecordUnit* u = GetRecordUnit(0);
    RunDeviceBuffers(u, 2);
    EXPECT_EQ(u->ru_RecLen[0], 2 * kBlock);
    // After a stop the units write on while the post-record countdown lasts (1.5 blocks here).
    u->ru_Punch[0].rp_Countdown = kBlock + kBlock / 2;
    GetRecordSession().postRecording.store(true);
    RunDeviceBuffers(u, 4);
    EXPECT_EQ(u->ru_RecLen[0], 4 * kBlock);
    EXPECT_LE(u->ru_Punch[0].rp_Countdown, 0);
    EXPECT_EQ(u->ru_Pos, 6 * kBlock) << "unwritten blocks move the position too";
    GetRecordSession().postRecording.store(false);
    ASSERT_EQ(StopMultiRecord(p, 0, 0), 1);
    ExpectTakeHolds(u, 0, 4 * kBlock);
}

TEST_F(RecordPunchTest, ThePreRecordRingBecomesTheHeadOfTheTake)
{
    constexpr int64_t kFrames = 2 * kBlock;
    constexpr int64_t kRingFrames = 3000;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    RecordUnit* u = StartUnit(0, 0, 48000, 16, RU_MODE_DISK | RU_MODE_STEREO_TAKE, 1);
    // A full ring of other input (its oldest byte at the write position).
    std::vector<uint8_t> ring = PatternBytes(kRingFrames, 2, 100000);
    u->ru_PreBuf = ring.data();
    u->ru_PreSize = static_cast<int32_t>(ring.size());
    u->ru_PreWrite.store(0);
    u->ru_PreFill.store(u->ru_PreSize);
    u->ru_PreStart[0] = u->ru_PreStart[1] = -1;
    // A take that already received samples gets no room.
    u->ru_RecLen[0] = u->ru_ProjLenAtStart[0] + 1;
    InsertPreRecordData(u, 0);
    EXPECT_EQ(u->ru_PreStart[0], -1);
    EXPECT_EQ(u->ru_FilePos[0], 0);
    u->ru_RecLen[0] = u->ru_ProjLenAtStart[0];
    InsertPreRecordData(u, 0);
    EXPECT_EQ(u->ru_PreStart[0], 0);
    EXPECT_EQ(u->ru_FilePos[0], kRingFrames * 4) << "live recording goes on after the room";
    EXPECT_EQ(u->ru_RecLen[0], kRingFrames);
    RunDeviceBuffers(u, 2);
    int32_t pieces = 0;
    while (FlushPreRecord(u) && pieces < 1000)
        ++pieces;
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(u->ru_PreStart[0], -1) << "nothing pending once the ring moved";
    EXPECT_EQ(u->ru_RecLen[0], kRingFrames + kFrames);
    StopUnits({u});
    u->ru_PreBuf = nullptr; // the ring is the test's
    u->ru_PreSize = 0;
    auto expected = ring;
    const auto live = PatternBytes(kFrames, 2);
    expected.insert(expected.end(), live.begin(), live.end());
    const auto raw = SoxRaw(TakePath(u, 0), 16);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(*raw == expected) << "the ring, then the live input";

    // 24-bit device data into a 32-bit float take takes 4/3 of the ring's bytes.
    RecordUnit* f = GetRecordUnit(1);
    f->ru_SideOn[0] = 1;
    f->ru_Sides = 1;
    f->ru_Mode = RU_MODE_DISK | RU_MODE_STEREO_TAKE;
    f->ru_Format = 4;
    f->ru_PI[0] = u->ru_PI[0];
    SampleInfo floatTake{};
    floatTake.si_Bits = 32;
    floatTake.si_Length = int64_t{1} << 40; // no growth asked of it
    f->ru_SI[0] = &floatTake;
    std::vector<uint8_t> ring24(48000 * 2 * 3);
    f->ru_PreBuf = ring24.data();
    f->ru_PreSize = static_cast<int32_t>(ring24.size());
    f->ru_PreFill.store(f->ru_PreSize);
    f->ru_PreStart[0] = f->ru_PreStart[1] = -1;
    f->ru_FilePos[0] = 0;
    f->ru_RecLen[0] = f->ru_ProjLenAtStart[0] = 0;
    InsertPreRecordData(f, 0);
    EXPECT_EQ(f->ru_FilePos[0], static_cast<int64_t>(ring24.size()) / 3 * 4);
    EXPECT_EQ(f->ru_Written[0], 48000 * 2);
    f->ru_PreBuf = nullptr;
    f->ru_PreSize = 0;
    f->ru_SI[0] = nullptr;
    f->ru_PI[0] = nullptr;
    f->ru_SideOn[0] = 0;
}

TEST_F(RecordPunchTest, ThePlayCommandStartsOnlyAnArmedRecording)
{
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kBlock, 2));
    InputDevices({{root + "/in.wav", 2}});
    ProjektInfo* p = Zez(1);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    RecordSessionState& s = GetRecordSession();
    EXPECT_FALSE(StartArmedRecording(p, 0, 0x4 | 0x8)) << "neither the toggle mode nor live input: it plays";
    EXPECT_FALSE(s.recordingOpen.load());
    // In the toggle mode the record engine starts the recording with playback; without output
    // devices here the playback's preload fails and the start leaves nothing open.
    SetOptionBits(1, kToggleMode, true);
    EXPECT_FALSE(StartArmedRecording(p, 0, 0x8)) << "only the modes asked for";
    EXPECT_TRUE(StartArmedRecording(p, 0, 0x4 | 0x8));
    EXPECT_EQ(s.recordStateWord.load() & 1u, 1u) << "a start was requested: the toggle punches in";
    EXPECT_FALSE(s.recordRunning.load());
    EXPECT_FALSE(s.recordingOpen.load());
    EXPECT_EQ(s.recordedProject.load(), nullptr);
    EXPECT_EQ(GetRecordUnit(0)->ru_hWaveIn, nullptr);
}

TEST_F(RecordPunchTest, ASynchronisedStartWaitsWithItsUnitsClosedUntilTheExternalStart)
{
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kBlock, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(1, kObjectRecording, true);
    SetOptionBits(halmora::kSyncOptionWord, 0x1, true);
    ProjektInfo* p = Zez(1);
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 1000;
    WritePrivateProfileStringA("Factors", "RecordTransferBuffer", "4096", halmora::model::SettingsProgramProfile());
    StartMultiRecord(p, 48000, 0);
    RecordSessionState& s = GetRecordSession();
    EXPECT_TRUE(s.waitingForSync.load());
    EXPECT_TRUE(s.recordingOpen.load());
    EXPECT_FALSE(s.recordRunning.load());
    EXPECT_EQ(s.recordedProject.load(), p);
    RecordUnit* u = GetRecordUnit(0);
    EXPECT_EQ(u->ru_hWaveIn, nullptr) << "no unit is open until the external start";

    SetSyncStartPosition(5000);
    ASSERT_EQ(RestartMultiRecordAfterSync(), 1);
    for (ProjektInfo* t : u->ru_PI)
        if (t)
            takes.push_back(t);
    EXPECT_FALSE(s.waitingForSync.load());
    EXPECT_NE(u->ru_hWaveIn, nullptr);
    EXPECT_EQ(u->ru_State.load(), RU_STATE_PRELOADED) << "armed for the time-code-triggered start";
    EXPECT_EQ(u->ru_StartPos, 5000);
    EXPECT_NE(u->ru_PI[0], nullptr) << "bound to its take";
    EXPECT_EQ(StopMultiRecord(p, 0, 0), 1);
    EXPECT_EQ(u->ru_hWaveIn, nullptr);
    EXPECT_FALSE(s.recordingOpen.load());
    EXPECT_EQ(RestartMultiRecordAfterSync(), 0) << "nothing waits any more";
    SetOptionBits(halmora::kSyncOptionWord, 0x1, false);
}

TEST_F(RecordPunchTest, LiveInputCopiesEveryBlockAndWritesOnlyOnceTheLiveRecordingRuns)
{
    constexpr int64_t kFrames = 4 * kBlock;
    ASSERT_TRUE(WritePatternWav(root + "/in.wav", kFrames, 2));
    InputDevices({{root + "/in.wav", 2}});
    SetOptionBits(1, kLiveInput, true);
    RecordUnit* u = StartUnit(0, 0, 48000, 16, RU_MODE_DISK | RU_MODE_STEREO_TAKE, 1);
    u->ru_Proj = Zez(1);
    ASSERT_NE(u->ru_CopyBuf[1], nullptr);
    RunDeviceBuffers(u, 3);
    EXPECT_EQ(u->ru_RecLen[0], 0) << "nothing is written before the live recording";
    EXPECT_EQ(u->ru_Pos, 3 * kBlock) << "the position still moves";
    const auto second = PatternBytes(kBlock, 2, kBlock);
    EXPECT_EQ(std::memcmp(u->ru_CopyBuf[1], second.data(), second.size()), 0) << "block 1 in the copy ring";
    GetRecordSession().recordStateWord.store(32);
    RunDeviceBuffers(u, 1);
    EXPECT_EQ(u->ru_RecLen[0], kBlock);
    StopUnits({u});
    ExpectTakeHolds(u, 3 * kBlock, kBlock);
}

TEST_F(RecordPunchTest, PunchMarkersKeepTheirOrder)
{
    ProjektInfo* p = Zez(1);
    SetOptionBits(8, kMarkerMode, true);
    EXPECT_EQ(SetPunchMarker(p, kSetPunchIn | kSetPunchOut, 100), nullptr) << "both at once make nothing";
    MarkerListEntry* in = SetPunchMarker(p, kSetPunchIn, 1000);
    ASSERT_TRUE(in);
    EXPECT_STREQ(in->mle_Name, "PI");
    EXPECT_EQ(SetPunchMarker(p, kSetPunchIn, 2000), in) << "the punch-in moves";
    EXPECT_EQ(FindPunchMarkerPosition(p, kPunchInMarker), 2000);
    // A punch-out before the punch-in takes its place.
    ASSERT_TRUE(SetPunchMarker(p, kSetPunchOut, 1500));
    EXPECT_EQ(FindPunchMarkerPosition(p, kPunchInMarker), -1);
    EXPECT_EQ(FindPunchMarkerPosition(p, kPunchOutMarker), 1500);
    // A punch-in after the punch-out takes its place.
    ASSERT_TRUE(SetPunchMarker(p, kSetPunchIn, 1600));
    EXPECT_EQ(FindPunchMarkerPosition(p, kPunchOutMarker), -1);
    // Two markers in the wrong order (a drag): the earlier becomes the punch-in.
    MarkerListEntry* out = SetPunchMarker(p, kSetPunchOut, 3000);
    ASSERT_TRUE(out);
    out->mle_Position = 500;
    FixPunchMarkerOrder(p);
    EXPECT_STREQ(out->mle_Name, "PI");
    EXPECT_EQ(FindPunchMarkerPosition(p, kPunchInMarker), 500);
    EXPECT_EQ(FindPunchMarkerPosition(p, kPunchOutMarker), 1600);
    EXPECT_EQ(FindMarkerBeforeByType(p, kPunchInMarker | kPunchOutMarker, 1000), out);
    EXPECT_EQ(FindMarkerBeforeByType(p, kPunchInMarker | kPunchOutMarker, 499), nullptr);

    // "Punch In+" without a following "Punch Out+": only the punch-in moves there.
    halmora::formats::AddImportedMarker(p, 5000, "Punch In+");
    PlaceQuickPunchMarkers(p, 4000);
    EXPECT_EQ(FindPunchMarkerPosition(p, kPunchInMarker), 5000);
    EXPECT_EQ(FindPunchMarkerPosition(p, kPunchOutMarker), -1) << "the punch-out before it went";
}

TEST_F(RecordPunchTest, PunchRangeAndLoopQueries)
{
    ProjektInfo* p = Zez(3);
    SetOptionBits(1, kToggleMode, true);
    SetOptionBits(8, kMarkerMode, true);
    SetPunchMarker(p, kSetPunchIn, 10000);
    SetPunchMarker(p, kSetPunchOut, 50000);
    RecordSessionState& s = GetRecordSession();
    s.recordStateWord.store(0x402);
    struct Case
    {
        int64_t position;
        int32_t inside;
    };
    for (const Case& c : {Case{9999, 0}, Case{10000, 1}, Case{48975, 1}, Case{48976, 0}, Case{60000, 0}})
        EXPECT_EQ(IsInPunchRange(p, c.position, 0), c.inside) << c.position;
    s.recordStateWord.store(0x1);
    EXPECT_EQ(IsInPunchRange(p, 20000, 0), 0) << "waiting for the punch-in";
    s.recordStateWord.store(0);

    // One 4/4 bar at 120 BPM and 48 kHz in jam mode with "next bar" quantising.
    s.selectedRecordMode.store(5);
    WritePrivateProfileStringA("Brevanta", "JamBPM", "120", halmora::model::SettingsProgramProfile());
    WritePrivateProfileStringA("Brevanta", "JamQuantizeMode", "3", halmora::model::SettingsProgramProfile());
    Arm(GetTrackByIndex(p, 0), 0, SI_REC_STEREO);
    int32_t track = -2;
    double tempo = 0.0;
    EXPECT_EQ(GetLoopLengthAndTrack(p, 1000, &track, nullptr, &tempo, -1), 96000);
    EXPECT_EQ(track, 1) << "the first free track after the record track";
    EXPECT_DOUBLE_EQ(tempo, 120.0);
    SetJamLoopDeleteTime(timeGetTime());
    EXPECT_EQ(GetLoopLengthAndTrack(p, 1000, &track, nullptr, nullptr, -1), 0);
    EXPECT_EQ(track, -1) << "no track within 500 ms of a loop deletion";
    SetJamLoopDeleteTime(0);
    WritePrivateProfileStringA("Brevanta", "JamBPM", "0", halmora::model::SettingsProgramProfile());
    s.selectedRecordMode.store(0);
}
} // namespace
