// Objects of a virtual project following their wave project to another one.
#include "WaveModel.h"

#include "edit/ObjectOps.h"
#include "edit/WaveProjectRelink.h"
#include "edit/WaveRangeEdits.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/ModelTypes.h"
#include "model/records/PlayListEntry.h"
#include "model/seams/DocumentServices.h"
#include "model/tracks/ObjectRecords.h"
#include "model/waveviews/WaveView.h"

#include <tuple>

using namespace halmora::edit;

namespace edittest
{
namespace
{
class WaveProjectRelinkTest : public WaveEditFixture
{
protected:
    ProjektInfo* MakeZez() { return WaveEditFixture::MakeZez(2); }

    static PlayListEntry* AddObject(SampleInfo* track, ProjektInfo* wave, SampleInfo* source, int64_t start)
    {
        PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, 0);
        o->ple_StartZeit = 0;
        o->ple_EndZeit = 100;
        o->ple_SourceStart = start;
        o->ple_SourceEnd = start + 100;
        o->ple_SourceProjekt = wave;
        o->ple_SI = source;
        IncrementUseCount(source);
        AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, 0);
        return o;
    }
};

TEST_F(WaveProjectRelinkTest, ObjectsFollowToTheTrackOfTheSameIndex)
{
    ProjektInfo* a = MakeWave({"A", 16, 2, false, false}, 1000, "A");
    ProjektInfo* b = MakeWave({"B", 16, 1, false, false}, 1000, "B");
    ProjektInfo* zez = MakeZez();
    ASSERT_TRUE(a && b && zez);
    SampleInfo* zt = Tracks(zez)[0];
    PlayListEntry* first = AddObject(zt, a, Tracks(a)[0], 10);
    PlayListEntry* second = AddObject(zt, a, Tracks(a)[1], 20);
    first->ple_LoopStart = 30;
    first->ple_LoopEnd = 60;
    EXPECT_TRUE(IsWaveRangeUsedByZezs(a, 0, 20));
    EXPECT_FALSE(IsWaveRangeUsedByZezs(a, 200, 300));

    script_.Expect(PromptKind::MessageBox, "Trouble while Changing Objects", {});
    EXPECT_GE(ChangeObjectsToNewWaveProject(a, b, 5, 0, 0, nullptr), 2);
    EXPECT_EQ(first->ple_SourceProjekt, b);
    EXPECT_EQ(first->ple_SI, Tracks(b)[0]);
    EXPECT_EQ(first->ple_SourceStart, 15);
    EXPECT_EQ(first->ple_SourceEnd, 115);
    EXPECT_EQ(std::make_pair(first->ple_LoopStart, first->ple_LoopEnd), std::make_pair(int64_t{35}, int64_t{65}))
        << "the loop moves with the source window";
    EXPECT_EQ(second->ple_SourceProjekt, a) << "b has no second track";
    EXPECT_EQ(Tracks(b)[0]->si_Users, 1);
    EXPECT_EQ(Tracks(a)[0]->si_Users, 0);

    // Detached and found again by the number it left.
    const int32_t id = DetachObjectsFromWaveProject(b);
    ASSERT_NE(id, 0);
    EXPECT_EQ(first->ple_SourceProjekt, nullptr);
    EXPECT_EQ(first->ple_SourceId, id);
    EXPECT_EQ(Tracks(b)[0]->si_Users, 0);
    RelinkObjectsBySourceId(id, b, 0);
    EXPECT_EQ(first->ple_SourceProjekt, b);
    EXPECT_EQ(Tracks(b)[0]->si_Users, 1);

    // A copy under a new name takes the objects along; its own name only commits.
    FillPattern(b, 9);
    EXPECT_EQ(SaveWaveProjectAs(b, (dir_ / "B.wav").c_str(), 0, 0, 1, nullptr), b);
    ProjektInfo* copy = SaveWaveProjectAs(b, (dir_ / "BCopy.wav").c_str(), 0, 0, 1, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->pi_Name, "BCopy.HDP");
    EXPECT_TRUE(SameAudio(Snapshot(b), Snapshot(copy)));
    EXPECT_EQ(first->ple_SourceProjekt, copy);
}
// Data deleted or inserted before an object's source window moves the window, and the loop
// inside it, onto the same audio.
TEST_F(WaveProjectRelinkTest, SourceShiftsTakeTheLoopAlong)
{
    ProjektInfo* wave = MakeWave({"W", 16, 1, false, false}, 1000, "W");
    ProjektInfo* zez = MakeZez();
    ASSERT_TRUE(wave && zez);
    PlayListEntry* o = AddObject(Tracks(zez)[0], wave, Tracks(wave)[0], 200);
    o->ple_LoopStart = 220;
    o->ple_LoopEnd = 260;
    using Window = std::tuple<int64_t, int64_t, int64_t, int64_t>;
    auto window = [&] { return Window{o->ple_SourceStart, o->ple_SourceEnd, o->ple_LoopStart, o->ple_LoopEnd}; };
    ShiftZezSourceOffsets(Tracks(wave)[0], 50, 150, 1);
    EXPECT_EQ(window(), (Window{100, 200, 120, 160})) << "100 deleted before it";
    ShiftZezSourceOffsets(Tracks(wave)[0], 0, 30, 0);
    EXPECT_EQ(window(), (Window{130, 230, 150, 190})) << "30 inserted before it";
    ShiftZezSourceOffsets(Tracks(wave)[0], 500, 600, 1);
    EXPECT_EQ(window(), (Window{130, 230, 150, 190})) << "behind it: nothing moves";
}

