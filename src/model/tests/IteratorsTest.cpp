// Walks with limits over damaged lists, removal during a robust walk, skipping and grouping.
#include "StoreFixture.h"

#include "model/base/seams/MixerServices.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/tracks/Iterators.h"
#include "model/tracks/ObjectRecords.h"

#include <vector>

using halmora::model::test::StoreFixture;

namespace
{
class IteratorsTest : public StoreFixture
{
protected:
    std::vector<PlayListEntry*> AddObjects(SampleInfo* track, int count)
    {
        std::vector<PlayListEntry*> objects;
        for (int i = 0; i < count; ++i)
        {
            PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
            e->ple_StartZeit = i * 100;
            AddTailLocked(&track->si_Objects, e, &track->si_ObjectCount, 0);
            objects.push_back(e);
        }
        return objects;
    }
};
} // namespace

TEST_F(IteratorsTest, MarkerIteratorWithLimitStopsAtTheCountEvenIfLinksGoOn)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    for (int i = 0; i < 4; ++i)
    {
        MarkerListEntry* m = CreateMarkerListEntry();
        m->mle_Position = i;
        AddTailLocked(&projekt->pi_Markers[0], m, &projekt->pi_MarkerCount[0], 0);
    }
    projekt->pi_MarkerCount[0] = 3; // a damaged count: the fourth marker is linked but not counted

    int limitedSteps = 0;
    for (MleIterator it(projekt, true); it.current; it.Advance())
        ++limitedSteps;
    EXPECT_EQ(limitedSteps, 3);

    int unlimitedSteps = 0;
    for (MleIterator it(projekt); it.current; it.Advance())
        ++unlimitedSteps;
    EXPECT_EQ(unlimitedSteps, 4);

    std::vector<int64_t> reverse;
    for (MleIteratorReverse it(projekt); it.current; it.Advance())
        reverse.push_back(it.current->mle_Position);
    EXPECT_EQ(reverse, (std::vector<int64_t>{3, 2, 1, 0}));

    EXPECT_EQ(MleIterator(nullptr, true).current, nullptr);
    FreeMarkerList(&projekt->pi_Markers[0], &projekt->pi_MarkerCount[0]);
}

TEST_F(IteratorsTest, RobustObjectWalkSurvivesRemovalAndFreeOfTheCurrentObject)
{
    SampleInfo* track = AddTrack(MakeProjekt(PI_KIND_ZEZ), 100, SI_LENGTH_ONLY | SI_KIND_PLACEHOLDER);
    AddObjects(track, 4);

    std::vector<int64_t> seen;
    for (PleIteratorRobust it(track); it.current; it.Advance())
    {
        seen.push_back(it.current->ple_StartZeit);
        if (it.current->ple_StartZeit == 100 || it.current->ple_StartZeit == 300)
        {
            RemoveLocked(it.current, &track->si_ObjectCount, 0);
            FreePlayListEntry(it.current, 0); // back on the pool's free list: its links change
        }
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 100, 200, 300}));

    std::vector<int64_t> left;
    for (PleIteratorReverse it(track); it.current; it.Advance())
        left.push_back(it.current->ple_StartZeit);
    EXPECT_EQ(left, (std::vector<int64_t>{200, 0}));
}

TEST_F(IteratorsTest, TrackIteratorSkipsAndLimitsInAbsoluteSteps)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_WAVE);
    std::vector<SampleInfo*> tracks;
    for (int i = 0; i < 5; ++i)
        tracks.push_back(AddTrack(projekt, 10));

    std::vector<SampleInfo*> seen;
    for (SiIterator it(projekt, 1, 4); it.current; it.Advance())
        seen.push_back(it.current);
    EXPECT_EQ(seen, (std::vector<SampleInfo*>{tracks[1], tracks[2], tracks[3]}));

    EXPECT_EQ(SiIterator(projekt, 5).current, nullptr);
    EXPECT_EQ(SiIterator(nullptr).current, nullptr);
}

TEST_F(IteratorsTest, ChannelGroupingWalksTheOtherTracksOfTheGroup)
{
    ProjektInfo* projekt = MakeProjekt(PI_KIND_ZEZ);
    std::vector<SampleInfo*> tracks;
    for (int i = 0; i < 5; ++i)
    {
        tracks.push_back(AddTrack(projekt, 10));
        tracks.back()->si_GroupNumber = (i % 2) ? 7 : 0;
    }
    halmora::seams::MixerServices services{};
    services.getChannelGroup = [](SampleInfo* track, int32_t) { return static_cast<int32_t>(track->si_GroupNumber); };
    halmora::seams::Install(services);

    std::vector<SampleInfo*> seen;
    SiIteratorWithChannelGrouping it(projekt, tracks[1], 0);
    if (it.current && it.Skip())
        it.Advance();
    for (; it.current; it.Advance())
        seen.push_back(it.current);
    EXPECT_EQ(seen, (std::vector<SampleInfo*>{tracks[3]}));

    SiIteratorWithChannelGrouping ungrouped(projekt, tracks[0], 0);
    EXPECT_TRUE(ungrouped.Advance()); // no group: the walk ends at the first step
    EXPECT_EQ(ungrouped.current, nullptr);
}
