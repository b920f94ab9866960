// The object edits of virtual projects at exact positions: the engine's opcodes, splits, deletes,
// trims, heals, duplicates, group numbers, the selection, the edit fades and the object clipboard.
#include "ObjectEditSupport.h"

#include "edit/ObjectEditing.h"
#include "edit/WaveRangeEdits.h"
#include "model/base/SettingsTable.h"
#include "model/records/CurveRecords.h"
#include "model/records/ObjectVolume.h"
#include "model/tracks/SampleLife.h"
#include "model/seams/ArrangerServices.h"
#include "projectio/ProjectLookup.h"

using namespace halmora::edit;
using namespace halmora::model;

namespace edittest
{
namespace
{
using SpanList = std::vector<Span>;

class ObjectEditTest : public ObjectEditFixture
{
protected:
    void SetRange(int64_t left, int64_t right, int32_t first, int32_t last)
    {
        zez_->pi_RangeInfo.ri_Left = left;
        zez_->pi_RangeInfo.ri_Right = right;
        zez_->pi_RangeInfo.ri_StartChannel = first;
        zez_->pi_RangeInfo.ri_EndChannel = last;
    }
    static PromptAnswer Answer(int32_t result)
    {
        PromptAnswer answer;
        answer.result = result;
        return answer;
    }
};

TEST_F(ObjectEditTest, EngineSelectionGroupAndLockOpcodes)
{
    PlayListEntry* a = Add(0, 0, 100, 0, kObjSelected);
    PlayListEntry* b = Add(0, 200, 300, 200);
    Add(1, 50, 150, 50, kObjSelected, 7);

    // Toggling twice leaves every selection as it was.
    ApplyObjectOperationToAllTracks(zez_, 0, 0, kOpToggleSelection);
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{false, true}));
    ApplyObjectOperationToAllTracks(zez_, 0, 0, kOpToggleSelection);
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{true, false}));

    // Grouping then ungrouping with b = 0 gives back the former group; with b != 0 none.
    ApplyObjectOperationToAllTracks(zez_, 9, 9, kOpGroup);
    EXPECT_EQ(a->ple_GroupNumber, 9);
    EXPECT_EQ(Objects(Track(1))[0]->ple_GroupNumber, 9);
    EXPECT_EQ(Objects(Track(1))[0]->ple_SavedGroupNumber, 7);
    ApplyObjectOperationToAllTracks(zez_, 0, 0, kOpUngroup);
    EXPECT_EQ(Objects(Track(1))[0]->ple_GroupNumber, 7);
    EXPECT_EQ(a->ple_GroupNumber, 0);
    EXPECT_EQ(a->ple_Flags & (kObjSelected | kObjSelected2), 0u) << "ungrouping deselects";
    SelectObject(zez_, a, true, false);
    ApplyObjectOperationToAllTracks(zez_, 9, 9, kOpGroup);
    SelectObject(zez_, a, true, false);
    ApplyObjectOperationToAllTracks(zez_, 0, 1, kOpUngroup);
    EXPECT_EQ(a->ple_GroupNumber, 0);

    // Range selection is [a, b) against (start, end); the deselect counts a change.
    ApplyObjectOperationToAllTracks(zez_, 100, 201, kOpSelectInRange);
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{false, true})) << "an object ending at a is not taken";
    EXPECT_EQ(ApplyObjectOperationToTrack(zez_, Track(0), 250, 260, kOpDeselectInRange), 1);
    EXPECT_EQ(ApplyObjectOperationToTrack(zez_, Track(0), 250, 260, kOpDeselectInRange), 0);

    // Lock by group; the hotspot count sums over tracks.
    b->ple_GroupNumber = 3;
    ApplyObjectOperationToAllTracks(zez_, 3, 0, kOpLock);
    EXPECT_TRUE(b->ple_Flags & kObjLocked);
    ApplyObjectOperationToAllTracks(zez_, 3, 0, kOpUnlock);
    EXPECT_FALSE(b->ple_Flags & kObjLocked);
    SelectObject(zez_, a, true, false);
    SelectObject(zez_, b, true, false);
    EXPECT_EQ(ApplyObjectOperationToAllTracks(zez_, 40, 0, kOpSetHotspot), 1) << "only a contains 40";
    EXPECT_EQ(a->ple_SnapOffset, 40);

    // Reserved numbers and numbers outside the table change nothing; a wave project gives 0.
    EXPECT_EQ(ApplyObjectOperationToAllTracks(zez_, 0, 0, 0x10010), 0);
    EXPECT_EQ(ApplyObjectOperationToAllTracks(zez_, 0, 0, 0x1002B), 0);
    EXPECT_EQ(ApplyObjectOperationToAllTracks(wave_, 0, 0, kOpToggleSelection), 0);
    EXPECT_EQ(Spans(0), (SpanList{{0, 100}, {200, 300}}));
}

