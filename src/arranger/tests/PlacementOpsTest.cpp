// Locked objects in a ripple's way, stretch and track-shift checks, original time positions,
// markers anchored to objects, the loop switch, the beat rounding, peak scanning and master
// sections.
#include "arranger/Arrangement.h"
#include "model/seams/ArrangerServices.h"
#include "arranger/model/ArrangerState.h"
#include "arranger/LockConflicts.h"
#include "arranger/MasterSections.h"
#include "arranger/ObjectLimits.h"
#include "arranger/ObjectServices.h"
#include "arranger/OriginalTime.h"
#include "arranger/PeakScan.h"
#include "arranger/tests/ArrangerFixture.h"

#include "model/base/ChangeChannel.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektNames.h"
#include "model/store/VPointer.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using arrtest::TestProject;
using halmora::model::PromptAnswer;
using halmora::model::PromptKind;
using halmora::model::ScriptedPromptBackend;

class LockConflicts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetObjectLockDefinitions(kLockNoMove);
        SetObjectEditModeSetting(kEditModeNormal);
        halmora::model::InstallPromptBackend(&script);
    }
    void TearDown() override
    {
        halmora::model::InstallPromptBackend(nullptr);
        SetObjectLockDefinitions(kLockNoMove | kLockNoLength);
        SetObjectEditModeSetting(kEditModeNormal);
    }
    ScriptedPromptBackend script{[](const std::string& what) { ADD_FAILURE() << "unexpected prompt " << what; }};
    TestProject project{2};
};

TEST_F(LockConflicts, AnswersOfTheQuestionAndTheRippleLock)
{
    PlayListEntry* locked = project.Add(1, {5000, 1000});
    locked->ple_Flags |= 0x4;
    EXPECT_EQ(CheckLockedObjectConflict(project.Get(), 0, 0, 1000, 0), 0); // not on track 0
    // Buttons from left to right answer 1, 6, 5 and 2.
    struct Case
    {
        int32_t button;
        int32_t code;
    } const cases[] = {{1, 1}, {2, 6}, {5, 5}, {6, 2}};
    for (const Case& c : cases)
    {
        SetObjectLockDefinitions(kLockNoMove);
        PromptAnswer answer;
        answer.result = c.button;
        script.Expect(PromptKind::FourButton, "Conflict while Moving locked objects.", answer);
        EXPECT_EQ(CheckLockedObjectConflict(project.Get(), 0, 1, 1000, 0), c.code) << c.button;
    }
    // "Move before Lock" left ripple disabled for locked objects: no question any more.
    SetObjectLockDefinitions(kLockNoMove | kLockNoRipple);
    EXPECT_EQ(CheckLockedObjectConflict(project.Get(), 0, 1, 1000, 0), 6);
}

TEST_F(LockConflicts, SilenceEndsTheSearchAndSpanningNeedsTheOption)
{
    project.Add(0, {1000, 1000});
    project.Add(0, {3000, 1000});
    PlayListEntry* locked = project.Add(0, {6000, 1000});
    locked->ple_Flags |= 0x4;
    int64_t edge = 0;
    EXPECT_EQ(FindLockedObjectAfter(project.Get(), project.Track(0), 500, &edge, 0), 1);
    EXPECT_EQ(edge, 6000);
    SetObjectEditModeSetting(kEditModeUntilSilence);
    EXPECT_EQ(FindLockedObjectAfter(project.Get(), project.Track(0), 500, &edge, 0), 0);
    EXPECT_EQ(edge, 3000);
    SetObjectEditModeSetting(kEditModeNormal);
    EXPECT_EQ(FindLockedObjectAfter(project.Get(), project.Track(0), 6500, &edge, 0), 0);
    EXPECT_EQ(FindLockedObjectAfter(project.Get(), project.Track(0), 6500, &edge, kConflictSpanning), 1);
    EXPECT_EQ(edge, 7000);
}

