// The object move family on a small project: sides, steps, crossfades, volumes, the undo join,
// locks and the edit mode that freezes audio in time.
#include "arranger/ArrangerState.h"
#include "arranger/MoveCommands.h"
#include "arranger/MoveSteps.h"
#include "arranger/ObjectLimits.h"
#include "arranger/tests/ArrangerFixture.h"
#include "model/records/ObjectVolume.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using arrtest::ObjectSpec;
using arrtest::TestProject;

uint32_t g_fakeNow = 0;
uint32_t FakeClock() { return g_fakeNow; }

class MoveCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetMoveStepSettings();
        SetObjectEditModeSetting(kEditModeNormal);
        SetRippleOverride(0);
        SetAltKeyOverride(0);
        SetObjectLockDefinitions(kLockNoMove | kLockNoLength);
        SetObjectMoveClock(FakeClock);
        g_fakeNow = 1000;
    }
    void TearDown() override
    {
        SetObjectMoveClock(nullptr);
        SetAltKeyOverride(-1);
    }
    TestProject project{2};
};

TEST_F(MoveCommands, CrossfadeMovesTheEndOfTheEarlierAndTheStartOfTheLaterObject)
{
    PlayListEntry* a = project.Add(0, {0, 10000, 5000, 0, 0, 1.0f, 0x1});
    PlayListEntry* b = project.Add(0, {10000, 10000, 5000, 0, 0, 1.0f, 0x1});
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33416, 500, nullptr), 500);
    EXPECT_EQ(a->ple_StartZeit, 0);
    EXPECT_EQ(a->ple_EndZeit, 10500);
    EXPECT_EQ(b->ple_StartZeit, 10500);
    EXPECT_EQ(b->ple_EndZeit, 20000);
    EXPECT_TRUE(ObjectGeometryValid(a) && ObjectGeometryValid(b));

    // One selected object: both of its edges move.
    b->ple_Flags &= ~0x1u;
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33416, 300, nullptr), 300);
    EXPECT_EQ(a->ple_StartZeit, 300);
    EXPECT_EQ(a->ple_EndZeit, 10800);
}

TEST_F(MoveCommands, SidesAndStepWidths)
{
    PlayListEntry* a = project.Add(0, {1000, 1000, 5000, 0, 0, 1.0f, 0x1});
    PlayListEntry* b = project.Add(1, {5000, 1000, 5000, 0, 0, 1.0f, 0x1});
    // "Move right Object Right" with step width 2 moves only the later (right-side) object.
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33412, 1, nullptr), 8820);
    EXPECT_EQ(a->ple_StartZeit, 1000);
    EXPECT_EQ(b->ple_StartZeit, 13820);
    // The current slot's step moves all selected objects; left stops at 0 for both.
    SetCurrentMoveStepSlot(4);
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33913, 0, nullptr), 44);
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33912, 5000, nullptr), -1044);
    EXPECT_EQ(a->ple_StartZeit, 0);
    EXPECT_EQ(b->ple_StartZeit, 12820);
    // Identifiers outside the family change nothing.
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 12345, 0, nullptr), 1);
}

TEST_F(MoveCommands, VolumeStepsSnapToUnity)
{
    struct Case
    {
        LONG volume;
        int32_t command;
        LONG expected;
    } const cases[] = {{65530, 33920, 66290}, {66300, 33921, 65535}, {65535, 33920, 66295}, {65535, 33921, 64783}};
    for (const Case& c : cases)
    {
        TestProject p(1);
        PlayListEntry* o = p.Add(0, {0, 1000, 0, 0, 0, 1.0f, 0x1});
        halmora::model::SetObjectVolumeWord(*o, c.volume);
        ExecuteObjectMoveCommand(p.Get(), c.command, 0, nullptr);
        EXPECT_EQ(halmora::model::ObjectVolumeWord(*o), c.expected) << c.volume << " command " << c.command;
    }
}

TEST_F(MoveCommands, NudgesOfOneObjectWithinTwentySecondsAreOneUndoStep)
{
    PlayListEntry* o = project.Add(0, {1000, 1000, 0, 0, 0, 1.0f, 0x1});
    const LONG before = project.Get()->pi_UndoCount[0];
    for (int i = 0; i < 3; ++i)
    {
        g_fakeNow += 5000;
        ExecuteObjectMoveCommand(project.Get(), 33913, 10, nullptr);
    }
    EXPECT_EQ(project.Get()->pi_UndoCount[0], before + 1);
    g_fakeNow += 21000;
    ExecuteObjectMoveCommand(project.Get(), 33913, 10, nullptr);
    EXPECT_EQ(project.Get()->pi_UndoCount[0], before + 2);
    EXPECT_EQ(o->ple_StartZeit, 1040);
}