TEST_F(ObjectEditTest, DuplicateOperationCopiesOncePerWalk)
{
    PlayListEntry* a = Add(0, 0, 100, 0, kObjSelected);
    Add(0, 200, 300, 200, kObjSelected);
    // from = to: every copy on top of its object, directly behind it; copies are not copied again.
    ApplyObjectOperationToTrack(zez_, Track(0), 50, 50, kOpDuplicate);
    EXPECT_EQ(Spans(0), (SpanList{{0, 100}, {0, 100}, {200, 300}, {200, 300}}));
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(Objects(Track(0))[1]->ple_SI, a->ple_SI);
    // A 64-bit offset: a copy 3 billion samples behind.
    ApplyObjectOperationToTrack(zez_, Track(0), 0, 3'000'000'000, kOpDuplicate);
    EXPECT_EQ(Spans(0).back(), (Span{3'000'000'200, 3'000'000'300}));
}

TEST_F(ObjectEditTest, MeasuredDeleteCountsOnlyTheFirstRun)
{
    Add(0, 0, 100, 0, kObjSelected);
    Add(0, 100, 250, 100, kObjSelected);
    Add(0, 300, 400, 300);
    Add(0, 500, 600, 500, kObjSelected);
    // Run 0..250 (next object starts at 300, after the visible end): 250 + 1.
    EXPECT_EQ(ApplyObjectOperationToTrack(zez_, Track(0), 0, 0, kOpDeleteSelectedMeasured), 251);
    EXPECT_EQ(Spans(0), (SpanList{{300, 400}}));
}

TEST_F(ObjectEditTest, ProtectedObjectsSurviveDeletion)
{
    GetObjectEditOptions().protectLocked = true;
    Add(0, 0, 100, 0, kObjSelected | kObjLocked);
    Add(0, 200, 300, 200, kObjSelected);
    Add(1, 0, 100, 0, kObjSelected);
    Track(1)->si_TrackFlags |= SIT_LOCKED;
    ApplyObjectOperationToAllTracks(zez_, 0, 0, kOpDeleteSelected);
    EXPECT_EQ(Spans(0), (SpanList{{0, 100}}));
    EXPECT_EQ(Spans(1), (SpanList{{0, 100}}));
}

TEST_F(ObjectEditTest, ChainMarkingFollowsLinkedGroupsThreeLevelsDeep)
{
    // Track 0: the selected object, then members of groups 1..5 each followed on track 1 by the next.
    Add(0, 0, 10, 0, kObjSelected);
    Add(0, 20, 30, 20, 0, 1);
    for (SHORT g = 1; g <= 4; ++g)
    {
        Add(1, 100 * g, 100 * g + 10, 0, 0, g);
        Add(1, 100 * g + 50, 100 * g + 60, 0, 0, static_cast<SHORT>(g + 1));
    }
    ApplyObjectOperationToAllTracks(zez_, 1, 0, kOpMarkChain);
    int32_t marked = 0;
    for (SampleInfo* t : Tracks(zez_))
        for (PlayListEntry* o : Objects(t))
            marked += (o->ple_Flags & kObjMarked) ? 1 : 0;
    // Every object behind a marked one on its track follows (the chain flag stays set).
    EXPECT_EQ(marked, 9);
    ApplyObjectOperationToAllTracks(zez_, 0, 0, kOpClearMarks);
    for (PlayListEntry* o : Objects(Track(1)))
        EXPECT_FALSE(o->ple_Flags & kObjMarked);
}

TEST_F(ObjectEditTest, DeleteObjectsInRangeTable)
{
    struct Case
    {
        int32_t closeGap;
        int32_t flags;
        SpanList expected;
    };
    const Case cases[] = {
        {0, 0, {{0, 150}, {400, 500}}},                // starts in [200, 400) go
        {1, 0, {{0, 150}, {200, 300}}},                // the object at right moves to left
        {1, 4, {{0, 150}, {200, 300}}},                // split at both edges first
        {0, 0x20000, {{0, 150}, {250, 350}, {400, 500}}}, // no deletion, no shift
        {1, 0x10000, {{0, 150}, {400, 500}}},          // deletion without the shift
    };
    for (const Case& c : cases)
    {
        FreeTrackObjects(&Track(0)->si_Objects, &Track(0)->si_ObjectCount, 0);
        Add(0, 0, 150);
        Add(0, 250, 350, 250);
        Add(0, 400, 500, 400);
        DeleteObjectsInRange(zez_, Track(0), 200, 400, c.closeGap, c.flags);
        EXPECT_EQ(Spans(0), c.expected) << "closeGap " << c.closeGap << " flags " << c.flags;
    }
    FreeTrackObjects(&Track(0)->si_Objects, &Track(0)->si_ObjectCount, 0);
    Add(0, 100, 500, 100);
    DeleteObjectsInRange(zez_, Track(0), 200, 300, 1, 4);
    EXPECT_EQ(Spans(0), (SpanList{{100, 200}, {200, 400}}));
    EXPECT_EQ(Objects(Track(0))[1]->ple_SourceStart, 300);
}

TEST_F(ObjectEditTest, SplitPositionsTable)
{
    struct Case
    {
        const char* what;
        int64_t position;
        DWORD flags;
        SpanList expected;
        int64_t rightSourceStart;
    };
    // A [0, 100) crossfades into B [80, 200): B's start overlap is 20.
    const Case cases[] = {
        {"inside B", 150, 0, {{0, 100}, {80, 150}, {150, 200}}, 150},
        {"in the crossfade: B's start moves", 90, 0, {{0, 100}, {90, 200}}, 90},
        {"at the crossfade's end", 100, 0, {{0, 100}, {80, 100}, {100, 200}}, 100},
        {"no right part kept", 150, kSplitNoRight, {{0, 100}, {80, 150}}, -1},
        {"no left part kept", 150, kSplitNoLeft, {{0, 100}, {150, 200}}, 150},
    };
    for (const Case& c : cases)
    {
        FreeTrackObjects(&Track(0)->si_Objects, &Track(0)->si_ObjectCount, 0);
        Add(0, 0, 100, 0);
        PlayListEntry* b = Add(0, 80, 200, 80, kObjSelected);
        PlayListEntry* right = SplitObjectAtPosition(zez_, Track(0), b, c.position, 0, c.flags);
        EXPECT_EQ(Spans(0), c.expected) << c.what;
        if (c.rightSourceStart >= 0)
        {
            ASSERT_NE(right, nullptr) << c.what;
            EXPECT_EQ(right->ple_SourceStart, c.rightSourceStart) << c.what;
            EXPECT_EQ(right->ple_EndZeit - right->ple_StartZeit, right->ple_SourceEnd - right->ple_SourceStart);
        }
        else
            EXPECT_EQ(right, nullptr) << c.what;
    }

    // A hotspot after the split stays on its audio in the right piece.
    FreeTrackObjects(&Track(0)->si_Objects, &Track(0)->si_ObjectCount, 0);
    PlayListEntry* spot = Add(0, 100, 400, 100, kObjSelected);
    spot->ple_SnapOffset = 200;
    PlayListEntry* spotRight = SplitObjectAtPosition(zez_, Track(0), spot, 250, 0, 0);
    ASSERT_NE(spotRight, nullptr);
    EXPECT_EQ(spotRight->ple_StartZeit + spotRight->ple_SnapOffset, 300);

    // The right piece's curves move with its audio and lose the part before the split.
    FreeTrackObjects(&Track(0)->si_Objects, &Track(0)->si_ObjectCount, 0);
    PlayListEntry* whole = Add(0, 100, 400, 100);
    AutomationCurve* ramp = CreateObjectCurve(whole, 0);
    ASSERT_NE(ramp, nullptr);
    AppendPointToCurve(ramp, 0, 0.0f, 0, 0.0, 0);
    AppendPointToCurve(ramp, 300, 300.0f, 0, 0.0, 0);
    PlayListEntry* right = SplitObjectAtPosition(zez_, Track(0), whole, 250, 0, 0);
    ASSERT_NE(right, nullptr);
    std::vector<std::pair<int64_t, float>> points;
    for (const RubberListEntry* p = FirstPoint(FindObjectCurve(right, 0)); p; p = NextPoint(p))
        points.emplace_back(p->rle_Position, p->rle_Value);
    EXPECT_EQ(points, (std::vector<std::pair<int64_t, float>>{{0, 150.0f}, {150, 300.0f}}));
}

TEST_F(ObjectEditTest, SplitAtCursorKeepsRightPiecesSelectedAndSplitsGroups)
{
    Add(0, 0, 100, 0, kObjSelected, 5);
    Add(1, 0, 100, 0, kObjSelected, 5);
    Add(1, 200, 300, 200, 0, 5);
    Add(2, 0, 100, 0, 0); // not selected: not split
    // At an object's start or end nothing is split.
    ApplyObjectOperationToAllTracks(zez_, 100, 0, kOpSplit);
    EXPECT_EQ(Spans(0), (SpanList{{0, 100}}));
    SplitSelectedObjectsAtCursor(zez_, 40, 40, 1, 0);
    EXPECT_EQ(Spans(0), (SpanList{{0, 40}, {40, 100}}));
    EXPECT_EQ(Spans(1), (SpanList{{0, 40}, {40, 100}, {200, 300}}));
    EXPECT_EQ(Spans(2), (SpanList{{0, 100}}));
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{false, true}));
    // The pieces behind the split form a new group with the rest of the group behind it.
    const SHORT left = Objects(Track(0))[0]->ple_GroupNumber;
    const SHORT right = Objects(Track(0))[1]->ple_GroupNumber;
    EXPECT_EQ(left, 5);
    EXPECT_NE(right, 5);
    EXPECT_EQ(Objects(Track(1))[1]->ple_GroupNumber, right);
    EXPECT_EQ(Objects(Track(1))[2]->ple_GroupNumber, right);
    for (SampleInfo* t : Tracks(zez_))
        for (PlayListEntry* o : Objects(t))
            EXPECT_FALSE(o->ple_Flags & kObjNew);
    // "Split Objects" was recorded.
    EXPECT_EQ(zez_->pi_UndoCount[0], 1);
}

TEST_F(ObjectEditTest, DeleteAfterAndBeforeTheCursor)
{
    struct Case
    {
        const char* what;
        int32_t command;
        int64_t cursor;
        bool selectFirst;
        SpanList expected;
        std::vector<bool> selected;
    };
    const Case cases[] = {
        {"after: the left piece stays and is selected again", kCmdDeleteAfterCursor, 40, true,
         {{0, 40}, {200, 300}}, {true, false}},
        {"before: the right piece stays", kCmdDeleteBeforeCursor, 40, true, {{40, 100}, {200, 300}}, {false, false}},
        {"nothing selected: the object under the cursor", kCmdDeleteAfterCursor, 250, false,
         {{0, 100}, {200, 250}}, {false, true}},
        {"the cursor outside every object deletes nothing", kCmdDeleteAfterCursor, 150, false,
         {{0, 100}, {200, 300}}, {false, false}},
    };
    for (const Case& c : cases)
    {
        FreeTrackObjects(&Track(0)->si_Objects, &Track(0)->si_ObjectCount, 0);
        Add(0, 0, 100, 0, c.selectFirst ? kObjSelected : 0);
        Add(0, 200, 300, 200);
        SetRange(c.cursor, c.cursor, -1, -1);
        EXPECT_TRUE(DeleteSelectedObjectsAroundCursor(zez_, c.command)) << c.what;
        EXPECT_EQ(Spans(0), c.expected) << c.what;
        EXPECT_EQ(Selection(Track(0)), c.selected) << c.what;
    }
    EXPECT_FALSE(DeleteSelectedObjectsAroundCursor(zez_, 32819)) << "not one of the two";
}