TEST(DragChecks, StretchSnapsToNeutralAndTrackShiftsCheckTheKind)
{
    TestProject p(3);
    PlayListEntry* o = p.Add(0, {0, 10000});
    const DWORD mode = GetObjectMouseMode();
    SetObjectMouseMode(0x2806);
    GetStretchDragSnapshot() = {0, 10000, 1.0, 1.0};
    SetAltKeyOverride(0);
    // A drag to factor 0.996 lands on exactly 1.0; with Alt it stays.
    const int64_t delta = 40; // 10000 / 10040 = 0.996
    EXPECT_EQ(AdjustStretchDragDelta(p.Get(), o, delta, 0.01, 1.0), 0);
    EXPECT_DOUBLE_EQ(GetStretchDragSnapshot().current, 1.0);
    SetAltKeyOverride(1);
    EXPECT_EQ(AdjustStretchDragDelta(p.Get(), o, delta, 0.01, 1.0), delta);
    SetAltKeyOverride(-1);
    SetObjectMouseMode(mode);

    SampleInfo source{};
    source.si_Flags = 0x80;
    o->ple_SI = &source;
    o->ple_Flags |= 0x1;
    for (int i = 0; i < 3; ++i)
        p.Track(i)->si_Number = i;
    p.Track(2)->si_Flags |= 0x80;
    EXPECT_EQ(CheckTrackShiftTargets(p.Get(), p.Get(), 1), 0);
    EXPECT_TRUE(TakeTrackShiftRefused());
    EXPECT_EQ(CheckTrackShiftTargets(p.Get(), p.Get(), 2), 1);
    o->ple_SI = nullptr;
}

TEST(OriginalTime, SetMoveBackAndCutAtZero)
{
    TestProject p(1);
    ProjektInfo* pi = p.Get();
    pi->pi_DisplayOffset = 1000;
    PlayListEntry* o = p.Add(0, {441000, 220500, 0, 0, 0, 1.0f, 0x1});
    SetOriginalTimePositions(pi, false);
    EXPECT_EQ(o->ple_OriginalTime, 441000 + 1000);
    EXPECT_EQ(GetObjectOriginalPosition(pi, o), 441000);
    MoveObjectToPosition(pi, p.Track(0), o, 1000);
    EXPECT_EQ(o->ple_StartZeit, 1000);
    MoveObjectsToOriginalPosition(pi);
    EXPECT_EQ(o->ple_StartZeit, 441000);
    // Nothing to do: no undo step.
    const LONG steps = pi->pi_UndoCount[0];
    MoveObjectsToOriginalPosition(pi);
    EXPECT_EQ(pi->pi_UndoCount[0], steps);
}

