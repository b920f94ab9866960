// Working fade lengths of overlapping objects, and the object lookups with their edge cases.
#include "arranger/model/Crossfades.h"
#include "arranger/model/ObjectLookup.h"
#include "arranger/tests/ArrangerFixture.h"

#include <gtest/gtest.h>

namespace
{
using arrtest::ObjectSpec;
using arrtest::TestProject;

struct Working
{
    int64_t savedEnd;
    LONG fadeIn;
    LONG fadeOut;
};

void ExpectWorking(const PlayListEntry* o, const Working& w, const char* what)
{
    EXPECT_EQ(o->ple_SavedEnd, w.savedEnd) << what;
    EXPECT_EQ(o->ple_SavedFadeInLen, w.fadeIn) << what;
    EXPECT_EQ(o->ple_SavedFadeOutLen, w.fadeOut) << what;
}

TEST(Crossfades, WorkingLengthsFollowTheNeighbours)
{
    TestProject p(1);
    // Single object: its own values, fade-in shortened to the length minus the fade-out.
    PlayListEntry* a = p.Add(0, {0, 1000, 0, 800, 400});
    UpdateTrackCrossfades(p.Get(), p.Track(0));
    ExpectWorking(a, {1000, 600, 400}, "single");
    EXPECT_EQ(a->ple_ListIndex, 0);
    EXPECT_FALSE(a->ple_Handles & PLE_H_XFADE_END);

    // Touching objects do not overlap: no bits, no cut.
    PlayListEntry* b = p.Add(0, {1000, 1000, 0, 100, 100});
    UpdateTrackCrossfades(p.Get(), p.Track(0));
    ExpectWorking(a, {1000, 600, 400}, "touching");
    EXPECT_FALSE(b->ple_Handles & PLE_H_XFADE_START);

    // Overlap without a crossfade: the earlier object is cut where the later one starts; its
    // fade-out (which begins after that start) is gone.
    b->ple_StartZeit = 500;
    b->ple_EndZeit = 1500;
    UpdateTrackCrossfades(p.Get(), p.Track(0));
    ExpectWorking(a, {500, 500, 0}, "cut");
    EXPECT_EQ(b->ple_ListIndex, 1);
}

TEST(Crossfades, SymmetricCrossfadeIsNeverLongerThanTheOverlap)
{
    TestProject p(1);
    PlayListEntry* a = p.Add(0, {0, 1000, 0, 2000, 100});
    PlayListEntry* b = p.Add(0, {800, 1000, 0, 500, 0});
    b->ple_Flags |= PLE_F_CROSSFADE;
    UpdateTrackCrossfades(p.Get(), p.Track(0));
    // B's fade-in is cut to the overlap (200); A fades out exactly over it.
    ExpectWorking(b, {1800, 200, 0}, "later");
    ExpectWorking(a, {1000, 800, 200}, "earlier");
    EXPECT_TRUE(a->ple_Handles & PLE_H_XFADE_END);
    EXPECT_TRUE(b->ple_Handles & PLE_H_XFADE_START);
}

TEST(Crossfades, AsymmetricCrossfadeStopsAtAThirdObject)
{
    TestProject p(1);
    PlayListEntry* a = p.Add(0, {0, 2000, 0, 0, 600});
    PlayListEntry* b = p.Add(0, {1000, 2000, 0, 400, 1000});
    PlayListEntry* c = p.Add(0, {1500, 1000});
    b->ple_Flags |= PLE_F_CROSSFADE | PLE_F_ASYMMETRIC_XFADE;
    UpdateTrackCrossfades(p.Get(), p.Track(0));
    // A sounds until C's start (before B's fade-out begins at 2000 - B's working fade-out).
    EXPECT_EQ(a->ple_SavedEnd, 1500);
    EXPECT_EQ(a->ple_SavedFadeOutLen, 100);
    (void)c;
}

TEST(ObjectLookup, PositionsAndSelections)
{
    TestProject p(3);
    PlayListEntry* a = p.Add(0, {1000, 1000});
    PlayListEntry* b = p.Add(0, {1500, 1000});
    PlayListEntry* c = p.Add(1, {5000, 1000, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* d = p.Add(2, {5000, 1000, 0, 0, 0, 1.0f, 0x1});
    PlayListEntry* e = p.Add(2, {5000, 500});
    UpdateProjectCrossfades(p.Get());
    EXPECT_EQ(FindObjectAtPosition(p.Track(0), 990), a);   // 10 samples before still hits
    EXPECT_EQ(FindObjectAtPosition(p.Track(0), 989), nullptr);
    EXPECT_EQ(FindObjectAtPosition(p.Track(0), 1700), b);  // the later of two overlapping
    EXPECT_EQ(FindObjectAtPosition(p.Track(0), 1490), b);
    EXPECT_EQ(FindObjectAtTrackPosition(p.Get(), -1, 5500), c);
    EXPECT_EQ(FindObjectAtTrackPosition(p.Get(), 3, 5500), nullptr);
    EXPECT_EQ(GetEarliestSelectedObject(p.Get()), c);       // equal starts: the earlier track
    EXPECT_EQ(GetLastSelectedObject(p.Get(), true), c);
    EXPECT_EQ(FindObjectInRange(p.Track(0), 2000, 2100), b);
    EXPECT_EQ(FindObjectBeforePosition(p.Track(0), 2000, kFilterAny), a); // sounds until b starts
    EXPECT_EQ(FindObjectFromPosition(p.Track(2), 0, kFilterUnselected), e);
    // An equal start goes behind the existing objects.
    const auto track2 = p.Objects(2);
    EXPECT_EQ(track2[0], d);
    EXPECT_EQ(track2[1], e);
    int32_t index = -1;
    EXPECT_EQ(LocateObject(p.Get(), e, &index), e);
    EXPECT_EQ(index, 2);
    PlayListEntry gone{};
    EXPECT_EQ(LocateObject(p.Get(), &gone, &index), nullptr);
}
} // namespace