TEST_F(ObjectEditTest, RippleDeleteClosesTheGapBetweenFirstAndLastSelected)
{
    Add(0, 0, 100, 0);
    Add(0, 100, 200, 100, kObjSelected);
    Add(0, 200, 300, 200, kObjSelected);
    Add(0, 300, 400, 300);
    Add(1, 250, 350, 250);
    DeleteSelectedObjects(zez_, kOpDeleteSelectedMeasured);
    EXPECT_EQ(Spans(0), (SpanList{{0, 100}, {200, 300}}));
    EXPECT_EQ(Spans(1), (SpanList{{150, 250}}));
    EXPECT_EQ(zez_->pi_UndoCount[0], 1);
    // Without the ripple code the others stay where they are.
    SelectObject(zez_, Objects(Track(0))[0], true, false);
    DeleteSelectedObjects(zez_, kOpDeleteSelected);
    EXPECT_EQ(Spans(0), (SpanList{{200, 300}}));
    // Extract: everything that is not selected goes.
    SelectObject(zez_, Objects(Track(0))[0], true, false);
    DeleteSelectedObjects(zez_, kOpDeleteUnselected);
    EXPECT_EQ(Spans(0), (SpanList{{200, 300}}));
    EXPECT_TRUE(Spans(1).empty());
}

TEST_F(ObjectEditTest, TrimToTheRange)
{
    script_.Expect(PromptKind::MessageBox, "No range marked!", {});
    EXPECT_EQ(SetObjectsToRange(zez_), 0);
    PlayListEntry* whole = Add(0, 0, 200, 1000, kObjSelected);
    whole->ple_FadeInLen = 80;
    whole->ple_FadeOutLen = 80;
    whole->ple_SnapOffset = 70;
    Add(1, 100, 300, 0, kObjSelected); // does not cover the range: left alone
    Add(2, 0, 200, 0);                 // not selected
    zez_->pi_RangeInfo.ri_Left = 50;
    zez_->pi_RangeInfo.ri_Right = 150;
    SetObjectsToRange(zez_);
    EXPECT_EQ(Spans(0), (SpanList{{50, 150}}));
    EXPECT_EQ(whole->ple_SourceStart, 1050);
    EXPECT_EQ(whole->ple_SourceEnd, 1150);
    EXPECT_EQ(whole->ple_SnapOffset, 20);
    EXPECT_EQ(whole->ple_FadeInLen, 80);
    EXPECT_EQ(whole->ple_FadeOutLen, 20) << "the fade-out fits the length less the fade-in";
    EXPECT_EQ(Spans(1), (SpanList{{100, 300}}));
    EXPECT_EQ(Spans(2), (SpanList{{0, 200}}));
}

TEST_F(ObjectEditTest, HealJoinsContinuousPiecesAndAsksOnDifferentVolumes)
{
    PlayListEntry* a = Add(0, 0, 100, 0, kObjSelected);
    PlayListEntry* b = Add(0, 100, 200, 100, kObjSelected);
    halmora::model::SetObjectVolumeWord(*b, 30000);
    b->ple_FadeOutLen = 10;
    EXPECT_EQ(UnsplitObjects(zez_, 1), 1) << "test mode finds the pair";
    EXPECT_EQ(Spans(0).size(), 2u);
    script_.Expect(PromptKind::MessageBox, "Objects has different volume settings!", Answer(IDNO_RESULT));
    EXPECT_EQ(UnsplitObjects(zez_, 0), 0);
    EXPECT_EQ(Spans(0).size(), 2u);
    script_.Expect(PromptKind::MessageBox, "Objects has different volume settings!", Answer(IDYES_RESULT));
    EXPECT_EQ(UnsplitObjects(zez_, 0), 1);
    EXPECT_EQ(Spans(0), (SpanList{{0, 200}}));
    EXPECT_EQ(a->ple_SourceEnd, 200);
    EXPECT_EQ(a->ple_FadeOutLen, 10);

    // A piece of another source between two pieces stops the heal there.
    Add(1, 0, 100, 0, kObjSelected);
    PlayListEntry* other = Add(1, 100, 150, 5000, kObjSelected);
    Add(1, 150, 250, 150, kObjSelected);
    (void)other;
    ClearObjectFlags(a->ple_Flags, kObjSelected);
    EXPECT_EQ(UnsplitObjects(zez_, 0), 0);
    EXPECT_EQ(Spans(1).size(), 3u);

    // With one selected object per track it heals with the piece before it, selected or not.
    FreeTrackObjects(&Track(1)->si_Objects, &Track(1)->si_ObjectCount, 0);
    Add(1, 0, 100, 0);
    Add(1, 100, 200, 100, kObjSelected);
    EXPECT_EQ(UnsplitObjects(zez_, 0), 1);
    EXPECT_EQ(Spans(1), (SpanList{{0, 200}}));
}

TEST_F(ObjectEditTest, GroupNumbersAcrossOpenProjects)
{
    EXPECT_EQ(FindFreeGroupNumber(), 1);
    ProjektInfo* other = MakeOtherZez();
    Add(0, 0, 10, 0, 0, 1);
    AddTo(other, 0, 0, 10, 0, 0, 2);
    AddTo(other, 1, 0, 10, 0, 0, 3);
    EXPECT_EQ(FindFreeGroupNumber(), 4);
    EXPECT_TRUE(IsGroupNumberUsedElsewhere(zez_, 2));
    EXPECT_FALSE(IsGroupNumberUsedElsewhere(zez_, 1));
    EXPECT_EQ(HighestGroupNumber(other), 3);
    EXPECT_EQ(FindNextFreeGroupNumber(7), 7);
    EXPECT_EQ(FindNextFreeGroupNumber(0), 8);
    EXPECT_EQ(FindNextFreeGroupNumber(2), 4);
    // Grouping the selection takes the smallest free number.
    Add(0, 100, 200, 0, kObjSelected);
    EXPECT_EQ(GroupSelectedObjects(zez_), 1);
    EXPECT_EQ(Objects(Track(0))[1]->ple_GroupNumber, 4);
}

TEST_F(ObjectEditTest, DuplicateBehindAndInPlace)
{
    Add(0, 0, 10, 0, kObjSelected);
    Add(0, 20, 30, 20, kObjSelected);
    DuplicateObjects(zez_, 1, 1);
    EXPECT_EQ(Spans(0), (SpanList{{0, 10}, {20, 30}, {30, 40}, {50, 60}}));
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{false, false, true, true}));
    // Pressing again stacks the next copies behind the last ones.
    DuplicateObjects(zez_, 1, 1);
    EXPECT_EQ(Spans(0).back(), (Span{80, 90}));
    DuplicateObjects(zez_, 0, 1);
    EXPECT_EQ(Spans(0).size(), 8u);
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{false, false, false, false, false, true, false, true}));
    EXPECT_EQ(Spans(0)[5], Spans(0)[4]);
    EXPECT_EQ(GetContentEnd(zez_, 0), 90);
}

