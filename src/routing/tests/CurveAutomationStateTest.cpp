#include "routing/CurveAutomationState.h"
#include "model/base/ProgramState.h"
#include "routing/TrackChannels.h"

#include "arranger/CurveIds.h"
#include "model/base/ExecListOps.h"
#include "model/base/seams/MixerServices.h"
#include "model/records/CurveRecords.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/DocumentServices.h"
#include "model/seams/ObjectEditorServices.h"
#include "model/tracks/AutomationPreview.h"
#include "model/tracks/TrackObjectBlocks.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

using namespace halmora;
using namespace halmora::routing;

namespace
{
// A project of three tracks made by hand, and one object on track 0.
class CurveAutomationState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        for (size_t i = 0; i < tracks_.size(); ++i)
        {
            SampleInfo& t = tracks_[i];
            t.si_Projekt = &projekt_;
            t.si_Index = static_cast<LONG>(i);
            t.si_CurrentCurveId = -1;
            InitList(&t.si_CurvePoints, &t.si_CurvePointCount);
            InitList(&t.si_Objects, &t.si_ObjectCount);
            AddTailLocked(&projekt_.pi_Tracks, &t, nullptr, -2);
        }
        projekt_.pi_Mode = static_cast<LONG>(tracks_.size());
        InitList(&object_.ple_Curves, &object_.ple_CurveCount);
        object_.ple_CurrentCurveId = -1;
    }
    void TearDown() override
    {
        model::SetFeatureSwitchesForTesting(nullptr);
        SetAutomationPreview(false);
        for (SampleInfo& t : tracks_)
        {
            ClearCurveList(&t.si_CurvePoints, &t.si_CurvePointCount);
            FreeTrackBlocks(&t);
        }
        ClearCurveList(&object_.ple_Curves, &object_.ple_CurveCount);
        seams::ResetAllTables();
    }
    SampleInfo* T(size_t i) { return &tracks_[i]; }
    AutomationCurve* Curve(SampleInfo* t, int32_t id)
    {
        return FindCurveInList(&t->si_CurvePoints, &t->si_CurvePointCount, id, 0);
    }
    AutomationCurve* Make(SampleInfo* t, int32_t id, uint32_t flags, int32_t points = 0)
    {
        AutomationCurve* c = FindCurveInList(&t->si_CurvePoints, &t->si_CurvePointCount, id, 1);
        c->ac_Flags = flags;
        for (int32_t i = 0; i < points; ++i)
            AppendPointToCurve(c, 1000 * i, 100.0f * static_cast<float>(i), 0, 0.0, 0);
        return c;
    }

    ProjektInfo projekt_{};
    std::array<SampleInfo, 3> tracks_{};
    PlayListEntry object_{};
};

constexpr int32_t kPluginSlot1Param5 = 0x10800005; // effect 128 (slot 1), parameter 5
constexpr int32_t kPluginSlot2Param5 = 0x10810005; // effect 129 (slot 2), parameter 5
} // namespace

TEST_F(CurveAutomationState, MarksCountOnlyWhileThePreviewIsOnAndTheModeWrites)
{
    seams::Install(ProvidedServices());
    SampleInfo* t = T(0);
    t->si_AutomationMode = 1; // Touch writes active curves
    Make(t, 0, kCurveActive | kCurveShown);
    EXPECT_FALSE(FlagCurveEdited(&projekt_, t, 0, false)) << "no marks without the preview";
    SetAutomationPreview(true);
    EXPECT_FALSE(FlagCurveEdited(&projekt_, t, 1, false)) << "Touch writes no curve that is not there";
    t->si_AutomationMode = 0;
    EXPECT_FALSE(FlagCurveEdited(&projekt_, t, 0, false)) << "Read writes nothing";
    t->si_AutomationMode = 1;
    ASSERT_TRUE(FlagCurveEdited(&projekt_, t, 0, true));
    AutomationCurve* curve = Curve(t, 0);
    EXPECT_EQ(t->si_CurrentCurveId, 0) << "made visible";
    EXPECT_TRUE(IsTrackCurveEditFlagged(t, 0));
    EXPECT_TRUE(TrackHasEditFlaggedCurve(t));
    EXPECT_TRUE(model::IsEntryEditFlagged(nullptr, curve)) << "what the render asks";
    SetAutomationPreview(false);
    EXPECT_FALSE(model::IsEntryEditFlagged(nullptr, curve));
    SetAutomationPreview(true);
    ClearAllCurveEditFlags(&projekt_);
    EXPECT_FALSE(IsTrackCurveEditFlagged(t, 0));
}

