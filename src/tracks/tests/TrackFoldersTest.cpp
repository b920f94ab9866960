#include "tracks/TrackFolders.h"
#include "tracks/TrackPredicates.h"
#include "tracks/TracksInstall.h"

#include "model/base/ExecListOps.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/TracksServices.h"
#include "platform/base/ServiceTable.h"
#include "recording/RecordInputs.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace halmora::tracks;

namespace
{
// A project of plain tracks made by hand; each test sets the folder spans and flags it needs.
class TrackFolders : public ::testing::Test
{
protected:
    void Make(size_t count)
    {
        projekt_.pi_Kind = PI_KIND_ZEZ;
        InitList(&projekt_.pi_Tracks, nullptr);
        tracks_.assign(count, SampleInfo{});
        for (size_t i = 0; i < count; ++i)
        {
            tracks_[i].si_Projekt = &projekt_;
            tracks_[i].si_Index = static_cast<LONG>(i);
            tracks_[i].si_Identifier = 1000 + static_cast<int64_t>(i);
            tracks_[i].si_Colour = static_cast<DWORD>(0x100 + i);
            AddTailLocked(&projekt_.pi_Tracks, &tracks_[i], nullptr, -2);
        }
    }
    void Spans(const std::vector<LONG>& spans)
    {
        Make(spans.size());
        for (size_t i = 0; i < spans.size(); ++i)
            tracks_[i].si_FolderSpan = spans[i];
    }
    std::vector<LONG> Field(LONG SampleInfo::*field) const
    {
        std::vector<LONG> out;
        for (const SampleInfo& t : tracks_)
            out.push_back(t.*field);
        return out;
    }

    ProjektInfo projekt_{};
    std::vector<SampleInfo> tracks_;
};
} // namespace

TEST_F(TrackFolders, HidingRemembersLargeHeightsAndShowingBringsThemBack)
{
    struct Case
    {
        LONG word;
        int32_t mode;
        LONG expected;
    };
    const Case cases[] = {
        {20, kVisibilityHide, -20},
        {-20, kVisibilityShow, 20},
        {5, kVisibilityHide, kHeightHidden},
        {kHeightHidden, kVisibilityShow, 0},
        {5, kVisibilityHide | kVisibilityFolder, kHeightFolderHidden},
        {kHeightMinimised, kVisibilityHide, kHeightHidden},
        {-20, kVisibilityHide, -20},                             // a hidden track keeps its word
        {kHeightHidden, kVisibilityShow | kVisibilityFolder, kHeightHidden}, // hidden by hand stays
        {kHeightFolderHidden, kVisibilityShow, 0},
        {INT_MIN, kVisibilityShow, 0}, // counts as hidden with the folder, never negated
        {30, -1, -30},                 // toggle hides a visible track
        {-30, -1, 30},                 // and shows a hidden one
    };
    Make(1);
    for (const Case& c : cases)
    {
        tracks_[0].si_CollapsedHeight = c.word;
        SetTrackVisibility(&projekt_, &tracks_[0], c.mode | kVisibilityNoRedraw);
        EXPECT_EQ(tracks_[0].si_CollapsedHeight, c.expected) << c.word << " mode " << c.mode;
    }
}

TEST_F(TrackFolders, ShowAllTurnsEveryHiddenTrackVisible)
{
    Make(5);
    const LONG words[] = {kHeightHidden, kHeightFolderHidden, INT_MIN, -40, 12};
    for (size_t i = 0; i < 5; ++i)
        tracks_[i].si_CollapsedHeight = words[i];
    SetTrackVisibility(&projekt_, &tracks_[4], kVisibilityShowAll | kVisibilityNoRedraw);
    EXPECT_EQ(Field(&SampleInfo::si_CollapsedHeight), (std::vector<LONG>{0, 0, 0, 40, 12}));
}