TEST_F(ObjectEditTest, ExtentsAndFreeTracks)
{
    EXPECT_EQ(GetContentEnd(zez_, 0), 0);
    Add(0, 100, 200, 0, kObjSelected);
    Add(2, 50, 400);
    int64_t s = INT64_MAX;
    int64_t e = INT64_MIN;
    EXPECT_EQ(GetSelectedObjectsExtent(Track(0), &s, &e, nullptr), 1);
    EXPECT_EQ(s, 100);
    EXPECT_EQ(e, 200);
    EXPECT_EQ(GetContentEnd(zez_, 0), 400);
    EXPECT_EQ(GetContentEnd(zez_, 0x20), 200) << "first track only";
    EXPECT_EQ(GetEarliestObjectStart(zez_, 0), 50);
    EXPECT_EQ(GetEarliestSelectedStart(zez_), 100);
    SampleInfo* track = nullptr;
    EXPECT_EQ(IsTrackFreeForRange(zez_, 0, 200, 100, &track, false), 1);
    EXPECT_EQ(track, Track(0));
    EXPECT_EQ(IsTrackFreeForRange(zez_, 0, 150, 100, &track, false), 0);
    // The current track (0 with the arranger's stand-in) while it is free; else after the last occupied.
    EXPECT_EQ(FindTrackForRange(zez_, 200, 300, &track), 0);
    EXPECT_EQ(FindTrackForRange(zez_, 150, 300, &track), 3);
    EXPECT_EQ(track, nullptr);
}

TEST_F(ObjectEditTest, SelectionCommands)
{
    Add(0, 0, 100);
    Add(1, 50, 150);
    Add(2, 90, 200);
    Add(3, 120, 300);
    SetRange(100, 130, 1, 2);
    SelectObjectsInRange(zez_, 0, false, false);
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{false})) << "ends at the range left";
    EXPECT_EQ(Selection(Track(1)), (std::vector<bool>{true}));
    EXPECT_EQ(Selection(Track(2)), (std::vector<bool>{true}));
    EXPECT_EQ(Selection(Track(3)), (std::vector<bool>{false})) << "outside the range's tracks";
    SelectObjectsInRange(zez_, 1, false, false);
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{true}));
    // Mute toggles: mixed gives 2; muting then reports all.
    PlayListEntry* o = Objects(Track(0))[0];
    o->ple_Flags |= kObjMutedA | kObjMutedB;
    EXPECT_EQ(MuteSelectedObjects(zez_, 2), 2);
    MuteSelectedObjects(zez_, 0);
    EXPECT_EQ(MuteSelectedObjects(zez_, 2), 0);
    MuteSelectedObjects(zez_, 1);
    EXPECT_EQ(MuteSelectedObjects(zez_, 2), 1);
    // A hotspot only at a point.
    SetHotspot(zez_, false);
    EXPECT_EQ(o->ple_SnapOffset, 0);
    SetRange(60, 60, -1, -1);
    SetHotspot(zez_, false);
    EXPECT_EQ(o->ple_SnapOffset, 60);
    SetHotspot(zez_, true);
    EXPECT_EQ(o->ple_SnapOffset, 0);
}

TEST_F(ObjectEditTest, ProcessingSelectionAndGroupExclusion)
{
    PlayListEntry* a = Add(0, 0, 100);
    a->ple_FadeInLen = 90;
    Add(1, 0, 100);
    Add(2, 0, 100);
    SelectObjectsForProcessing(zez_, 50, 80, 0, 1, false);
    EXPECT_EQ(Selection(Track(0)), (std::vector<bool>{false})) << "the range lies in its fade-in";
    EXPECT_EQ(Selection(Track(1)), (std::vector<bool>{true}));
    EXPECT_EQ(Selection(Track(2)), (std::vector<bool>{false})) << "outside the tracks";
    SelectObjectsForProcessing(zez_, 50, 50, 0, 0, false);
    EXPECT_EQ(Selection(Track(2)), (std::vector<bool>{true})) << "a point takes every track";

    a->ple_GroupNumber = 4;
    a->ple_SavedGroupNumber = 2;
    ExcludeObjectFromGroup(zez_, a, false, true);
    EXPECT_EQ(a->ple_GroupNumber, 0);
    EXPECT_EQ(a->ple_SavedGroupNumber, 4);
    ExcludeObjectFromGroup(zez_, a, true, true);
    EXPECT_EQ(a->ple_GroupNumber, 4);
    EXPECT_EQ(a->ple_SavedGroupNumber, 2);

    // Restoring the groups puts back only what was taken out; an ungrouped object stays so.
    PlayListEntry* ungrouped = Objects(Track(1)).front();
    ExcludeObjectFromGroup(zez_, a, false, false);
    SelectObject(zez_, ungrouped, true, false);
    RestoreObjectGroups(zez_);
    EXPECT_EQ(std::make_pair(a->ple_GroupNumber, a->ple_SavedGroupNumber), std::make_pair(SHORT{4}, SHORT{2}));
    EXPECT_EQ(ungrouped->ple_GroupNumber, 0);
    EXPECT_EQ(Selection(Track(1)), (std::vector<bool>{false})) << "everything deselected";
}

TEST_F(ObjectEditTest, EditFadesFromThePresetRows)
{
    zez_->pi_EditFade = 1;
    FadePresetRow* rows = FadePresetTable();
    for (int32_t i = 0; i < kFadePresetRows; ++i)
        rows[i].fadeInValue = 0.5f; // plain fades, no overlap
    rows[0].fadeInMs = rows[0].fadeOutMs = 10;
    rows[1].fadeInMs = 7;  // from black
    rows[2].fadeOutMs = 5; // to black
    PlayListEntry* out = Add(0, 0, 48000);
    PlayListEntry* in = Add(0, 48000, 96000, 48000);
    out->ple_FadeOutLen = 960; // 20 ms
    ApplyEditFadesOnTrack(zez_, Track(0), 48000, 0);
    EXPECT_EQ(out->ple_FadeOutLen, 960) << "a longer fade stays";
    EXPECT_EQ(in->ple_FadeInLen, 480);
    EXPECT_TRUE(in->ple_Flags & kObjFadeInSet);

    PlayListEntry* out2 = Add(1, 0, 48000);
    PlayListEntry* in2 = Add(1, 48000, 96000, 48000);
    ApplyEditFadesOnTrack(zez_, Track(1), 48000, 1);
    EXPECT_EQ(out2->ple_FadeOutLen, 240);
    EXPECT_EQ(in2->ple_FadeInLen, 336);

    // Mode -3 where an object begins with a fade-in and nothing ends: kept as it is.
    PlayListEntry* alone = Add(2, 1000, 5000, 1000);
    alone->ple_FadeInLen = 3;
    ApplyEditFadesOnTrack(zez_, Track(2), 1000, -3);
    EXPECT_EQ(alone->ple_FadeInLen, 3);

    // Off: nothing.
    zez_->pi_EditFade = 0;
    ApplyEditFadesOnTrack(zez_, Track(2), 5000, 0);
    EXPECT_EQ(alone->ple_FadeOutLen, 0);
}

TEST_F(ObjectEditTest, OverlapFadeIsLimitedByTheSourceMaterial)
{
    zez_->pi_EditFade = 1;
    FadePresetTable()[0].fadeOutMs = 10; // 480 samples, an overlap row (curve values 0)
    ASSERT_EQ(IsOverlapPreset(0), 1);
    // The object plays the source up to 100 samples before its end.
    PlayListEntry* out = Add(0, 0, 1000, kSourceFrames - 1100);
    ApplyEditFadesOnTrack(zez_, Track(0), 1000, 0);
    EXPECT_EQ(out->ple_EndZeit, 1100);
    EXPECT_EQ(out->ple_FadeOutLen, 200);
}