TEST_F(CurveAutomationState, ModeCyclesThroughSuspendAndOffAndFollowsTheGroup)
{
    SampleInfo* t = T(0);
    struct Step
    {
        int32_t from, to;
    };
    // Off -> suspended Read -> Off; Read -> Touch; Touch twice -> Touch.
    for (const Step& s : {Step{-1, 256}, Step{0, 1}, Step{256, -1}, Step{2, 0x102}, Step{0x102, 2}})
    {
        t->si_AutomationMode = static_cast<DWORD>(s.from);
        EXPECT_EQ(CycleTrackAutomationMode(&projekt_, t, kCycleAutomationMode, false), s.to) << s.from;
        EXPECT_EQ(static_cast<int32_t>(t->si_AutomationMode), s.to);
    }
    SetAutomationPreview(true);
    t->si_AutomationMode = 1;
    Make(t, 1, kCurveActive);
    ASSERT_TRUE(FlagCurveEdited(&projekt_, t, 1, false));
    EXPECT_EQ(CycleTrackAutomationMode(&projekt_, t, 4, false), 4);
    EXPECT_FALSE(IsTrackCurveEditFlagged(t, 1)) << "a changed mode clears the marks";

    // Tracks 0 and 2 share channel group 7; track 1 is in none.
    T(0)->si_GroupNumber = 7;
    T(2)->si_GroupNumber = 7;
    seams::ReplaceSlot(&seams::MixerServices::getChannelGroup,
                       +[](SampleInfo* track, int32_t) -> int32_t { return track->si_GroupNumber; });
    for (SampleInfo& track : tracks_)
        track.si_AutomationMode = 0;
    EXPECT_EQ(CycleTrackAutomationMode(&projekt_, T(0), 3, true), 3);
    EXPECT_EQ(static_cast<int32_t>(T(2)->si_AutomationMode), 3);
    EXPECT_EQ(static_cast<int32_t>(T(1)->si_AutomationMode), 0);
    EXPECT_EQ(CycleTrackAutomationMode(&projekt_, T(0), -1, false), -1);
    EXPECT_EQ(static_cast<int32_t>(T(2)->si_AutomationMode), 3) << "without group the others stay";
}

TEST_F(CurveAutomationState, LogarithmicSwitchKeepsTheGains)
{
    AutomationCurve* c = FindCurveInList(&T(0)->si_CurvePoints, &T(0)->si_CurvePointCount, 0, 2);
    c->ac_Flags &= ~kCurveFaderLaw;
    AppendPointToCurve(c, 0, 0.0f, 0, 0.0, 0);
    SetCurveLogarithmic(c, true, true);
    EXPECT_TRUE(c->ac_Flags & kCurveFaderLaw);
    EXPECT_NEAR(FirstPoint(c)->rle_Value, 24876.0f, 1.0f);
    SetCurveLogarithmic(c, false, true);
    EXPECT_NEAR(FirstPoint(c)->rle_Value, 0.0f, 2.0f);
}

