// Solo and mute across ordinary tracks, buses, folders and solo-safe tracks, as the engine's
// track silencing sees them, and the small track queries and curve switches.
#include "arranger/CurveIds.h"
#include "arranger/Solo.h"
#include "arranger/model/TrackQueries.h"
#include "arranger/tests/ArrangerFixture.h"

#include "devices/RecordUnit.h"
#include "model/records/AutomationCurve.h"
#include "playback/TrackSilencing.h"

#include <gtest/gtest.h>

namespace
{
using arrtest::TestProject;

// What the engine's track silencing makes of a track's flags.
bool Silenced(const SampleInfo* t)
{
    halmora::TrackSilenceView view;
    view.userFlags = t->si_TrackFlags;
    view.state2 = t->si_TypeFlags;
    return halmora::IsTrackSilenced(halmora::SilencingState{}, view, -1) != 0;
}

class SoloTest : public ::testing::Test
{
protected:
    TestProject project{4};
    SampleInfo* T(int i) { return project.Track(i); }
};

TEST_F(SoloTest, SoloImplicitlyMutesTheOthersButNotSoloSafeOnes)
{
    T(2)->si_TrackFlags |= kTrackSoloSafe;
    SetTrackSolo(project.Get(), 0, 0, 1);
    EXPECT_TRUE(T(0)->si_TrackFlags & kTrackSoloed);
    EXPECT_FALSE(Silenced(T(0)));
    EXPECT_TRUE(T(1)->si_TrackFlags & kTrackImplicitMute);
    EXPECT_TRUE(Silenced(T(1)));
    EXPECT_FALSE(T(2)->si_TrackFlags & kTrackImplicitMute);
    // The master's stand-in track (made last by the model) plays on.
    EXPECT_FALSE(T(4)->si_TrackFlags & kTrackImplicitMute);
    // A soloed track that is muted keeps its mute and is never implicitly muted.
    SetTrackMute(project.Get(), 0, 0, 1);
    EXPECT_TRUE(T(0)->si_TrackFlags & kTrackMuted);
    EXPECT_FALSE(T(0)->si_TrackFlags & kTrackImplicitMute);
    // "Global Solo" clears every solo and with it the implicit mutes.
    SetTrackSolo(project.Get(), -1, 0, -1);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(T(i)->si_TrackFlags & (kTrackSoloed | kTrackImplicitMute)) << i;
    // The global button with a negative mode does nothing.
    T(1)->si_TrackFlags |= kTrackSoloed;
    SetTrackSolo(project.Get(), -1, -2, -1);
    EXPECT_TRUE(T(1)->si_TrackFlags & kTrackSoloed);
}

TEST_F(SoloTest, ExclusiveSoloAndMuteWithRelease)
{
    SetTrackSolo(project.Get(), 1, 0, 1);
    SetTrackSolo(project.Get(), 3, 1, 1);
    EXPECT_FALSE(T(1)->si_TrackFlags & kTrackSoloed);
    EXPECT_TRUE(T(3)->si_TrackFlags & kTrackSoloed);
    T(0)->si_TrackFlags |= kTrackMuted | kTrackMuteRelease;
    SetTrackMute(project.Get(), 0, 0, -2);
    EXPECT_FALSE(T(0)->si_TrackFlags & (kTrackMuted | kTrackMuteRelease));
    SetTrackMute(project.Get(), 2, 1, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((T(i)->si_TrackFlags & kTrackMuted) != 0, i == 2) << i;
}

TEST_F(SoloTest, FolderPassesSoloToItsMembers)
{
    // Track 0 is a folder of tracks 1 and 2.
    T(0)->si_TrackFlags |= SIT_FOLDER;
    T(0)->si_FolderSpan = 3;
    T(1)->si_TrackFlags |= kTrackSoloed;
    SetTrackSolo(project.Get(), 0, 0, -1); // some members soloed: all become soloed
    EXPECT_TRUE(T(1)->si_TrackFlags & kTrackSoloed);
    EXPECT_TRUE(T(2)->si_TrackFlags & kTrackSoloed);
    EXPECT_FALSE(T(3)->si_TrackFlags & kTrackSoloed);
    T(0)->si_TrackFlags &= ~kTrackSoloed;
    SetTrackSolo(project.Get(), 0, 0, -1); // all members soloed: all lose it
    EXPECT_FALSE(T(1)->si_TrackFlags & kTrackSoloed);
    EXPECT_FALSE(T(2)->si_TrackFlags & kTrackSoloed);
}

TEST_F(SoloTest, BusSoloMutesOtherBusesOnlyAndStoredSwitchesLoad)
{
    T(2)->si_TypeFlags |= SITY_AUX_BUS;
    T(3)->si_TypeFlags |= SITY_AUX_BUS;
    SetTrackSolo(project.Get(), 2, 0, 1);
    EXPECT_TRUE(T(3)->si_TrackFlags & kTrackImplicitMute);
    EXPECT_FALSE(T(0)->si_TrackFlags & kTrackImplicitMute);

    // The stored switches of a loaded project: solo on track 1 mutes the ordinary others.
    for (int i = 0; i < 4; ++i)
    {
        T(i)->si_TypeFlags = 0;
        T(i)->si_TrackFlags = 0;
        T(i)->si_TrackFlags2 = i == 1 ? kStoredSolo : 0;
    }
    EXPECT_EQ(UpdateSoloState(project.Get(), true, false), 1);
    EXPECT_TRUE(T(1)->si_TrackFlags & kTrackSoloed);
    EXPECT_TRUE(T(0)->si_TrackFlags & kTrackImplicitMute);
    EXPECT_TRUE(T(3)->si_TrackFlags & kTrackImplicitMute);
}

// Record arm: the kinds' own flags, the tracks that cannot record, the unit's input slot, and
// the punch on the fly of an armed track while a recording runs.
class RecordArmTest : public SoloTest
{
protected:
    void SetUp() override
    {
        ClearRecordUnits();
        ResetRecordSession();
        // Nothing plays: the play position is the range start.
        project.Get()->pi_RangeInfo.ri_Left = 48000;
    }
    void TearDown() override
    {
        ClearRecordUnits();
        ResetRecordSession();
    }
    static constexpr DWORD kMidiArm = 0x10000000;
};

TEST_F(RecordArmTest, KindsArmTheirOwnFlag)
{
    ProjektInfo* p = project.Get();
    T(1)->si_Flags |= SI_MIDI;
    T(1)->si_TrackFlags |= SIT_RECORD_ARMED; // a stale audio flag on a MIDI track goes
    T(2)->si_TrackFlags |= SIT_VIDEO;
    T(0)->si_RecInput = 3;
    GetRecordUnit(3)->ru_Punch[0].rp_Flags = 0x200000;

    SetTrackRecordArm(p, 0, -1, false);
    SetTrackRecordArm(p, 1, -1, false);
    SetTrackRecordArm(p, 2, -1, false);
    EXPECT_EQ(T(0)->si_TrackFlags & (SIT_RECORD_ARMED | kMidiArm), SIT_RECORD_ARMED);
    EXPECT_EQ(T(1)->si_TrackFlags & (SIT_RECORD_ARMED | kMidiArm), kMidiArm);
    EXPECT_EQ(T(2)->si_TrackFlags & (SIT_RECORD_ARMED | kMidiArm), 0u);
    EXPECT_TRUE(T(2)->si_RecFlags2 & 0x2);
    // An armed audio track's unit records it and waits no longer.
    EXPECT_EQ(GetRecordUnit(3)->ru_Track[0], 0);
    EXPECT_EQ(GetRecordUnit(3)->ru_Punch[0].rp_Flags & 0x200000, 0u);

    // State 1 only sets, 0 only clears, others toggle.
    SetTrackRecordArm(p, 0, 1, false);
    EXPECT_TRUE(T(0)->si_TrackFlags & SIT_RECORD_ARMED);
    SetTrackRecordArm(p, 0, 0, false);
    SetTrackRecordArm(p, 0, 0, false);
    EXPECT_FALSE(T(0)->si_TrackFlags & SIT_RECORD_ARMED);
    SetTrackRecordArm(p, 1, 5, false);
    EXPECT_FALSE(T(1)->si_TrackFlags & kMidiArm);
    // Indices outside the tracks change nothing.
    SetTrackRecordArm(p, 4 + 1, 1, false);
    SetTrackRecordArm(p, -1, 1, false);
}

TEST_F(RecordArmTest, ATrackThatCannotRecordOnlyLosesItsArmFlags)
{
    T(0)->si_TrackFlags |= SIT_FOLDER | SIT_RECORD_ARMED | kMidiArm;
    T(0)->si_FolderSpan = 3;
    T(0)->si_RecFlags2 |= 0x2;
    SetTrackRecordArm(project.Get(), 0, 1, false);
    EXPECT_EQ(T(0)->si_TrackFlags & (SIT_RECORD_ARMED | kMidiArm), 0u);
    EXPECT_EQ(T(0)->si_RecFlags2 & 0x2, 0u);
}

TEST_F(RecordArmTest, PunchOnTheFlyPunchesOutAndBackIn)
{
    RecordSessionState& session = GetRecordSession();
    session.recordRunning = true;
    session.recordStateWord = 0x80;
    T(0)->si_TrackFlags |= SIT_RECORD_ARMED;
    RecordPunch& punch = GetRecordUnit(0)->ru_Punch[0];
    punch.rp_Flags = 0x4000;

    SetTrackRecordArm(project.Get(), 0, -1, false);
    EXPECT_EQ(T(0)->si_TrackFlags & 0x300, 0x200u);
    EXPECT_EQ(punch.rp_Flags, 0x10000u);
    EXPECT_EQ(punch.rp_Out, 48000);

    // Punched out, the track is still part of the take: the next press punches back in.
    punch.rp_Flags |= 0x200000;
    SetTrackRecordArm(project.Get(), 0, -1, false);
    EXPECT_TRUE(T(0)->si_TrackFlags & SIT_RECORD_ARMED);
    EXPECT_EQ(punch.rp_In, 48000);
    EXPECT_EQ(punch.rp_Flags, 0x10000u | 0xC000u);
    EXPECT_TRUE(session.recordStateWord.load() & 0x100);
}

TEST(TrackQueries, RetargetFollowsArmedAudioTracksOfTheOldInput)
{
    TestProject p(4);
    for (int i = 0; i < 4; ++i)
    {
        p.Track(i)->si_RecInput = 2;
        p.Track(i)->si_TrackFlags |= SIT_RECORD_ARMED;
        p.Track(i)->si_RecChannelMode = SI_REC_LEFT;
    }
    p.Track(2)->si_RecChannelMode = SI_REC_RIGHT; // kind 2 does not suit device kind 1
    p.Track(3)->si_TrackFlags &= ~SIT_RECORD_ARMED;
    RetargetTrackInputs(p.Get(), 2, 5, 0, 1);
    const int32_t expected[] = {2, 5, 2, 2};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(p.Track(i)->si_RecInput, expected[i]) << i;
    // The input of a MIDI track moves nothing.
    p.Track(0)->si_Flags |= SI_MIDI;
    RetargetTrackInputs(p.Get(), 5, 7, 0, 1);
    EXPECT_EQ(p.Track(1)->si_RecInput, 5);
}

TEST(TrackQueries, CurrentAndRangeTracksAndLanes)
{
    TestProject p(10);
    ProjektInfo* pi = p.Get();
    for (LONG current : {-1, pi->pi_Mode})
    {
        pi->pi_CurrentTrack = current;
        EXPECT_EQ(GetCurrentTrackIndex(pi), 0);
    }
    pi->pi_CurrentTrack = 5;
    pi->pi_RangeInfo.ri_StartChannel = 3;
    pi->pi_RangeInfo.ri_Left = pi->pi_RangeInfo.ri_Right = 100;
    EXPECT_EQ(GetRangeTrack(pi), 5); // empty range: the current track
    pi->pi_Flags |= 0x100000;
    pi->pi_ActivePane = 1;
    pi->pi_VisibleStartChannels[1] = 4;
    pi->pi_VisibleEndChannels[1] = 9;
    pi->pi_RangeInfo.ri_Right = 200;
    pi->pi_RangeInfo.ri_StartChannel = 2;
    EXPECT_EQ(GetRangeTrack(pi), 4);
    pi->pi_RangeInfo.ri_StartChannel = 9;
    EXPECT_EQ(GetRangeTrack(pi), 4);
    EXPECT_EQ(GetLaneInnerHeight(true, 20), 16);
    EXPECT_EQ(GetLaneInnerHeight(false, 20), 18);
    EXPECT_EQ(GetLaneInnerHeight(true, 3), 1);
    EXPECT_EQ(GetLaneInnerHeight(false, 3), 1);
    int64_t last = -1;
    EXPECT_TRUE(TimeElapsedSince(&last, 100, 1000));
    EXPECT_FALSE(TimeElapsedSince(&last, 100, 1050));
    EXPECT_TRUE(TimeElapsedSince(&last, 100, 1101));
    EXPECT_EQ(InputKindsCompatible(1, 2), 0);
    EXPECT_EQ(InputKindsCompatible(1, 1), 1);
}

TEST(CurveIds, FamiliesSlotsAndSwitches)
{
    AutomationCurve c{};
    struct SlotCase
    {
        int32_t effect, slot;
    } const slots[] = {{127, -127}, {128, 1}, {159, 32}, {160, -160}};
    for (const SlotCase& s : slots)
    {
        c.ac_Id = MakePluginCurveId(s.effect, 7);
        EXPECT_EQ(GetCurvePluginSlot(&c), s.slot) << s.effect;
        EXPECT_EQ(GetCurveParameterNumber(&c), 7);
    }
    SetPluginCurveId(&c, 0, 99);
    EXPECT_EQ(c.ac_Id, -1);
    SetIndexedCurveId(&c, -1, 2);
    EXPECT_EQ(c.ac_Id, -1);
    SetIndexedCurveId(&c, 3, 2);
    EXPECT_EQ(GetCurveSubIndex(&c), 3);
    EXPECT_EQ(GetCurveIndexedSecond(&c), 2);
    // A negative id is no family, whatever its bits.
    EXPECT_EQ(GetCurveEffectNumber(static_cast<int32_t>(0x90000000u)), 0);
    EXPECT_TRUE(IsVolumeCurveId(1) && IsVolumeCurveId(0x104B0004) && !IsVolumeCurveId(0x104B0005));
    EXPECT_EQ(GetObjectCurveKindId(13), 23);

    TestProject p(1);
    SampleInfo* t = p.Track(0);
    SetTrackCurveActive(t, 0, 0); // off on a track without curves creates nothing
    EXPECT_EQ(FindTrackCurve(t, 0, false), nullptr);
    SetTrackCurveActive(t, 1, 4);
    EXPECT_TRUE(IsTrackCurveActive(t, 1));
    EXPECT_EQ(t->si_CurrentCurveId, 1);
    DisableTrackCurve(t, 1);
    EXPECT_FALSE(IsTrackCurveActive(t, 1));
}
} // namespace