// A moved object that reaches or passes an object left in place goes behind it (behind every
// object starting where it lands); one that stays short of it keeps its place.
TEST_F(MoveCommands, MovedObjectsTakeTheirPlaceInStartOrder)
{
    struct Case
    {
        const char* name;
        std::vector<int64_t> starts; // one track, in list order
        std::vector<bool> selected;
        int32_t command;
        int64_t step;
        std::vector<size_t> order; // the objects' indices in list order afterwards
    };
    const Case cases[] = {
        {"passes its neighbour", {1000, 1100}, {true, false}, 33913, 250, {1, 0}},
        {"lands on its neighbour", {1000, 1250}, {true, false}, 33913, 250, {1, 0}},
        {"stops short of its neighbour", {1000, 1251}, {true, false}, 33913, 250, {0, 1}},
        {"lands on the one before", {900, 1000}, {false, true}, 33912, 100, {0, 1}},
        {"passes the one before", {900, 1000}, {false, true}, 33912, 101, {1, 0}},
        {"two moved around one left", {1000, 1100, 1150}, {true, true, false}, 33913, 100, {0, 2, 1}},
        {"every other one", {0, 100, 200, 300, 400}, {true, false, true, false, true}, 33913, 150, {1, 0, 3, 2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestProject one(1);
        std::vector<PlayListEntry*> objects;
        for (size_t i = 0; i < c.starts.size(); ++i)
            objects.push_back(one.Add(0, {c.starts[i], 40, 0, 0, 0, 1.0f, c.selected[i] ? 0x1u : 0u}));
        const int64_t sign = c.command == 33913 ? 1 : -1;
        EXPECT_EQ(ExecuteObjectMoveCommand(one.Get(), c.command, c.step, nullptr), sign * c.step);
        const std::vector<PlayListEntry*> after = one.Objects(0);
        ASSERT_EQ(after.size(), c.order.size());
        for (size_t i = 0; i < after.size(); ++i)
        {
            const size_t index = c.order[i];
            EXPECT_EQ(after[i], objects[index]) << "place " << i;
            EXPECT_EQ(after[i]->ple_StartZeit, c.starts[index] + (c.selected[index] ? sign * c.step : 0));
        }
        EXPECT_EQ(one.Track(0)->si_ObjectCount, static_cast<int32_t>(c.starts.size()));
        EXPECT_EQ(one.Track(0)->si_MovedCount, 0);
    }
}

// The walk that finds the selection takes many tracks side by side: with more tracks than it
// walks at once, every selected object of every track moves, whatever the list lengths.
TEST_F(MoveCommands, SelectionOfManyTracksOfDifferentLengths)
{
    constexpr int32_t kTracks = 70;
    TestProject many(kTracks);
    std::vector<std::pair<PlayListEntry*, int64_t>> placed;
    for (int32_t t = 0; t < kTracks; ++t)
        for (int32_t i = 0; i < 1 + t % 5; ++i)
        {
            const bool selected = (t * 7 + i) % 3 == 0;
            const int64_t start = 10000 + 1000 * i;
            placed.emplace_back(many.Add(t, {start, 100, 0, 0, 0, 1.0f, selected ? 0x1u : 0u}), start);
        }
    EXPECT_EQ(ExecuteObjectMoveCommand(many.Get(), 33913, 300, nullptr), 300);
    for (const auto& [o, start] : placed)
        EXPECT_EQ(o->ple_StartZeit, start + ((o->ple_Flags & 0x1) ? 300 : 0));
}

TEST_F(MoveCommands, LockAllAudioInTimeAndLockedObjects)
{
    PlayListEntry* a = project.Add(0, {1000, 1000, 500, 0, 0, 1.0f, 0x1});
    PlayListEntry* b = project.Add(1, {3000, 1000, 500, 0, 0, 1.0f, 0x1});
    SetObjectEditModeSetting(kEditModeLockAudio);
    const LONG undo = project.Get()->pi_UndoCount[0];
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33913, 100, nullptr), 0);
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33914, 100, nullptr), 0);
    EXPECT_EQ(a->ple_SourceStart, 500);
    EXPECT_EQ(project.Get()->pi_UndoCount[0], undo);

    // A locked object with moving disabled stops the whole command, unless Alt is held.
    SetObjectEditModeSetting(kEditModeNormal);
    b->ple_Flags |= 0x4;
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33913, 100, nullptr), 0);
    EXPECT_EQ(a->ple_StartZeit, 1000);
    SetAltKeyOverride(1);
    EXPECT_EQ(ExecuteObjectMoveCommand(project.Get(), 33913, 100, nullptr), 100);
    EXPECT_EQ(b->ple_StartZeit, 3100);
}

TEST_F(MoveCommands, MacroParameterAndToolbarStepTexts)
{
    TestProject p(1, 48000);
    EXPECT_TRUE(ApplyMoveStepText(p.Get(), "ms 250"));
    EXPECT_EQ(GetCurrentMoveStep(), 12000);
    EXPECT_FALSE(ApplyMoveStepText(p.Get(), "samples -5"));
    EXPECT_EQ(ParseMoveStepText(p.Get(), "samples -5"), -5);
    EXPECT_EQ(GetCurrentMoveStep(), 12000);
}
} // namespace