TEST_F(CurveAutomationState, VisibleTrackCurveOptions)
{
    SampleInfo* t = T(0);
    // Plain switch: the curve is switched on (created when missing).
    SetVisibleCurve(&projekt_, t, 1, nullptr, 0);
    EXPECT_EQ(t->si_CurrentCurveId, 1);
    ASSERT_NE(Curve(t, 1), nullptr);
    EXPECT_TRUE(Curve(t, 1)->ac_Flags & kCurveActive);

    // Options 1 and 2: the empty inactive previous curve goes; the new one is shown, not on.
    Curve(t, 1)->ac_Flags &= ~kCurveActive;
    SetVisibleCurve(&projekt_, t, 2, nullptr, VisibleCurveDropEmpty | VisibleCurveShowOnly);
    EXPECT_EQ(t->si_CurrentCurveId, 2);
    EXPECT_EQ(Curve(t, 1), nullptr) << "no empty inactive curve is left behind";
    ASSERT_NE(Curve(t, 2), nullptr);
    EXPECT_TRUE(Curve(t, 2)->ac_Flags & kCurveShown);
    EXPECT_FALSE(Curve(t, 2)->ac_Flags & kCurveActive);

    // A previous curve with points, or an active one, stays.
    Make(t, 3, 0, 2);
    SetVisibleCurve(&projekt_, t, 3, nullptr, VisibleCurveShowOnly);
    SetVisibleCurve(&projekt_, t, 4, nullptr, VisibleCurveDropEmpty | VisibleCurveShowOnly);
    EXPECT_NE(Curve(t, 3), nullptr);

    // Throttled: confirming the visible curve starts 200 ms in which another cannot take over.
    SetVisibleCurve(&projekt_, t, 4, nullptr, VisibleCurveThrottled | VisibleCurveShowOnly);
    SetVisibleCurve(&projekt_, t, 5, nullptr, VisibleCurveThrottled | VisibleCurveShowOnly);
    EXPECT_EQ(t->si_CurrentCurveId, 4);
    t->si_Curves->tc_VisibleCurveTime -= kVisibleCurveSwitchInterval;
    SetVisibleCurve(&projekt_, t, 5, nullptr, VisibleCurveThrottled | VisibleCurveShowOnly);
    EXPECT_EQ(t->si_CurrentCurveId, 5);

    SetVisibleCurve(&projekt_, t, -1, nullptr, 0);
    EXPECT_EQ(t->si_CurrentCurveId, -1);
    SetVisibleCurve(&projekt_, nullptr, 0, nullptr, 0); // no track: nothing
}

TEST_F(CurveAutomationState, VisibleObjectCurve)
{
    AutomationCurve* volume = FindCurveInList(&object_.ple_Curves, &object_.ple_CurveCount, 0, 1);
    volume->ac_Flags = 0;
    SetVisibleCurve(&projekt_, T(0), 0, &object_, 0);
    SetVisibleCurve(&projekt_, T(0), 1, &object_, VisibleCurveDropEmpty | VisibleCurveShowOnly);
    EXPECT_EQ(object_.ple_CurrentCurveId, 1);
    EXPECT_EQ(FindCurveInList(&object_.ple_Curves, &object_.ple_CurveCount, 0, 0), nullptr);
    AutomationCurve* pan = FindCurveInList(&object_.ple_Curves, &object_.ple_CurveCount, 1, 0);
    ASSERT_NE(pan, nullptr);
    EXPECT_EQ(pan->ac_Flags & (kCurveShown | kCurveActive), kCurveShown | kCurveActive);
    EXPECT_TRUE(object_.ple_PlayState & 0x2) << "the object's curves changed";
}

TEST_F(CurveAutomationState, AdjacentCurvesInMenuOrderThroughNone)
{
    SampleInfo* t = T(0);
    // Two plug-ins' curves of one parameter number share a sort key; the id keeps them apart.
    for (int32_t id : {kPluginSlot2Param5, 1, kPluginSlot1Param5})
        Make(t, id, kCurveActive | kCurveShown);
    std::vector<int32_t> seen;
    for (int i = 0; i < 5; ++i)
    {
        SelectAdjacentCurve(&projekt_, t, nullptr, 0);
        seen.push_back(t->si_CurrentCurveId);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, kPluginSlot1Param5, kPluginSlot2Param5, -1, 1}));

    SelectAdjacentCurve(&projekt_, t, nullptr, 1);
    EXPECT_EQ(t->si_CurrentCurveId, -1) << "previous from the first: none";
    SelectAdjacentCurve(&projekt_, t, nullptr, 1);
    EXPECT_EQ(t->si_CurrentCurveId, -1) << "previous from none stays none";
    SetVisibleCurve(&projekt_, t, kPluginSlot2Param5, nullptr, 0);
    SelectAdjacentCurve(&projekt_, t, nullptr, 1);
    EXPECT_EQ(t->si_CurrentCurveId, kPluginSlot1Param5);
}