// An overlap fade-in reaches back into the material before the object; a set hotspot stays on
// its audio, so it moves into the object by exactly the head gained.
TEST_F(ObjectEditTest, OverlapFadeInKeepsTheHotspotOnItsAudio)
{
    zez_->pi_EditFade = 1;
    FadePresetTable()[0].fadeInMs = 10; // 480 samples, an overlap row (curve values 0)
    ASSERT_EQ(IsOverlapPreset(0), 1);
    PlayListEntry* in = Add(0, 10000, 20000, 5000);
    in->ple_SnapOffset = 100;
    FadeInObject(zez_, in, 480, 0);
    EXPECT_EQ(in->ple_StartZeit, 9760);
    EXPECT_EQ(in->ple_SourceStart, 4760);
    EXPECT_EQ(in->ple_FadeInLen, 480);
    EXPECT_EQ(in->ple_SnapOffset, 340);
}

TEST_F(ObjectEditTest, SplitWithAutomaticBorderFades)
{
    zez_->pi_EditFade = 1;
    FadePresetRow* rows = FadePresetTable();
    rows[0] = {};
    rows[0].fadeInValue = 0.5f;
    rows[0].fadeInMs = rows[0].fadeOutMs = 1;
    PlayListEntry* o = Add(0, 0, 4800, 0, kObjSelected);
    PlayListEntry* right = SplitObjectAtPosition(zez_, Track(0), o, 2400, 1, 0);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(o->ple_FadeOutLen, 48);
    EXPECT_EQ(right->ple_FadeInLen, 48);
}

TEST_F(ObjectEditTest, RangeCutWithFlags15MovesTheInsideToTheClip)
{
    Add(0, 0, 1000);
    Add(1, 500, 1500, 500);
    Add(2, 1200, 2000, 1200);
    SetRange(400, 1200, -1, -1);
    EXPECT_EQ(CutRangeToClip(zez_, 15), 1);
    ProjektInfo* clip = FindClipProjekt(PI_KIND_ZEZ, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->pi_Length, 800);
    EXPECT_EQ(Spans(Track(clip, 0)), (SpanList{{0, 600}}));
    EXPECT_EQ(Spans(Track(clip, 1)), (SpanList{{100, 800}}));
    EXPECT_TRUE(Spans(Track(clip, 2)).empty());
    EXPECT_EQ(Objects(Track(clip, 0))[0]->ple_SourceStart, 400);
    // The gap closed on every track.
    EXPECT_EQ(Spans(0), (SpanList{{0, 400}}));
    EXPECT_EQ(Spans(1), (SpanList{{400, 700}}));
    EXPECT_EQ(Spans(2), (SpanList{{400, 1200}}));
    EXPECT_EQ(Objects(Track(1))[0]->ple_SourceStart, 1200);
}

bool KeepDocumentOpen(ProjektInfo*) { return false; }

TEST_F(ObjectEditTest, ARangeCutThatGetsNoClipLeavesTheRangeInPlace)
{
    Add(0, 0, 1000);
    Add(1, 1500, 2000, 1500);
    SetRange(400, 1200, -1, -1);
    ASSERT_EQ(CopyMarkedRangeToClip(zez_), 1);
    ProjektInfo* old = FindClipProjekt(PI_KIND_ZEZ, 0);
    ASSERT_NE(old, nullptr);
    // The old clip's window stays open, so the cut cannot make its clip.
    auto previous = halmora::seams::ReplaceSlot(&halmora::seams::DocumentServices::closeDocument, &KeepDocumentOpen);
    old->pi_Doc = reinterpret_cast<CTav4Doc*>(old);
    script_.Expect(PromptKind::MessageBox, "Old clip can't be closed!", {});
    EXPECT_EQ(CutRangeToClip(zez_, 15), 1);
    old->pi_Doc = nullptr;
    halmora::seams::ReplaceSlot(&halmora::seams::DocumentServices::closeDocument, previous);
    EXPECT_EQ(FindClipProjekt(PI_KIND_ZEZ, 0), old);
    EXPECT_EQ(Spans(0), (SpanList{{0, 1000}}));
    EXPECT_EQ(Spans(1), (SpanList{{1500, 2000}}));
}

TEST_F(ObjectEditTest, CopyingObjectsOnTwoTracksMakesASpanningClip)
{
    ProjektInfo* big = MakeOtherZez(6);
    ASSERT_EQ(big->pi_Mode, 6);
    AddTo(big, 2, 100, 200, 0, kObjSelected);
    AddTo(big, 5, 150, 400, 0, kObjSelected);
    AddTo(big, 3, 0, 1000); // not selected
    EXPECT_EQ(CopyRangeToClip(big, 0, nullptr), 1);
    ProjektInfo* clip = FindClipProjekt(PI_KIND_ZEZ, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->pi_Mode, 4);
    EXPECT_EQ(Spans(Track(clip, 0)), (SpanList{{0, 100}}));
    EXPECT_TRUE(Spans(Track(clip, 1)).empty());
    EXPECT_EQ(Spans(Track(clip, 3)), (SpanList{{50, 300}}));
    EXPECT_EQ(Spans(Track(big, 2)), (SpanList{{100, 200}})) << "a copy leaves the project as it was";
    // No selection and no curve fallback: nothing to copy, no new clip.
    ClearObjectFlags(Objects(Track(big, 2))[0]->ple_Flags, kObjSelected);
    ClearObjectFlags(Objects(Track(big, 5))[0]->ple_Flags, kObjSelected);
    EXPECT_EQ(CopyRangeToClip(big, 0, nullptr), 0);
    EXPECT_EQ(FindClipProjekt(PI_KIND_ZEZ, 0), clip);
    // A plain cut moves the object itself.
    PlayListEntry* moved = Objects(Track(big, 3))[0];
    EXPECT_EQ(CutToClip(big, 0, moved), 1);
    clip = FindClipProjekt(PI_KIND_ZEZ, 0);
    EXPECT_EQ(Objects(Track(clip, 0))[0], moved);
    EXPECT_TRUE(Spans(Track(big, 3)).empty());
}

TEST_F(ObjectEditTest, PasteFollowsTheClipStoreRippleSetting)
{
    struct Case
    {
        int32_t setting;
        DWORD flags;
        SpanList expected;
    };
    // Track 0 holds [0, 200) and [260, 400); a clip of one 50-sample object is pasted at 100.
    const Case cases[] = {
        {0, 0, {{0, 100}, {100, 150}, {260, 400}}},               // split at 100, the range cleared
        {1, 0, {{0, 200}, {100, 150}, {260, 400}}},               // the range cleared (nothing starts there)
        {1, 0x10, {{0, 100}, {100, 150}, {150, 250}, {310, 450}}}, // forced ripple
        {1, 0x20, {{0, 200}, {100, 150}, {260, 400}}},            // ripple only in a ripple mode
    };
    PlayListEntry* piece = Add(1, 0, 50, 5000);
    for (const Case& c : cases)
    {
        SetFactorSetting(92, c.setting);
        FreeTrackObjects(&Track(0)->si_Objects, &Track(0)->si_ObjectCount, 0);
        Add(0, 0, 200);
        Add(0, 260, 400, 260);
        ASSERT_EQ(CopyRangeToClip(zez_, 0, piece), 1);
        ASSERT_EQ(FindClipProjekt(PI_KIND_ZEZ, 0)->pi_Length, 50);
        SetRange(100, 100, -1, -1);
        PasteObjectsFromClip(zez_, nullptr, -1, false, c.flags, nullptr);
        EXPECT_EQ(Spans(0), c.expected) << "setting " << c.setting << " flags " << c.flags;
        EXPECT_EQ(Objects(Track(0))[1]->ple_SourceStart, 5000);
    }
    SetFactorSetting(92, 1);
}