TEST_F(TrackFolders, StructureGivesDepthsGrowsFoldersAndCountsVisibleTracks)
{
    // F1 says it holds one track, but its sub track F2 holds two: F1 grows to cover them.
    Spans({2, 3, 0, 0, 0});
    tracks_[3].si_TrackFlags |= SIT_VIDEO; // not counted for the visible index
    RecomputeFolderStructure(&projekt_, true, false);
    EXPECT_EQ(Field(&SampleInfo::si_FolderSpan), (std::vector<LONG>{4, 3, 0, 0, 0}));
    EXPECT_EQ(Field(&SampleInfo::si_FolderDepth), (std::vector<LONG>{0, 1, 2, 2, 0}));
    EXPECT_EQ(Field(&SampleInfo::si_VisibleIndex), (std::vector<LONG>{0, 0, 0, 1, 1}));
    // Ordinary sub tracks take the colour of their innermost folder; folders keep theirs.
    EXPECT_EQ(tracks_[1].si_Colour, 0x101u);
    EXPECT_EQ(tracks_[2].si_Colour, 0x101u);
    EXPECT_EQ(tracks_[3].si_Colour, 0x101u);
    EXPECT_EQ(tracks_[4].si_Colour, 0x104u);
    EXPECT_EQ(FindParentFolderTrack(&tracks_[3], false), &tracks_[1]);
    EXPECT_EQ(FindParentFolderTrack(&tracks_[1], false), &tracks_[0]);
    EXPECT_EQ(FindParentFolderTrack(&tracks_[1], true), &tracks_[1]);
    EXPECT_EQ(FindParentFolderTrack(&tracks_[4], false), nullptr);
    EXPECT_EQ(GetSubTrackCount(&tracks_[0]), 3);
    EXPECT_EQ(GetSubTrackCount(&tracks_[4]), -1);

    // A span reaching past the last track ends with it.
    Spans({0, 5, 0});
    RecomputeFolderStructure(&projekt_, false, false);
    EXPECT_EQ(tracks_[1].si_FolderSpan, 2);
    EXPECT_EQ(tracks_[2].si_Colour, 0x102u); // colours only when asked
}

TEST_F(TrackFolders, FoldersNestAtMostSixtyFourDeep)
{
    // 65 folders, each holding everything after it, and one ordinary track.
    std::vector<LONG> spans;
    for (LONG i = 0; i <= 64; ++i)
        spans.push_back(66 - i);
    spans.push_back(0);
    Spans(spans);
    RecomputeFolderStructure(&projekt_, false, false);
    EXPECT_EQ(tracks_[63].si_FolderSpan, 3);
    EXPECT_EQ(tracks_[64].si_FolderDepth, 64);
    EXPECT_EQ(tracks_[64].si_FolderSpan, 1);
    EXPECT_EQ(tracks_[65].si_FolderDepth, 64);
    EXPECT_EQ(tracks_[0].si_FolderSpan, 66);
}

TEST_F(TrackFolders, MarkersOfSubTracksAddUpInEveryOpenFolder)
{
    Spans({3, 2, 0});
    TrackCurves blocks[3]{};
    for (int i = 0; i < 3; ++i)
        tracks_[i].si_Curves = &blocks[i];
    blocks[2].tc_ChangeMarks[0] = 1;
    blocks[1].tc_ChangeMarks[1] = 7;
    RecomputeFolderStructure(&projekt_, false, true);
    EXPECT_EQ(blocks[0].tc_ChangeMarks[0], 1);
    EXPECT_EQ(blocks[0].tc_ChangeMarks[1], 1);
    EXPECT_EQ(blocks[1].tc_ChangeMarks[0], 1);
    EXPECT_EQ(blocks[1].tc_ChangeMarks[1], 7);
}