TEST_F(CurveAutomationState, LaneModeStepsThroughTheLanes)
{
    model::SetFeatureSwitchesForTesting(+[](int32_t) { return true; });
    seams::ReplaceSlot(&seams::DocumentServices::displayOptionLanes, +[]() { return true; });
    SampleInfo* t = T(0);
    std::array<TrackLane, 3> lanes{};
    for (size_t i = 0; i < lanes.size(); ++i)
        lanes[i].tl_Kind = static_cast<LONG>(i + 1);
    t->si_Lanes = lanes.data();
    t->si_LaneCount = 3;
    SelectAdjacentCurve(&projekt_, t, nullptr, 1);
    EXPECT_EQ(t->si_CurrentCurveId, 3) << "previous before the first lane is the last";
    SelectAdjacentCurve(&projekt_, t, nullptr, 0);
    EXPECT_EQ(t->si_CurrentCurveId, 1) << "after the last comes the first";
    SelectAdjacentCurve(&projekt_, t, nullptr, 0);
    EXPECT_EQ(t->si_CurrentCurveId, 2);
    t->si_Lanes = nullptr;
    t->si_LaneCount = 0;
}

namespace
{
// A plug-in array for the tests: instance ids by index (0 empty), and the slots told.
struct FakeHost
{
    std::vector<int64_t> ids;
    std::vector<int32_t> told;
};
FakeHost g_host;

PluginSlotAccess FakeSlots()
{
    return {
        .instanceAt = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int32_t index) -> int64_t
        { return index >= 0 && index < static_cast<int32_t>(g_host.ids.size()) ? g_host.ids[index] : 0; },
        .findIndexById = [](ProjektInfo*, SampleInfo*, PlayListEntry*, uint32_t id) -> int64_t
        {
            for (size_t i = 0; i < g_host.ids.size(); ++i)
                if (g_host.ids[i] == id)
                    return static_cast<int64_t>(i);
            return -1;
        },
        .setSlotIndex = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int32_t index) { g_host.told.push_back(index); },
    };
}
} // namespace

TEST_F(CurveAutomationState, PluginCurvesFollowTheirPlugins)
{
    model::SetFeatureSwitchesForTesting(+[](int32_t) { return true; });
    SampleInfo* t = T(0);
    const int32_t a0 = MakePluginCurveId(128, 5); // plug-in A in slot 1
    const int32_t a1 = MakePluginCurveId(128, 6);
    const int32_t b0 = MakePluginCurveId(129, 5); // plug-in B in slot 2
    const int32_t c0 = MakePluginCurveId(130, 2); // plug-in C in slot 3
    for (int32_t id : {a0, a1, b0, c0})
        Make(t, id, kCurveActive, 2);
    Make(t, 0, kCurveActive, 2);
    g_host = {{101, 202, 303}, {}};
    SyncObjectEffectPluginIds(&projekt_, t, nullptr, FakeSlots());
    EXPECT_EQ(Curve(t, a1)->ac_PluginId, 101u);
    EXPECT_EQ(Curve(t, c0)->ac_PluginId, 303u);
    std::array<TrackLane, 3> lanes{};
    lanes[0].tl_Kind = a0;
    lanes[1].tl_Kind = b0;
    lanes[2].tl_Kind = c0;
    t->si_Lanes = lanes.data();
    t->si_LaneCount = 3;
    SetVisibleCurve(&projekt_, t, a0, nullptr, 0);

    // A and B swap slots, C is removed, and A moves on to slot 4: slot 1 holds B, slot 4 A.
    g_host.ids = {202, 0, 0, 101};
    AutomationCurve* aCurve = Curve(t, a0);
    AutomationCurve* bCurve = Curve(t, b0);
    ResyncEffectCurves(&projekt_, t, nullptr, FakeSlots());
    EXPECT_EQ(aCurve->ac_Id, MakePluginCurveId(131, 5)) << "slot 0 to slot 3 gives effect 131";
    ASSERT_NE(Curve(t, MakePluginCurveId(131, 6)), nullptr);
    EXPECT_EQ(bCurve->ac_Id, a0) << "B took slot 1: its curve the id A's curve had";
    EXPECT_EQ(Curve(t, c0), nullptr) << "the removed plug-in's curve goes";
    EXPECT_NE(Curve(t, 0), nullptr) << "other curves stay";
    EXPECT_EQ(t->si_CurrentCurveId, MakePluginCurveId(131, 5)) << "the visible curve follows its plug-in";
    ASSERT_EQ(t->si_LaneCount, 2);
    EXPECT_EQ(lanes[0].tl_Kind, MakePluginCurveId(131, 5));
    EXPECT_EQ(lanes[1].tl_Kind, a0);
    EXPECT_EQ(g_host.told, (std::vector<int32_t>{3, 0}));
    t->si_Lanes = nullptr;
    t->si_LaneCount = 0;

    // The host not answering changes nothing.
    const int32_t before = t->si_CurvePointCount;
    ResyncEffectCurves(&projekt_, t, nullptr);
    EXPECT_EQ(t->si_CurvePointCount, before);
}

