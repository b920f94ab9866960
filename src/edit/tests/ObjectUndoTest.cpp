// Undo snapshots of virtual projects share the objects an edit did not change, and a deleted
// object that playback holds is freed only when playback lets go of it.
#include "ObjectEditSupport.h"

#include "model/base/EngineLocks.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/LeakCheck.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PoolRecords.h"
#include "model/seams/ArrangerServices.h"

#include <atomic>
#include <random>
#include <thread>

using namespace halmora::edit;

namespace edittest
{
namespace
{
// What an object is, field by field, independent of the code under test.
using ObjectKey = std::tuple<LONG, int64_t, int64_t, int64_t, int64_t, DWORD, LONG, SHORT>;

std::vector<std::vector<ObjectKey>> Keys(ProjektInfo* p)
{
    std::vector<std::vector<ObjectKey>> all;
    for (SampleInfo* t : Tracks(p))
    {
        all.emplace_back();
        for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
        {
            const auto* o = static_cast<const PlayListEntry*>(n);
            all.back().emplace_back(o->ple_Number, o->ple_StartZeit, o->ple_EndZeit, o->ple_SourceStart,
                                    o->ple_SourceEnd, o->ple_Flags, halmora::model::ObjectVolumeWord(*o),
                                    o->ple_GroupNumber);
        }
    }
    return all;
}

// Every live object equals, by ObjectsDiffer, the entry of the step in the same place.
::testing::AssertionResult EqualToStep(ProjektInfo* p, ProjektInfo* step)
{
    std::vector<SampleInfo*> live = Tracks(p);
    std::vector<SampleInfo*> held = Tracks(step);
    if (live.size() != held.size())
        return ::testing::AssertionFailure() << "track counts differ";
    for (size_t t = 0; t < live.size(); ++t)
    {
        ListNode* a = GetHead(&live[t]->si_Objects);
        ListNode* b = GetHead(&held[t]->si_Objects);
        for (; a && b; a = GetSucc(a), b = GetSucc(b))
            if (ObjectsDiffer(static_cast<PlayListEntry*>(a), ResolveEntry(static_cast<PlayListEntry*>(b))))
                return ::testing::AssertionFailure() << "track " << t << " object differs";
        if (a || b)
            return ::testing::AssertionFailure() << "track " << t << " object count differs";
    }
    return ::testing::AssertionSuccess();
}

struct EntryCount
{
    int32_t copies = 0;
    int32_t references = 0;
};

EntryCount CountEntries(ProjektInfo* step)
{
    EntryCount c;
    for (SampleInfo* t : Tracks(step))
        for (ListNode* n = GetHead(&t->si_Objects); n; n = GetSucc(n))
            (static_cast<PlayListEntry*>(n)->ple_Kind == PLE_KIND_PROXY ? c.references : c.copies)++;
    return c;
}

class ObjectUndoTest : public ObjectEditFixture
{
protected:
    int64_t ObjectsInUse()
    {
        return halmora::model::PoolRecordsInUse(&store_->sb_Pools.sp_PLPool, PlayListEntryPoolSpec());
    }
};

TEST_F(ObjectUndoTest, SeededEditsShareUnchangedObjectsAndUndoRedoGiveThemBack)
{
    constexpr int32_t kTracks = 16;
    constexpr int32_t kPerTrack = 40;
    constexpr int32_t kEdits = 50;
    const auto before = halmora::model::ModelLeakSnapshot::Take();
    ProjektInfo* p = MakeOtherZez(kTracks);
    for (int32_t t = 0; t < kTracks; ++t)
        for (int32_t i = 0; i < kPerTrack; ++i)
            AddTo(p, t, i * 1000, i * 1000 + 800, i * 1000);
    ASSERT_NE(CreateUndoProjekt(p, 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(CountEntries(GetUndoStepAt(p, 0, 0)).copies, kTracks * kPerTrack) << "the first step copies all";

    std::mt19937 random(20261217);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
    for (int32_t edit = 0; edit < kEdits; ++edit)
    {
        const auto previous = Keys(p);
        SampleInfo* track = Track(p, pick(kTracks));
        std::vector<PlayListEntry*> objects = Objects(track);
        if (objects.empty())
            continue;
        PlayListEntry* o = objects[static_cast<size_t>(pick(static_cast<int32_t>(objects.size())))];
        switch (edit % 5)
        {
        case 0: SplitObjectAtPosition(p, track, o, o->ple_StartZeit + 1 + pick(700), 0, 0); break;
        case 1: DeleteObject(p, track, o); break;
        case 2: SelectObject(p, o, (o->ple_Flags & kObjSelected) == 0, false); break;
        case 3: halmora::model::SetObjectVolumeWord(*o, 1000 + pick(60000)); break;
        default: DuplicateObject(p, track, o, 0); break;
        }
        // As every command does after changing a track's objects.
        halmora::seams::Arranger().updateTrackCrossfades(p, track);
        ProjektInfo* step = CreateUndoProjekt(p, 0, 0, 0, nullptr);
        ASSERT_NE(step, nullptr);
        const EntryCount counted = CountEntries(step);
        EXPECT_LE(counted.copies, 2) << "edit " << edit << " copies only what changed";
        EXPECT_GE(counted.references, kTracks * kPerTrack - 2 - edit);
        const auto now = Keys(p);

        UndoProjekt(p, 0);
        EXPECT_EQ(Keys(p), previous) << "undo of edit " << edit;
        EXPECT_TRUE(EqualToStep(p, GetUndoStepAt(p, 0, 1)));
        RedoProjekt(p);
        EXPECT_EQ(Keys(p), now) << "redo of edit " << edit;
        EXPECT_TRUE(EqualToStep(p, GetUndoStepAt(p, 0, 0)));
    }
    EXPECT_EQ(FreeDeferredObjects(), 0);
    DeleteProjekt(p);
    // Every object, copy and reference entry went back to its pool. (Sample pages and blocks the
    // store keeps for reuse are not the objects' business.)
    const auto after = halmora::model::ModelLeakSnapshot::Take();
    for (int32_t i = 0; i < halmora::model::kStorePoolCount; ++i)
    {
        const std::string name = halmora::model::StorePoolSpecAt(i)->name;
        if (name.find("PL") != std::string::npos)
            EXPECT_EQ(after.storeRecordsInUse[i], before.storeRecordsInUse[i]) << name;
    }
}

TEST_F(ObjectUndoTest, ObjectsBehindTheProjectLengthSurviveUndo)
{
    // The project's length is the user's to set, so objects may reach behind it.
    zez_->pi_Length = 10'000;
    Add(0, 1'000, 2'000);
    PlayListEntry* behind = Add(0, 20'000, 21'000);
    Add(1, 50'000, 60'000);
    ASSERT_NE(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    const auto before = Keys(zez_);
    behind->ple_StartZeit = 3'000;
    behind->ple_EndZeit = behind->ple_SavedEnd = 4'000;
    RepositionObjectInTrack(Track(0), behind);
    DeleteObject(zez_, Track(1), Objects(Track(1)).front());
    ASSERT_NE(CreateUndoProjekt(zez_, 0, 0, 0, nullptr), nullptr);
    const auto after = Keys(zez_);
    UndoProjekt(zez_, 0);
    EXPECT_EQ(Keys(zez_), before) << "the moved object is back behind the end, the deleted one is back";
    RedoProjekt(zez_);
    EXPECT_EQ(Keys(zez_), after);
}

TEST_F(ObjectUndoTest, ObjectsDifferComparesValuesNotAddresses)
{
    PlayListEntry* a = Add(0, 0, 100, 0);
    PlayListEntry* copy = CopyObjectIntoTrack(zez_, Track(1), a, nullptr, 0, INT64_MAX, 0x1028, zez_);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ObjectsDiffer(a, copy), 0) << "an undo copy of an object equals it";
    struct Change
    {
        const char* what;
        void (*apply)(PlayListEntry*);
    };
    const Change changes[] = {
        {"start", [](PlayListEntry* o) { o->ple_StartZeit += 1; }},
        {"sounding end", [](PlayListEntry* o) { o->ple_SavedEnd -= 1; }},
        {"source", [](PlayListEntry* o) { o->ple_SourceStart += 1; }},
        {"flags", [](PlayListEntry* o) { o->ple_Flags ^= kObjSelected; }},
        {"group", [](PlayListEntry* o) { o->ple_GroupNumber = 3; }},
        {"name", [](PlayListEntry* o) { SetPlayListEntryName(o, "Other"); }},
        {"fade", [](PlayListEntry* o) { o->ple_FadeOutLen = 7; }},
        {"colour", [](PlayListEntry* o) { o->ple_BackColour = 0x123456; }},
    };
    for (const Change& c : changes)
    {
        PlayListEntry* other = CopyObjectIntoTrack(zez_, Track(2), a, nullptr, 0, INT64_MAX, 0x1028, zez_);
        c.apply(other);
        EXPECT_EQ(ObjectsDiffer(a, other), 1) << c.what;
        DeleteObject(zez_, Track(2), other);
    }
    // A reference entry counts on the object it shares and goes with the step's track.
    const LONG references = a->ple_RefCount;
    PlayListEntry* entry = AddReferenceEntry(zez_, Track(3), a, nullptr);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(ResolveEntry(entry), a);
    EXPECT_EQ(a->ple_RefCount, references + 1);
    EXPECT_EQ(FindObjectById(Track(3), a, nullptr), entry);
    RemoveLocked(entry, &Track(3)->si_ObjectCount, 0);
    FreePlayListEntry(entry, 0);
    EXPECT_EQ(a->ple_RefCount, references);
}

TEST_F(ObjectUndoTest, DeletedObjectIsFreedOnlyAfterPlaybackLetsGo)
{
    PlayListEntry* o = Add(0, 0, 100, 0);
    std::atomic<int32_t> stage{0};
    int64_t seen = 0;
    std::thread player([&] {
        if (!TryEnterCounted(&o->ple_Access, 0, 0))
            return;
        stage.store(1);
        while (stage.load() != 2)
            std::this_thread::yield();
        seen = o->ple_EndZeit; // playback still reads the object it holds
        LeaveCounted(&o->ple_Access);
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    const int64_t inUse = ObjectsInUse();
    DeleteObject(zez_, Track(0), o);
    EXPECT_TRUE(Spans(0).empty()) << "unlinked at once";
    EXPECT_EQ(DeferredObjectCount(), 1);
    EXPECT_EQ(ObjectsInUse(), inUse) << "not freed while held";
    EXPECT_EQ(FreeDeferredObjects(), 1);
    stage.store(2);
    player.join();
    EXPECT_EQ(seen, 100);
    EXPECT_EQ(FreeDeferredObjects(), 0);
    EXPECT_EQ(ObjectsInUse(), inUse - 1);
}
} // namespace
} // namespace edittest