TEST_F(TrackFolders, PurposesLeaveOutTheirTracks)
{
    // 0 plain, 1 bus channel, 2 folder, 3 dizivure folder, 4 submix-bus folder, 5 video,
    // 6 hidden, 7 hidden in the mixer, 8 AUX bus, 9 folder showing its sub tracks with objects.
    Make(10);
    tracks_[1].si_TrackFlags2 |= kTrackBusChannel;
    for (int i : {2, 3, 4, 9})
        tracks_[i].si_FolderSpan = 1;
    tracks_[3].si_TypeFlags |= kTypeDizivureFolder;
    tracks_[4].si_TypeFlags |= SITY_SUBMIX_BUS;
    tracks_[5].si_TrackFlags |= SIT_VIDEO;
    tracks_[6].si_CollapsedHeight = kHeightHidden;
    tracks_[7].si_TrackFlags |= kTrackMixerHidden;
    tracks_[8].si_TypeFlags |= SITY_AUX_BUS;
    tracks_[9].si_TrackFlags2 |= kTrackSubTracksShown;
    tracks_[9].si_ObjectCount = 2;
    struct Case
    {
        int32_t purpose;
        std::vector<int32_t> excluded;
    };
    const Case cases[] = {
        {-5, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}}, {0, {0, 0, 0, 0, 0, 0, 1, 0, 0, 0}},
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},  {2, {0, 1, 1, 0, 1, 1, 0, 0, 0, 1}},
        {3, {0, 1, 1, 0, 0, 1, 0, 0, 0, 1}},  {4, {0, 1, 1, 0, 0, 1, 0, 1, 0, 1}},
        {6, {0, 1, 1, 0, 1, 0, 0, 0, 1, 1}},  {7, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {9, {0, 1, 1, 0, 0, 0, 0, 0, 0, 1}},  {10, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {16, {0, 0, 1, 1, 1, 0, 0, 0, 0, 0}}, {12, {0, 1, 1, 1, 1, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> got;
        for (const SampleInfo& t : tracks_)
            got.push_back(IsTrackExcluded(&t, c.purpose));
        EXPECT_EQ(got, c.excluded) << "purpose " << c.purpose;
    }
    // Purpose 12 leaves out video tracks in a project that hides them.
    projekt_.pi_Flags |= 0x4000000;
    EXPECT_EQ(IsTrackExcluded(&tracks_[5], 12), 1);
    EXPECT_EQ(IsTrackExcludedSafe(&projekt_, nullptr, 0), 0);
}

TEST_F(TrackFolders, VisibleIndicesSkipHiddenTracks)
{
    Make(4);
    tracks_[0].si_CollapsedHeight = kHeightHidden;
    tracks_[2].si_CollapsedHeight = -50;
    EXPECT_EQ(CountVisibleTracks(&projekt_), 2);
    EXPECT_EQ(GetTrackIndexOfVisible(&projekt_, 0), 1);
    EXPECT_EQ(GetTrackIndexOfVisible(&projekt_, 1), 3);
    EXPECT_EQ(GetTrackIndexOfVisible(&projekt_, 2), -1);
    EXPECT_EQ(GetTrackIndexOfVisible(&projekt_, -1), -1);
    EXPECT_EQ(GetVisibleIndexOfTrack(&projekt_, 0), 0); // hidden first track: -0
    EXPECT_EQ(GetVisibleIndexOfTrack(&projekt_, 2), -1);
    EXPECT_EQ(GetVisibleIndexOfTrack(&projekt_, 3), 1);
    EXPECT_EQ(GetVisibleIndexOfTrack(&projekt_, 4), -1);
}

TEST_F(TrackFolders, SubTracksToggleWithTheirFolder)
{
    Spans({4, 0, 0, 0, 0});
    RecomputeFolderStructure(&projekt_, false, false);
    tracks_[2].si_CollapsedHeight = 40;
    EXPECT_FALSE(AreAllSubTracksHidden(&tracks_[0]));
    ToggleSubTracksShown(&tracks_[0]);
    EXPECT_EQ(Field(&SampleInfo::si_CollapsedHeight), (std::vector<LONG>{0, -3, -40, -3, 0}));
    EXPECT_TRUE(AreAllSubTracksHidden(&tracks_[0]));
    ToggleSubTracksShown(&tracks_[0]);
    EXPECT_EQ(Field(&SampleInfo::si_CollapsedHeight), (std::vector<LONG>{0, 0, 40, 0, 0}));

    // A sub track the user hid stays hidden when the folder's hidden ones come back.
    tracks_[1].si_CollapsedHeight = kHeightHidden;
    tracks_[2].si_CollapsedHeight = kHeightFolderHidden;
    tracks_[3].si_CollapsedHeight = kHeightFolderHidden;
    ToggleSubTracksShown(&tracks_[0]);
    EXPECT_EQ(Field(&SampleInfo::si_CollapsedHeight), (std::vector<LONG>{0, -2, 0, 0, 0}));
    // With none hidden by the folder, all come back.
    tracks_[2].si_CollapsedHeight = kHeightHidden;
    tracks_[3].si_CollapsedHeight = kHeightHidden;
    ToggleSubTracksShown(&tracks_[0]);
    EXPECT_EQ(Field(&SampleInfo::si_CollapsedHeight), (std::vector<LONG>{0, 0, 0, 0, 0}));
    // An ordinary track has nothing to toggle.
    tracks_[4].si_CollapsedHeight = kHeightHidden;
    ToggleSubTracksShown(&tracks_[4]);
    EXPECT_EQ(tracks_[4].si_CollapsedHeight, kHeightHidden);
    EXPECT_FALSE(AreAllSubTracksHidden(&tracks_[4]));
}

TEST_F(TrackFolders, PredicatesOverTheTracks)
{
    Make(3);
    EXPECT_EQ(NextTrackGroupNumber(&projekt_), 1);
    tracks_[1].si_GroupNumber = 7;
    tracks_[2].si_GroupNumber = 3;
    EXPECT_EQ(NextTrackGroupNumber(&projekt_), 8);
    tracks_[0].si_TrackFlags |= SIT_SELECTED | kTrackMonoInput;
    tracks_[2].si_TrackFlags |= SIT_SELECTED;
    EXPECT_EQ(CountSelectedTracks(&projekt_), 2);
    EXPECT_TRUE(IsSampleMono(&tracks_[0]));
    EXPECT_FALSE(IsSampleMono(&tracks_[1]));
    EXPECT_FALSE(IsSampleMono(nullptr));
    EXPECT_EQ(FindTrackById(&projekt_, 1001, nullptr), &tracks_[1]);
    EXPECT_EQ(FindTrackById(&projekt_, 1001, &tracks_[1]), nullptr);
    // Only the first match counts: a later track with the same identifier is not found.
    tracks_[2].si_Identifier = 1001;
    EXPECT_EQ(FindTrackById(&projekt_, 1001, &tracks_[1]), nullptr);
    EXPECT_EQ(FindTrackById(&projekt_, 99, nullptr), nullptr);
    EXPECT_EQ(FindTrackById(nullptr, 1001, nullptr), nullptr);
    EXPECT_EQ(CountSelectedTracks(nullptr), 0);
}

TEST_F(TrackFolders, FolderTestLeavesOutTheMaskedKinds)
{
    Spans({2, 0});
    RecomputeFolderStructure(&projekt_, false, false);
    // The lanes ask with 0x40002: neither a dizivure folder nor a submix bus.
    EXPECT_TRUE(IsFolderTrack(&tracks_[0], 0x40002));
    EXPECT_FALSE(IsFolderTrack(&tracks_[1], 0x40002));
    tracks_[0].si_TypeFlags |= SITY_SUBMIX_BUS;
    EXPECT_FALSE(IsFolderTrack(&tracks_[0], 0x40002));
    EXPECT_TRUE(IsFolderTrack(&tracks_[0], 0));
}