TEST_F(CurveAutomationState, PastedCurvesAreLimitedAndSwitchedOn)
{
    SampleInfo* t = T(0);
    AutomationCurve source{};
    source.ac_Flags = kCurveFaderLaw;
    struct Row
    {
        int32_t id;
        float value;
        float expected;
    };
    for (const Row& r : {Row{1, 40000.0f, 32767.0f}, Row{1, -40000.0f, -32768.0f}, Row{0, 40000.0f, 40000.0f},
                         Row{MakePluginCurveId(73, 2), 50000.0f, 50000.0f}})
    {
        AutomationCurve* c = Make(t, r.id, 0);
        AppendPointToCurve(c, 10, r.value, 0, 0.0, 0);
        PrepareCurvePaste(t, nullptr, &source, c, r.id, true);
        EXPECT_EQ(LastPoint(c)->rle_Value, r.expected) << r.id << " " << r.value;
        EXPECT_EQ(c->ac_Flags & (kCurveShown | kCurveActive), kCurveShown | kCurveActive);
        EXPECT_FALSE(c->ac_Flags & kCurveFaderLaw) << "a track curve keeps its own scale";
    }
    AutomationCurve* oc = FindCurveInList(&object_.ple_Curves, &object_.ple_CurveCount, 1, 1);
    PrepareCurvePaste(T(0), &object_, &source, oc, 1, false);
    EXPECT_TRUE(oc->ac_Flags & kCurveFaderLaw) << "an object curve takes the source's scale";
    EXPECT_FALSE(oc->ac_Flags & kCurveActive);
}

TEST_F(CurveAutomationState, InsertPromptTexts)
{
    EXPECT_EQ(InsertCurvePromptText(5, 5, true, false), "") << "all written: no message";
    const std::string some = InsertCurvePromptText(3, 5, true, false);
    EXPECT_NE(some.find("2 of 5"), std::string::npos) << some;
    EXPECT_EQ(some.rfind("Insert automation curve:\n", 0), 0u) << some;
    EXPECT_NE(some.find("\n\nPlease select a destination curve in these objects!"), std::string::npos) << some;
    EXPECT_NE(InsertCurvePromptText(0, 5, true, false).find("could not be written in any"), std::string::npos);
    const std::string tracks = InsertCurvePromptText(0, 2, false, true);
    EXPECT_NE(tracks.find("Please select a destination curve."), std::string::npos) << tracks;
    EXPECT_NE(tracks.find("\n\nNote: You can set the source curve"), std::string::npos) << tracks;
}

namespace
{
PlayListEntry* g_editorObject = nullptr;
}

TEST_F(CurveAutomationState, AutomationObjectOfATrack)
{
    SampleInfo* t = T(1);
    EXPECT_EQ(FindAutomationObject(&projekt_, t), nullptr) << "no objects";
    std::array<PlayListEntry, 3> objects{};
    for (PlayListEntry& o : objects)
        AddTailLocked(&t->si_Objects, &o, &t->si_ObjectCount, -2);
    seams::ReplaceSlot(&seams::ObjectEditorServices::editorObject, +[]() { return g_editorObject; });
    g_editorObject = &objects[2];
    EXPECT_EQ(FindAutomationObject(&projekt_, t), &objects[0]) << "none selected: the first";
    objects[1].ple_Flags = PLE_F_SELECTED;
    objects[2].ple_Flags = PLE_F_SELECTED;
    EXPECT_EQ(FindAutomationObject(&projekt_, t), &objects[2]) << "the current object when selected";
    g_editorObject = &object_;
    EXPECT_EQ(FindAutomationObject(&projekt_, t), &objects[1]) << "else the first selected";
    InitList(&t->si_Objects, &t->si_ObjectCount);
}