TEST_F(ObjectEditTest, InsertingTheVirtualClipAndAppendingAProject)
{
    PlayListEntry* piece = Add(1, 0, 50, 5000);
    ASSERT_EQ(CopyRangeToClip(zez_, 0, piece), 1);
    Add(0, 0, 200);
    Add(0, 260, 400, 260);
    Add(2, 300, 350, 300);
    const int64_t length = zez_->pi_Length;
    SetRange(100, 100, -1, -1);
    // Two repetitions: the objects behind the cursor move by twice the clip, the clip's object
    // comes in twice.
    script_.Expect(PromptKind::MessageBox, "Number >1", {});
    ASSERT_EQ(InsertClip(zez_, 2, 5), 1);
    EXPECT_EQ(Spans(0), (SpanList{{0, 100}, {100, 150}, {150, 200}, {200, 300}, {360, 500}}));
    EXPECT_EQ(Spans(1), (SpanList{{0, 50}}));
    EXPECT_EQ(Spans(2), (SpanList{{400, 450}}));
    EXPECT_EQ(Objects(Track(0))[1]->ple_SourceStart, 5000);
    EXPECT_EQ(zez_->pi_Length, length + 100);
    EXPECT_EQ(zez_->pi_RangeInfo.ri_Right, 200);

    // Appending another virtual project puts its objects behind the end, track for track.
    ProjektInfo* other = MakeOtherZez(2);
    other->pi_Length = 1000;
    AddTo(other, 0, 10, 60, 700);
    AddTo(other, 1, 500, 600, 900);
    const int64_t end = zez_->pi_Length;
    PromptAnswer yes;
    yes.result = 1;
    script_.Expect(PromptKind::TwoButton, "Append Project", yes);
    ASSERT_EQ(AppendProject(zez_, other), 1);
    EXPECT_EQ(Spans(0).back(), (Span{end + 10, end + 60}));
    EXPECT_EQ(Spans(1).back(), (Span{end + 500, end + 600}));
    EXPECT_EQ(zez_->pi_Length, end + 1000);
    EXPECT_EQ(std::make_pair(zez_->pi_RangeInfo.ri_Left, zez_->pi_RangeInfo.ri_Right), std::make_pair(end, end + 1000));
}

TEST_F(ObjectEditTest, PastedGroupsGetFreeNumbersAndExistingGroupsStay)
{
    Add(0, 0, 100, 0, kObjSelected, 1);
    Add(1, 0, 100, 0, 0, 1);
    ASSERT_EQ(CopyRangeToClip(zez_, 0, nullptr), 1);
    SetRange(500, 500, -1, -1);
    PasteObjectsFromClip(zez_, nullptr, -1, false, 0, nullptr);
    ASSERT_EQ(Spans(0), (SpanList{{0, 100}, {500, 600}}));
    EXPECT_EQ(Objects(Track(0))[0]->ple_GroupNumber, 1);
    EXPECT_EQ(Objects(Track(1))[0]->ple_GroupNumber, 1);
    const SHORT pasted = Objects(Track(0))[1]->ple_GroupNumber;
    EXPECT_NE(pasted, 1);
    EXPECT_NE(pasted, 0);
}
} // namespace
} // namespace edittest

#include "model/projects/ViewRanges.h"
#include "edit/ViewSections.h"