// A picked, grouped object goes back to its original position and its group follows by the
// same delta; a member that would start before 0 loses the part before it.
TEST(OriginalTime, GroupFollowsThePickedObjectAndIsCutAtZero)
{
    TestProject p(2);
    ProjektInfo* pi = p.Get();
    static PlayListEntry* picked = nullptr;
    picked = p.Add(0, {88200, 44100, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* member = p.Add(1, {44100, 220500, 100, 0, 0, 1.0f, 0x1});
    PlayListEntry* own = p.Add(0, {400000, 1000, 0, 0, 0, 1.0f, 0x1});
    picked->ple_GroupNumber = member->ple_GroupNumber = 3;
    picked->ple_OriginalTime = 0;
    member->ple_OriginalTime = 500000; // not used: the group moves by the picked one's delta
    own->ple_OriginalTime = 300000;
    const auto before = halmora::seams::ReplaceSlot(&halmora::seams::ArrangerServices::pickedObject,
                                                    +[](ProjektInfo*) { return picked; });
    MoveObjectsToOriginalPosition(pi);
    halmora::seams::ReplaceSlot(&halmora::seams::ArrangerServices::pickedObject, before);
    EXPECT_EQ(picked->ple_StartZeit, 0);
    EXPECT_EQ(member->ple_StartZeit, 0);
    EXPECT_EQ(member->ple_SourceStart, 100 + 44100);
    EXPECT_EQ(member->ple_EndZeit, 220500 - 44100);
    EXPECT_TRUE(ObjectGeometryValid(member));
    EXPECT_EQ(own->ple_StartZeit, 300000);
}

TEST(OriginalTime, InsertingTimeMovesObjectsFromThePosition)
{
    TestProject p(1);
    PlayListEntry* at = p.Add(0, {1000, 100});
    PlayListEntry* before = p.Add(0, {999, 100});
    EXPECT_TRUE(MoveObjectsFromPosition(p.Get(), p.Track(0), 500, 1000, true));
    EXPECT_EQ(at->ple_StartZeit, 1500);
    EXPECT_EQ(before->ple_StartZeit, 999);
}

TEST(Arrangement, MarkersFollowTheirObjects)
{
    TestProject p(1);
    PlayListEntry* a = p.Add(0, {0, 10000});
    PlayListEntry* b = p.Add(0, {100000, 10000});
    MarkerListEntry* nearB = p.AddMarker(100000 - 30000);   // between, less than 1 s before B
    MarkerListEntry* afterA = p.AddMarker(10000 + 588 + 5); // within f + 10 after A's end
    AnchorMarkersToObjects(p.Get());
    EXPECT_EQ(nearB->mle_AnchorObject, b->ple_Number);
    EXPECT_EQ(afterA->mle_AnchorObject, a->ple_Number);
    b->ple_StartZeit += 7000;
    b->ple_EndZeit += 7000;
    a->ple_StartZeit += 100;
    a->ple_EndZeit += 100;
    RestoreMarkersToObjects(p.Get());
    EXPECT_EQ(nearB->mle_Position, 70000 + 7000);
    EXPECT_EQ(afterA->mle_Position, 10593 + 100);
}

TEST(Arrangement, LoopSwitchAndBeatRounding)
{
    TestProject p(1);
    ProjektInfo* pi = p.Get();
    PlayListEntry* o = p.Add(0, {10000, 10000, 500, 0, 0, 1.0f, 0x1});
    pi->pi_RangeInfo.ri_Left = 12000;
    pi->pi_RangeInfo.ri_Right = 25000; // ends after the object
    EXPECT_FALSE(ToggleObjectLoop(pi, nullptr));
    EXPECT_FALSE(o->ple_Flags & PLE_F_LOOPED);
    pi->pi_RangeInfo.ri_Right = 14000;
    EXPECT_TRUE(ToggleObjectLoop(pi, nullptr));
    EXPECT_TRUE(o->ple_Flags & PLE_F_LOOPED);
    EXPECT_EQ(o->ple_LoopStart, 2500);
    EXPECT_EQ(o->ple_LoopEnd, 4500);
    EXPECT_TRUE(ToggleObjectLoop(pi, nullptr));
    EXPECT_FALSE(o->ple_Flags & PLE_F_LOOPED);
    EXPECT_TRUE(ObjectGeometryValid(o));

    pi->pi_Tempo = 120.0;
    pi->pi_Numerator = 4;
    // A beat is 22050 samples: a quarter beat is 5512.5.
    EXPECT_DOUBLE_EQ(SnapLengthToBeatGrid(pi, o, 22050.4), 22050.0);
    EXPECT_DOUBLE_EQ(SnapLengthToBeatGrid(pi, o, 22060.0), 22060.0); // more than a sample away
}

TEST(PeakScan, PlainValuesPairsAndOneChannel)
{
    // A 16-bit stereo sample in memory: frames (100, -50), (300, -700), (-20, 40).
    std::vector<int16_t> data = {100, -50, 300, -700, -20, 40};
    BlockEntry block{};
    block.be_Memory = reinterpret_cast<BYTE*>(data.data());
    block.be_Size = static_cast<LONG>(data.size() * 2);
    block.be_End = static_cast<int64_t>(data.size());
    SampleInfo s{};
    s.si_Channels = 2;
    VPointer vp{};
    vp.vp_Sample = &s;
    vp.vp_Block = &block;
    vp.vp_Format = 2;
    auto reset = [&] {
        vp.vp_BlockStart = vp.vp_Current = block.be_Memory;
        vp.vp_Limit = block.be_Memory + block.be_Size;
    };
    float lo = 0, hi = 0;
    reset();
    ScanPeaksShort(&vp, 6, false, &lo, &hi, nullptr);
    EXPECT_EQ(lo, -700);
    EXPECT_EQ(hi, 300);
    lo = hi = 0;
    reset();
    ScanPeaksShort(&vp, 6, true, &lo, &hi, nullptr); // the first channel only
    EXPECT_EQ(lo, -20);
    EXPECT_EQ(hi, 300);
    lo = hi = 0;
    reset();
    ScanPeaksShort(&vp, 0, false, &lo, &hi, nullptr);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
    // Pairs of an overview level: (maximum, minimum) per value.
    s.si_ProcFlags = SIP_MINMAX_PAIRS;
    s.si_OverviewLevel = 1;
    s.si_Channels = 1;
    lo = hi = 0;
    reset();
    ScanPeaksShort(&vp, 3, false, &lo, &hi, nullptr);
    EXPECT_EQ(hi, 300);
    EXPECT_EQ(lo, -700);
    // The analyser sees every frame (one channel: the value).
    s.si_ProcFlags = 0;
    s.si_OverviewLevel = 0;
    float fed[8] = {};
    SpectrumAnalyserInput analyser;
    analyser.block = fed;
    analyser.blockSize = 8;
    reset();
    ScanPeaksShort(&vp, 6, false, &lo, &hi, &analyser);
    EXPECT_EQ(analyser.writeIndex, 6);
    EXPECT_EQ(fed[3], -700);
}

TEST(PeakScan, ObjectGainAtUnityAndInFades)
{
    TestProject p(1);
    PlayListEntry* o = p.Add(0, {0, 10000, 0, 1000, 0});
    o->ple_Gain = 65535;
    o->ple_SavedFadeInLen = 1000;
    o->ple_SavedFadeOutLen = 0;
    SampleInfo* t = p.Track(0);
    MixerChannel channel{};
    channel.mc_Volume = 32767.0f;
    channel.mc_Volume2 = halmora::kUnsetValue;
    MixerChannel* own = t->si_MixerChannel;
    t->si_MixerChannel = &channel;
    float lo = -100, hi = 100;
    ApplyObjectGainToPeak(p.Get(), t, o, 5000, &lo, &hi, nullptr);
    EXPECT_EQ(hi, 100.0f);
    EXPECT_EQ(lo, -100.0f);
    ApplyObjectGainToPeak(p.Get(), t, o, 500, &lo, &hi, nullptr); // half way into a linear fade-in
    EXPECT_NEAR(hi, 50.0f, 1e-4);
    t->si_MixerChannel = own;
}

TEST(MasterSections, SwitchesAndQueries)
{
    TestProject p(1);
    // A master record of the test's own (the project's release of its master belongs to the
    // engine wiring, which this program does not install).
    MixerChannel own{};
    MixerChannel* const kept = p.Get()->pi_MasterChannel;
    p.Get()->pi_MasterChannel = &own;
    MixerChannel* master = halmora::GetMasterChannel(p.Get(), 0, false);
    ASSERT_EQ(master, &own);
    master->mc_Flags &= ~halmora::MC_F_EQ_OFF;
    // The mixer hears of a switched section through its master controls, not of a query.
    halmora::model::DeliverChanges();
    std::vector<uint32_t> mixerSections;
    halmora::model::ChangeSubscription heard(halmora::model::KindBit(halmora::model::ChangeKind::Mixer),
                                             [&](const halmora::model::Change& c)
                                             {
                                                 if (c.project == p.Get())
                                                     mixerSections.push_back(c.mixer.sections);
                                             });
    EXPECT_EQ(SwitchMasterSection(p.Get(), 2, -2, 0), 1);
    EXPECT_EQ(SwitchMasterSection(p.Get(), 2, -3, 0), 0); // no data: not available
    halmora::model::DeliverChanges();
    EXPECT_TRUE(mixerSections.empty());
    EXPECT_EQ(SwitchMasterSection(p.Get(), 2, -1, 0), 0); // toggled off
    EXPECT_TRUE(master->mc_Flags & halmora::MC_F_EQ_OFF);
    halmora::model::DeliverChanges();
    EXPECT_EQ(mixerSections, (std::vector<uint32_t>{halmora::model::kMixerMasterControls}));
    EXPECT_EQ(SwitchMasterSection(p.Get(), 2, -3, 0), 0); // a query changes nothing
    EXPECT_TRUE(master->mc_Flags & halmora::MC_F_EQ_OFF);
    EXPECT_EQ(SwitchMasterSection(p.Get(), 69, 1, 0), 1);
    EXPECT_TRUE(master->mc_Dyn.flags & halmora::DYN_F_DIST_ON);
    EXPECT_EQ(SwitchMasterSection(p.Get(), 99, 1, 0), -1);
    EXPECT_FALSE(CopyTrackSettingsRange(p.Get(), 0, p.Get(), 0, 5)); // fewer tracks than asked
    p.Get()->pi_MasterChannel = kept;
}
} // namespace

namespace
{
TEST(ObjectServices, RangeZoneAndMouseActions)
{
    TestProject p(1);
    SampleInfo* t = p.Track(0);
    t->si_Panes[0].y = 100;
    t->si_Panes[0].height = 80;
    PlayListEntry* o = p.Add(0, {0, 1000});
    const DWORD mode = GetObjectMouseMode();
    SetObjectMouseMode(0x806); // universal
    EXPECT_TRUE(IsRangeZoneHit(p.Get(), t, 0, o, 110));
    EXPECT_FALSE(IsRangeZoneHit(p.Get(), t, 0, o, 150)); // lower half of an object
    t->si_Channels = 2;
    EXPECT_TRUE(IsRangeZoneHit(p.Get(), t, 0, nullptr, 150));  // third quarter, two channels
    EXPECT_FALSE(IsRangeZoneHit(p.Get(), t, 0, nullptr, 170)); // fourth quarter
    SetObjectMouseMode(1); // ranges
    EXPECT_TRUE(IsRangeZoneHit(p.Get(), t, 0, o, 175));
    EXPECT_TRUE(IsRangeMouseAction(p.Get(), 0x2));
    EXPECT_FALSE(IsObjectMouseAction(p.Get(), 0));
    SetObjectMouseMode(2); // objects
    EXPECT_TRUE(IsObjectMouseAction(p.Get(), 0));
    EXPECT_TRUE(IsAlternateModifierDown(p.Get(), 0x8));
    EXPECT_FALSE(IsAlternateModifierDown(p.Get(), 0x8 | 0x2));
    SetObjectMouseMode(mode);
}
} // namespace