// Every entry of every snapshot of the project, reference entries followed to what they share.
std::vector<PlayListEntry*> SnapshotObjects(ProjektInfo* zez, int32_t* references)
{
    std::vector<PlayListEntry*> all;
    for (int32_t list = 0; list < 2; ++list)
        for (ListNode* s = GetHead(&zez->pi_Undo[list]); s; s = GetSucc(s))
            for (SampleInfo* t : Tracks(static_cast<ProjektInfo*>(s)))
                for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
                {
                    auto* entry = static_cast<PlayListEntry*>(n);
                    if (entry->ple_Kind == PLE_KIND_PROXY)
                        ++*references;
                    all.push_back(ResolveEntry(entry));
                }
    return all;
}

TEST_F(WaveProjectRelinkTest, DetachAndRelinkReachTheObjectsThatSnapshotsShare)
{
    ProjektInfo* wave = MakeWave({"W", 16, 1, false, false}, 1000, "W");
    ProjektInfo* zez = MakeZez();
    ASSERT_TRUE(wave && zez);
    SampleInfo* zt = Tracks(zez)[0];
    AddObject(zt, wave, Tracks(wave)[0], 10);
    PlayListEntry* gone = AddObject(zt, wave, Tracks(wave)[0], 200);
    // The second step shares the unchanged copies of the first. When the oldest step goes (the
    // history is trimmed), what it copied lives on only behind the reference entries.
    ASSERT_NE(CreateUndoProjekt(zez, 0, 0, 0, nullptr), nullptr);
    ASSERT_NE(CreateUndoProjekt(zez, 0, 0, 0, nullptr), nullptr);
    DeleteUndoProjekt(GetOldestUndoStep(zez, 0), zez, 0);
    DeleteObject(zez, zt, gone);
    int32_t references = 0;
    ASSERT_EQ(SnapshotObjects(zez, &references).size(), 2u);
    ASSERT_EQ(references, 2);

    // Only the live object holds a use count of the source: the shared ones take none along.
    const LONG users = Tracks(wave)[0]->si_Users;
    const int32_t id = DetachObjectsFromWaveProject(wave);
    ASSERT_NE(id, 0);
    for (PlayListEntry* o : SnapshotObjects(zez, &references))
    {
        EXPECT_EQ(o->ple_SourceProjekt, nullptr);
        EXPECT_EQ(o->ple_SourceId, id);
    }
    EXPECT_EQ(Tracks(wave)[0]->si_Users, users - 1);

    RelinkObjectsBySourceId(id, wave, 0);
    for (PlayListEntry* o : SnapshotObjects(zez, &references))
    {
        EXPECT_EQ(o->ple_SourceProjekt, wave);
        EXPECT_EQ(o->ple_SI, Tracks(wave)[0]);
    }
    EXPECT_EQ(Tracks(wave)[0]->si_Users, users);
}
} // namespace
} // namespace edittest