namespace edittest
{
namespace
{
class ViewSectionTest : public ObjectEditFixture
{
protected:
    void Window(int64_t first, int64_t last) { ApplyViewWindow(zez_, first, last); }
    Span Shown() { return {GetViewWindow(zez_).first, GetViewWindow(zez_).last}; }
};

TEST_F(ViewSectionTest, ZoomIntoSelectedObjectsTwiceReturnsAndTracksScroll)
{
    Add(1, 20'000, 30'000, 0, kObjSelected);
    Add(2, 50'000, 60'000, 0, kObjSelected);
    Add(3, 0, 100'000);
    Window(0, 1'000'000);
    const int32_t pane = zez_->pi_ActivePane;
    ASSERT_TRUE(ZoomIntoSelectedObjects(zez_));
    EXPECT_TRUE(IsZoomIntoSelectedActive());
    EXPECT_EQ(Shown(), (Span{20'000, 60'000}));
    EXPECT_EQ(std::make_pair(zez_->pi_VisibleStartChannels[pane], zez_->pi_VisibleEndChannels[pane]),
              std::make_pair(LONG{1}, LONG{3}));
    ASSERT_TRUE(RunSectionCommand(zez_, kCmdZoomIntoSelectedObjects, 1.0));
    EXPECT_FALSE(IsZoomIntoSelectedActive());
    EXPECT_EQ(Shown(), (Span{0, 1'000'000}));
    EXPECT_EQ(std::make_pair(zez_->pi_VisibleStartChannels[pane], zez_->pi_VisibleEndChannels[pane]),
              std::make_pair(LONG{0}, LONG{4}));

    // Two of the four tracks visible: scrolls keep the span inside the tracks.
    zez_->pi_VisibleStartChannels[pane] = 0;
    zez_->pi_VisibleEndChannels[pane] = 2;
    const std::pair<int32_t, std::pair<LONG, LONG>> steps[] = {
        {kCmdSectionDown, {1, 3}}, {kCmdHalfSectionDown, {2, 4}}, {kCmdHalfSectionDown, {2, 4}},
        {kCmdSectionToUpperEnd, {0, 2}}, {kCmdSectionToLowerEnd, {2, 4}}, {kCmdVerticalShowAll, {0, 4}}};
    for (const auto& [command, tracks] : steps)
    {
        ASSERT_TRUE(RunVerticalSectionCommand(zez_, command));
        EXPECT_EQ(std::make_pair(zez_->pi_VisibleStartChannels[pane], zez_->pi_VisibleEndChannels[pane]), tracks)
            << command;
    }
}

TEST_F(ViewSectionTest, ValueWindowOfAWaveProject)
{
    SampleInfo* track = Source();
    track->si_MinValue = -32768;
    track->si_MaxValue = 32767;
    const int32_t pane = wave_->pi_ActivePane;
    struct Case
    {
        int32_t command;
        std::pair<float, float> window; // low, high
    };
    const Case cases[] = {
        {kCmdSectionUp, {1000, 3000}},          {kCmdHalfSectionDown, {0, 2000}},
        {kCmdSectionToUpperEnd, {30767, 32767}}, {kCmdSectionUp, {30767, 32767}},
        {kCmdZoomInTrack, {31267, 32267}},      {kCmdZoomOutTrack, {30767, 32767}},
        {kCmdSectionToLowerEnd, {-32768, -30768}}, {kCmdZoomDefault, {-32768, 32767}},
    };
    track->si_Panes[pane].valueMin = -1000;
    track->si_Panes[pane].valueMax = 1000;
    for (const Case& c : cases)
    {
        ASSERT_TRUE(RunVerticalSectionCommand(wave_, c.command)) << c.command;
        EXPECT_EQ(std::make_pair(track->si_Panes[pane].valueMin, track->si_Panes[pane].valueMax), c.window)
            << c.command;
    }
    EXPECT_FALSE(RunVerticalSectionCommand(wave_, 12345));
}

TEST_F(ViewSectionTest, SectionCommandsAndZoomWindows)
{
    struct Case
    {
        const char* what;
        Span before;
        int32_t command;
        Span after;
    };
    const Case cases[] = {
        {"section left near the start", {1000, 5000}, kCmdSectionLeft, {0, 4000}},
        {"section left", {5000, 6000}, kCmdSectionLeft, {4000, 5000}},
        {"half section left", {5000, 6000}, kCmdHalfSectionLeft, {4500, 5500}},
        {"section to beginning", {5000, 6000}, kCmdSectionToBeginning, {0, 1000}},
        {"section right", {5000, 6000}, kCmdSectionRight, {6000, 7000}},
        {"section to end", {5000, 6000}, kCmdSectionToEnd, {9'999'000, 10'000'000}},
        {"scroll right by a twelfth", {0, 1200}, kCmdScrollRight, {100, 1300}},
        {"scroll left stops at 0", {50, 1250}, kCmdScrollLeft, {0, 1200}},
        {"zoom in halves", {1000, 5000}, kCmdZoomIn, {2000, 4000}},
        {"zoom in below 8 samples: nothing", {100, 106}, kCmdZoomIn, {100, 106}},
        {"zoom out doubles", {2000, 4000}, kCmdZoomOut, {1000, 5000}},
        {"zoom level 1 s", {0, 100}, kCmdZoomLevel1s, {0, 48000}},
    };
    for (const Case& c : cases)
    {
        zez_->pi_RangeInfo.ri_Left = zez_->pi_RangeInfo.ri_Right = 3000;
        Window(c.before.first, c.before.second);
        ASSERT_TRUE(RunSectionCommand(zez_, c.command, 1.0)) << c.what;
        EXPECT_EQ(Shown(), c.after) << c.what;
    }
    // A virtual project grows to show a section behind its end.
    Window(9'999'000, 10'000'000);
    RunSectionCommand(zez_, kCmdSectionRight, 1.0);
    EXPECT_EQ(Shown(), (Span{10'000'000, 10'001'000}));
    EXPECT_EQ(zez_->pi_Length, 10'001'000);
}

TEST_F(ViewSectionTest, ZoomToRangeShowAllAndScaledWindows)
{
    zez_->pi_RangeInfo.ri_Left = 64'000;
    zez_->pi_RangeInfo.ri_Right = 128'000;
    RunSectionCommand(zez_, kCmdZoomToRange, 1.0);
    EXPECT_EQ(Shown(), (Span{63'000, 129'000}));

    Add(0, 160'000, 200'000);
    Add(2, 250'000, 320'000);
    RunSectionCommand(zez_, kCmdShowAll, 1.0);
    EXPECT_EQ(Shown(), (Span{150'000, 330'000}));

    // A window 3 billion samples in, scaled by 0.5, keeps 64 bits.
    zez_->pi_Length = 8'000'000'000;
    Window(3'000'000'000, 3'000'100'000);
    zez_->pi_Length = 4'000'000'000;
    UpdateViewRangesAfterEdit(zez_, 8'000'000'000, 0, 8'000'000'000, kEditTypeScale, 0.5, 0, 0);
    EXPECT_EQ(Shown(), (Span{1'500'000'000, 1'500'050'000}));

    // Centring only when outside.
    zez_->pi_Length = 10'000'000;
    Window(1000, 2000);
    EXPECT_EQ(CenterViewOnPosition(zez_, nullptr, 1500, true, true), 0);
    EXPECT_EQ(CenterViewOnPosition(zez_, nullptr, 50'000, true, true), 1);
    EXPECT_EQ(Shown(), (Span{49'500, 50'500}));
}
} // namespace
} // namespace edittest

#include "arranger/model/Snapping.h"
#include "edit/MarkerSearch.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PoolRecords.h"

namespace edittest
{
namespace
{
class MarkerSearchTest : public ObjectEditFixture
{
protected:
    void SetRangeTo(int64_t left, int64_t right)
    {
        zez_->pi_RangeInfo.ri_Left = left;
        zez_->pi_RangeInfo.ri_Right = right;
    }
    MarkerListEntry* Marker(int64_t position, DWORD flags = 0)
    {
        MarkerListEntry* m = CreateMarkerListEntry();
        m->mle_Kind = MLE_KIND_MARKER;
        m->mle_Position = position;
        m->mle_Flags = flags;
        AddTailLocked(&zez_->pi_Markers[0], m, &zez_->pi_MarkerCount[0], 0);
        return m;
    }
};

TEST_F(MarkerSearchTest, MarkersEdgesAndJumps)
{
    Marker(1000);
    Marker(5000, kMarkerDiscTrack);
    Marker(9000, kMarkerNoSnap);
    EXPECT_EQ(FindPreviousMarker(zez_, 5000, false, nullptr), 1000) << "a marker at the position is not taken";
    EXPECT_EQ(FindPreviousMarker(zez_, 5001, false, nullptr), 5000);
    EXPECT_EQ(FindPreviousMarker(zez_, 4000, true, nullptr), -1);
    EXPECT_EQ(FindNextMarker(zez_, 1000, 0, nullptr), 5000);
    EXPECT_EQ(FindNextMarker(zez_, 9000, 0, nullptr), -1);

    // Snapping: the project start, the nearest object edge or hotspot, markers that allow it.
    EXPECT_EQ(SnapToNearestEdge(zez_, 5, 0, false, false, 5, nullptr), -5);
    PlayListEntry* o = Add(0, 2000, 3000);
    o->ple_SnapOffset = 400;
    EXPECT_EQ(SnapToNearestEdge(zez_, 2390, 0, false, false, 2390, nullptr), 10);
    EXPECT_EQ(SnapToNearestEdge(zez_, 2990, 0, false, false, 2990, nullptr), 10);
    EXPECT_EQ(SnapToNearestEdge(zez_, 8990, 0, false, false, 8990, nullptr), -3990) << "the 9000 marker does not snap";
    EXPECT_EQ(SnapToNearestEdge(zez_, 2990, 0, false, false, 2990, o), -1990) << "the skipped object is no edge";

    EXPECT_EQ(DistanceToPreviousObjectEdge(zez_, 2500, -1), 100) << "the hotspot at 2400";
    EXPECT_EQ(DistanceToNextObjectEdge(zez_, 2500, -1), 500);

    // Jumps move the cursor, or one end of the range.
    SetRangeTo(2500, 2500);
    ASSERT_TRUE(RunJumpCommand(zez_, kCmdMarkerLeft));
    EXPECT_EQ(zez_->pi_RangeInfo.ri_Left, 1000);
    EXPECT_EQ(zez_->pi_RangeInfo.ri_Right, 1000);
    ASSERT_TRUE(RunJumpCommand(zez_, kCmdObjectBorderRight));
    EXPECT_EQ(zez_->pi_RangeInfo.ri_Left, 2000);
    ASSERT_TRUE(RunJumpCommand(zez_, kCmdRangeEndToRightMarker));
    EXPECT_EQ(zez_->pi_RangeInfo.ri_Left, 2000);
    EXPECT_EQ(zez_->pi_RangeInfo.ri_Right, 5000);
    EXPECT_FALSE(RunJumpCommand(zez_, 12345));
}

TEST_F(MarkerSearchTest, ClickMarkersInTheObjectsPartOfTheSourceRange)
{
    // [1000, 2000) plays the source from 500: the source's range 700..900 is its part 1200..1400.
    PlayListEntry* o = Add(0, 1000, 2000, 500);
    wave_->pi_RangeInfo.ri_Left = 700;
    wave_->pi_RangeInfo.ri_Right = 900;
    int64_t start = 0;
    int64_t end = 0;
    EXPECT_EQ(GetObjectSourceRangePart(o, &start, &end), 1);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(int64_t{1200}, int64_t{1400}));

    EXPECT_EQ(AddClickMarker(zez_, o, 2500, false), nullptr) << "outside the object";
    ASSERT_NE(AddClickMarker(zez_, o, 1300, false), nullptr);
    ASSERT_NE(AddClickMarker(zez_, nullptr, 1600, false), nullptr);
    MarkerListEntry* disc = Marker(1300, kMarkerDiscTrack);
    SetMarkerName(disc, "C");
    EXPECT_EQ(CountClickMarkers(zez_, nullptr, 0), 2) << "a disc-track marker is never a click marker";
    EXPECT_EQ(CountClickMarkers(zez_, nullptr, 1), 1) << "the limit";
    EXPECT_EQ(CountClickMarkers(zez_, o, 0), 1) << "only the object's part";
    EXPECT_EQ(DeleteClickMarkerAt(zez_, o, 2500, false), 1) << "outside the object nothing goes";
    EXPECT_EQ(DeleteClickMarkerAt(zez_, nullptr, 1300, false), 1);
    EXPECT_EQ(zez_->pi_MarkerCount[0], 2) << "the disc-track marker named C stays";
    EXPECT_EQ(DeleteClickMarkers(zez_, nullptr, false), 0);
    EXPECT_EQ(GetFirstMarker(zez_, 0), disc);
    EXPECT_EQ(zez_->pi_MarkerCount[0], 1);

    // The source's own marker under a project position, within one sample.
    MarkerListEntry* beat = CreateMarkerListEntry();
    beat->mle_Position = 800;
    beat->mle_Flags = kMarkerBeat;
    AddTailLocked(&wave_->pi_Markers[0], beat, &wave_->pi_MarkerCount[0], 0);
    EXPECT_EQ(FindSourceMarkerAtPosition(zez_, 1301), beat);
    EXPECT_EQ(FindSourceMarkerAtPosition(zez_, 1302), nullptr);
}

// The edits leave tracks out through the track purpose filter: hidden tracks are not usable,
// folders and buses take no new objects, and a track's automation does not lock it.
TEST_F(MarkerSearchTest, EditsLeaveTracksOutByPurpose)
{
    AutomationCurve* volume = FindCurveInList(&Track(0)->si_CurvePoints, &Track(0)->si_CurvePointCount, 0, 1);
    ASSERT_NE(volume, nullptr);
    volume->ac_Flags |= kCurveActive;
    EXPECT_EQ(FirstUsableTrackIndex(zez_), 0) << "an active volume curve does not lock the track";
    SampleInfo* track = nullptr;
    EXPECT_EQ(IsTrackFreeForRange(zez_, 0, 0, 100, &track, false), 1);

    Track(0)->si_CollapsedHeight = -2;
    EXPECT_EQ(FirstUsableTrackIndex(zez_), 1) << "a hidden track is not usable";
    EXPECT_EQ(IsTrackFreeForRange(zez_, 0, 0, 100, &track, false), 0);
    Track(0)->si_CollapsedHeight = 0;

    Track(1)->si_FolderSpan = 2;
    EXPECT_EQ(IsTrackFreeForRange(zez_, 1, 0, 100, &track, false), 0) << "a folder takes no objects";
    Track(1)->si_FolderSpan = 0;
    Track(1)->si_TrackFlags2 |= 0x20000;
    EXPECT_EQ(IsTrackFreeForRange(zez_, 1, 0, 100, &track, false), 0) << "nor does a bus channel";
    EXPECT_EQ(IsTrackFreeForRange(zez_, 2, 0, 100, &track, false), 1);
}

TEST_F(MarkerSearchTest, ObjectTimeLeftCountsACrossfadedChainAsOne)
{
    // Track 0 is excluded: the time displays read track 1.
    Track(0)->si_TrackFlags |= 0x400;
    ASSERT_EQ(FirstUsableTrackIndex(zez_), 1);
    PlayListEntry* a = Add(1, 1000, 2000);
    PlayListEntry* b = Add(1, 1900, 3000, 900);
    a->ple_FadeOutLen = 100;
    b->ple_FadeInLen = 100;
    Add(1, 5000, 6000, 5000);
    struct Case
    {
        int64_t position;
        int64_t left;
        int64_t border;
    };
    const Case chained[] = {{500, 2000, 1000}, {1500, 1500, 1500}, {2500, 500, 1900}, {4000, 1000, 5000}, {7000, -1, -1}};
    for (const Case& c : chained)
    {
        int64_t border = -1;
        EXPECT_EQ(GetObjectTimeLeft(zez_, c.position, &border), c.left) << c.position;
        EXPECT_EQ(border, c.border) << c.position;
    }
    halmora::model::WriteSettingsInt("", "Factors", "OTonBorderOnCrossfades", 1);
    LoadSettingsTable("", 0);
    EXPECT_EQ(GetObjectTimeLeft(zez_, 500, nullptr), 1000) << "each object on its own";
    // The settings table outlives the test.
    halmora::model::WriteSettingsInt("", "Factors", "OTonBorderOnCrossfades", 0);
    LoadSettingsTable("", 0);
}

TEST_F(MarkerSearchTest, LoopRepetitionsAreEdges)
{
    // A loop of 3000 source samples repeats at 10000, 13000, 16000, 19000.
    PlayListEntry* loop = Add(0, 10000, 20000);
    loop->ple_Flags |= 0x40;
    loop->ple_LoopStart = 0;
    loop->ple_LoopEnd = 3000;
    EXPECT_EQ(SnapToNearestEdge(zez_, 17000, 0, false, false, 17000, nullptr), -1000);
    EXPECT_EQ(SnapToNearestEdge(zez_, 18000, 0, false, false, 18000, nullptr), 1000);
    EXPECT_EQ(SnapToNearestEdge(zez_, 17000, 0x40, false, false, 17000, nullptr), -1000)
        << "also when the flags leave the object out";
    EXPECT_EQ(SnapToNearestEdge(zez_, 17000, 0, false, true, 17000, nullptr), 3000) << "not with the range edges";
}

TEST_F(MarkerSearchTest, PlayRangeMovesToTheNextObjectOrDiscTrack)
{
    // A and B overlap and play as one range; C stands alone.
    Add(0, 1000, 2000);
    Add(0, 1900, 3000, 900);
    Add(0, 5000, 6000, 5000);
    struct Case
    {
        int64_t position;
        bool useRangeEnd;
        int64_t result;
        Span range;
    };
    const Case cases[] = {
        {0, false, 1900, {1000, 3000}},     {1500, false, 1900, {1500, 3000}}, {3500, false, 5000, {5000, 6000}},
        {5500, true, 6000, {5000, 6000}}, {7000, false, 7000, {5000, 6000}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NextObjectPlayRange(zez_, c.position, c.useRangeEnd), c.result) << c.position;
        EXPECT_EQ(Span(zez_->pi_RangeInfo.ri_Left, zez_->pi_RangeInfo.ri_Right), c.range) << c.position;
    }

    Marker(100, kMarkerDiscTrack);
    Marker(500, kMarkerDiscTrack);
    Marker(900);
    EXPECT_EQ(NextDiscTrackPlayRange(zez_, 0), 100);
    EXPECT_EQ(Span(zez_->pi_RangeInfo.ri_Left, zez_->pi_RangeInfo.ri_Right), Span(100, 500));
    EXPECT_EQ(NextDiscTrackPlayRange(zez_, 100), 500);
    EXPECT_EQ(Span(zez_->pi_RangeInfo.ri_Left, zez_->pi_RangeInfo.ri_Right), Span(500, zez_->pi_Length));
    EXPECT_EQ(NextDiscTrackPlayRange(zez_, 500), 500) << "no further disc track";
}

TEST_F(MarkerSearchTest, MarkersCopiedBetweenAnObjectAndItsSource)
{
    // [1000, 2000) plays the source from 500.
    Add(0, 1000, 2000, 500, kObjSelected);
    SetMarkerName(Marker(1200), "A");
    SetMarkerName(Marker(2500), "Outside");
    auto names = [](ProjektInfo* p) {
        std::vector<std::pair<int64_t, std::string>> all;
        for (MarkerListEntry* m = GetFirstMarker(p, 0); m; m = static_cast<MarkerListEntry*>(GetSucc(m)))
            all.emplace_back(m->mle_Position, m->mle_Name);
        return all;
    };
    using Names = std::vector<std::pair<int64_t, std::string>>;
    EXPECT_EQ(CopyMarkersBetweenObjectAndSource(zez_, true), 1);
    EXPECT_EQ(names(wave_), (Names{{700, "A"}}));
    EXPECT_EQ(CopyMarkersBetweenObjectAndSource(zez_, true), 1);
    EXPECT_EQ(names(wave_), (Names{{700, "A"}})) << "not twice";

    MarkerListEntry* s = CreateMarkerListEntry();
    s->mle_Position = 900;
    SetMarkerName(s, "S");
    AddTailLocked(&wave_->pi_Markers[0], s, &wave_->pi_MarkerCount[0], 0);
    const LONG steps = zez_->pi_UndoCount[0];
    EXPECT_EQ(CopyMarkersBetweenObjectAndSource(zez_, false), 1);
    EXPECT_EQ(names(zez_), (Names{{1200, "A"}, {1400, "S"}, {2500, "Outside"}}));
    EXPECT_EQ(zez_->pi_UndoCount[0], steps + 1);
}
} // namespace
} // namespace edittest
