// Switching, splitting and joining channels of wave projects, value for value.
#include "WaveModel.h"

#include "edit/ChannelOps.h"
#include "edit/ObjectOps.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/RecordNames.h"
#include "model/tracks/ObjectRecords.h"
#include "model/records/SiExtension.h"
#include "model/waveviews/WaveView.h"
#include "model/seams/DocumentServices.h"
#include "platform/files/WriteFaults.h"
#include "platform/testing/ToolRunner.h"
#include "model/projects/WaveProjektCommit.h"

#include <cerrno>
#include <cstring>
#include <functional>

using namespace halmora::edit;

namespace edittest
{
namespace
{
class ChannelOpsTest : public WaveEditFixture
{
protected:
    void SetUp() override
    {
        WaveEditFixture::SetUp();
        halmora::seams::DocumentServices document{};
        document.runNewProjectCommand = [](NewProjekt* np) { return CreateProjekt(np); };
        halmora::seams::Install(document);
    }
};

void AddMarker(ProjektInfo* p, int64_t position)
{
    MarkerListEntry* m = CreateMarkerListEntry();
    m->mle_Position = m->mle_End = position;
    AddTailLocked(&p->pi_Markers[0], m, &p->pi_MarkerCount[0], 0);
}

std::vector<int64_t> MarkerPositions(ProjektInfo* p)
{
    std::vector<int64_t> positions;
    for (ListNode* n = GetHead(&p->pi_Markers[0]); n; n = GetSucc(n))
        positions.push_back(static_cast<MarkerListEntry*>(n)->mle_Position);
    return positions;
}

TEST_F(ChannelOpsTest, SplitProjectsTakeTheMarkersOfTheirSpanFromTheirOwnStart)
{
    ProjektInfo* stereo = MakeWave({"Pair", 16, 1, true, false}, 3000, "Pair");
    ASSERT_NE(stereo, nullptr);
    for (int64_t position : {500, 1000, 1500, 2500})
        AddMarker(stereo, position);
    ProjektInfo* left = nullptr;
    ProjektInfo* right = nullptr;
    ASSERT_EQ(SplitChannelsToMonoProjects(stereo, 1000, 2000, 0, 1, &left, &right), 1);
    for (ProjektInfo* p : {left, right})
    {
        EXPECT_EQ(p->pi_Length, 1000);
        EXPECT_EQ(MarkerPositions(p), (std::vector<int64_t>{0, 500})) << p->pi_Name;
        EXPECT_EQ(static_cast<MarkerListEntry*>(GetTail(&p->pi_Markers[0]))->mle_End, 500) << p->pi_Name;
    }
    EXPECT_EQ(MarkerPositions(stereo), (std::vector<int64_t>{500, 1000, 1500, 2500})) << "the source keeps its own";

    // The object split makes its files of the object's source span the same way.
    ProjektInfo* zez = MakeZez(2);
    ASSERT_NE(zez, nullptr);
    zez->pi_Length = 100'000;
    PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    o->ple_StartZeit = 0;
    o->ple_EndZeit = o->ple_SavedEnd = 1000;
    o->ple_SourceStart = 1000;
    o->ple_SourceEnd = 2000;
    o->ple_SI = Tracks(stereo)[0];
    o->ple_SourceProjekt = stereo;
    o->ple_Flags = kObjSelected;
    SetPlayListEntryName(o, "Pair.wav");
    IncrementUseCount(o->ple_SI);
    SampleInfo* t = Tracks(zez)[0];
    InsertNodeAfterLocked(&t->si_Objects, o, nullptr, &t->si_ObjectCount, 0);
    ASSERT_EQ(SplitSelectedStereoObjects(zez), 1);
    auto* placed = static_cast<PlayListEntry*>(GetHead(&Tracks(zez)[0]->si_Objects));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(MarkerPositions(placed->ple_SourceProjekt), (std::vector<int64_t>{0, 500}));
}

// A RAM project keeps its audio only in memory: its change counter must survive the write-back
// of the edit, or closing it would not ask before the audio is gone.
TEST_F(ChannelOpsTest, RamResultsStayChangedUntilSaved)
{
    ProjektInfo* stereo = MakeWave({"Pair", 16, 1, true, false}, 3000, "Pair");
    ProjektInfo* mono = MakeWave({"Voice", 16, 1, false, false}, 1000, "Voice");
    ASSERT_TRUE(stereo && mono);
    struct Case
    {
        const char* what;
        std::function<ProjektInfo*()> run;
    };
    const Case cases[] = {
        {"split", [&] {
             ProjektInfo* left = nullptr;
             return SplitChannelsToMonoProjects(stereo, 0, 1000, 0, 1, &left, nullptr) ? left : nullptr;
         }},
        {"expand", [&] {
             ProjektInfo* wide = nullptr;
             return ExpandMonoToStereo(mono, 0, 1000, 0, &wide, nullptr) ? wide : nullptr;
         }},
        {"join", [&] {
             ProjektInfo* a = MakeWave({"A_Left", 16, 1, false, false}, 500, "A_Left");
             ProjektInfo* b = MakeWave({"A_Right", 16, 1, false, false}, 500, "A_Right");
             ProjektInfo* joined = nullptr;
             return JoinMonoProjectsToStereo(a, b, 0, 0, 500, 1, 0, &joined, nullptr) ? joined : nullptr;
         }},
        {"switch", [&] {
             stereo->pi_Changes = 0;
             return SwitchChannels(stereo, 0, 100) ? stereo : nullptr;
         }},
    };
    for (const Case& c : cases)
    {
        ProjektInfo* result = c.run();
        ASSERT_NE(result, nullptr) << c.what;
        EXPECT_NE(result->pi_Changes, 0) << c.what;
    }
}

int FailEveryWrite(const char*, size_t) { return EIO; }

TEST_F(ChannelOpsTest, AFailedWriteBackLeavesTheDiskProjectChanged)
{
    ProjektInfo* disk = MakeWave({"Take", 16, 1, true, true}, 2000, "Take");
    ASSERT_NE(disk, nullptr);
    FillPattern(disk, 5);
    ASSERT_EQ(CommitWaveProjektEdit(disk), 1);
    ASSERT_EQ(SwitchChannels(disk, 0, 2000), 1);
    EXPECT_EQ(disk->pi_Changes, 0) << "written back: nothing left to ask about";

    auto previous = halmora::files::InstallWriteFaultHook(FailEveryWrite);
    ASSERT_EQ(SwitchChannels(disk, 0, 2000), 1);
    const int32_t committed = CommitWaveProjektEdit(disk);
    halmora::files::InstallWriteFaultHook(previous);
    EXPECT_EQ(committed, 0);
    EXPECT_NE(disk->pi_Changes, 0) << "the file is behind the edit";
}

TEST_F(ChannelOpsTest, SwitchSplitAndJoin)
{
    ProjektInfo* stereo = MakeWave({"Pair", 16, 1, true, false}, 3000, "Pair");
    ASSERT_NE(stereo, nullptr);
    FillPattern(stereo, 5);
    ModelProject m = Snapshot(stereo);

    ASSERT_EQ(SwitchChannels(stereo, 100, 2000), 1);
    auto& v = m.tracks[0].values;
    for (int64_t f = 100; f < 2000; ++f)
        std::swap(v[static_cast<size_t>(2 * f)], v[static_cast<size_t>(2 * f + 1)]);
    ASSERT_TRUE(SameAudio(m, Snapshot(stereo)));

    ProjektInfo* left = nullptr;
    ProjektInfo* right = nullptr;
    ASSERT_EQ(SplitChannelsToMonoProjects(stereo, 500, 2500, 0, 1, &left, &right), 1);
    ASSERT_TRUE(left && right);
    EXPECT_STREQ(left->pi_Name, "Pair_Left.rap");
    EXPECT_STREQ(right->pi_Name, "Pair_Right.rap");
    std::vector<float> l;
    std::vector<float> r;
    for (int64_t f = 500; f < 2500; ++f)
    {
        l.push_back(v[static_cast<size_t>(2 * f)]);
        r.push_back(v[static_cast<size_t>(2 * f + 1)]);
    }
    EXPECT_EQ(ReadTrack(Tracks(left)[0]), l);
    EXPECT_EQ(ReadTrack(Tracks(right)[0]), r);

    // A second split while the first pair is open gets the counter.
    ProjektInfo* left2 = nullptr;
    ASSERT_EQ(SplitChannelsToMonoProjects(stereo, 0, 10, 0, 1, &left2, nullptr), 1);
    EXPECT_STREQ(left2->pi_Name, "Pair_Left1.rap");

    // Join a longer left with a shorter right: the right channel is silent behind its end.
    ProjektInfo* joined = nullptr;
    ASSERT_EQ(JoinMonoProjectsToStereo(left, right, 0, 1000, 2000, 1, 0, &joined, nullptr), 1);
    ASSERT_NE(joined, nullptr);
    std::vector<float> expected;
    for (size_t f = 0; f < 2000; ++f)
    {
        expected.push_back(l[f]);
        expected.push_back(f + 1000 < r.size() ? r[f + 1000] : 0.0f);
    }
    EXPECT_EQ(ReadTrack(Tracks(joined)[0]), expected);

    ProjektInfo* mono = MakeWave({"Mono", 16, 1, false, false}, 100, "Mono");
    script_.Expect(PromptKind::MessageBox, "Cannot split Channels in a mono project!", {});
    EXPECT_EQ(SplitChannelsToMonoProjects(mono, 0, 10, 0, 1, nullptr, nullptr), 0);
    ProjektInfo* eight = MakeWave({"Eight", 8, 1, false, false}, 100, "Eight");
    script_.Expect(PromptKind::MessageBox, "Only projects with the same bit resolution can be linked", {});
    EXPECT_EQ(JoinMonoProjectsToStereo(mono, eight, 0, 0, 100, 1, 0, nullptr, nullptr), 0);
}

TEST_F(ChannelOpsTest, ExpandAMonoProject)
{
    ProjektInfo* mono = MakeWave({"Voice", 16, 1, false, false}, 1000, "Voice");
    ASSERT_NE(mono, nullptr);
    FillPattern(mono, 3);
    const std::vector<float> v = ReadTrack(Tracks(mono)[0]);
    ProjektInfo* stereo = nullptr;
    ASSERT_EQ(ExpandMonoToStereo(mono, 100, 600, 0, &stereo, nullptr), 1);
    ASSERT_NE(stereo, nullptr);
    EXPECT_STREQ(stereo->pi_Name, "Voice_Stereo.rap");
    std::vector<float> expected;
    for (size_t f = 100; f < 600; ++f)
        expected.insert(expected.end(), {v[f], v[f]});
    EXPECT_EQ(ReadTrack(Tracks(stereo)[0]), expected);
    EXPECT_EQ(ExpandMonoToStereo(stereo, 0, 10, 0, nullptr, nullptr), 0) << "a stereo project is not expanded";

    // A disk project: the new file is a stereo wave file another program reads back.
    ProjektInfo* disk = MakeWave({"Take", 16, 1, false, true}, 800, "Take");
    ASSERT_NE(disk, nullptr);
    FillPattern(disk, 11);
    const std::vector<float> d = ReadTrack(Tracks(disk)[0]);
    ProjektInfo* wide = nullptr;
    ASSERT_EQ(ExpandMonoToStereo(disk, 0, 800, 0, &wide, nullptr), 1);
    SampleInfo* track = Tracks(wide)[0];
    ASSERT_NE(track->si_Extension, nullptr);
    if (!halmora::testing::ToolExists("sox"))
        return;
    const std::string file = track->si_Extension->ext_FileName;
    const auto channels = halmora::testing::RunTool({"soxi", "-c", file});
    ASSERT_TRUE(channels.has_value()) << file;
    EXPECT_EQ(std::string(channels->begin(), channels->end()), "2\n");
    const auto raw = halmora::testing::RunTool({"sox", file, "-t", "raw", "-e", "signed-integer", "-b", "16", "-"});
    ASSERT_TRUE(raw.has_value());
    ASSERT_EQ(raw->size(), d.size() * 4);
    for (size_t f = 0; f < d.size(); ++f)
        for (size_t c = 0; c < 2; ++c)
        {
            int16_t value = 0;
            std::memcpy(&value, raw->data() + 4 * f + 2 * c, 2);
            ASSERT_EQ(value, static_cast<int16_t>(d[f])) << "frame " << f << " channel " << c;
        }
}

TEST_F(ChannelOpsTest, SplittingTwoSelectedStereoObjectsGivesTwoGroupedPairs)
{
    ProjektInfo* pair = MakeWave({"Pair", 16, 1, true, false}, 3000, "Pair");
    ASSERT_NE(pair, nullptr);
    FillPattern(pair, 7);
    const std::vector<float> v = ReadTrack(Tracks(pair)[0]);
    ProjektInfo* zez = MakeZez(4);
    ASSERT_NE(zez, nullptr);
    zez->pi_Length = 100'000;
    auto add = [&](int32_t track, int64_t start, int64_t end, int64_t sourceStart, SHORT group) {
        PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
        o->ple_StartZeit = start;
        o->ple_EndZeit = o->ple_SavedEnd = end;
        o->ple_SourceStart = sourceStart;
        o->ple_SourceEnd = sourceStart + end - start;
        o->ple_SI = Tracks(pair)[0];
        o->ple_SourceProjekt = pair;
        o->ple_Flags = kObjSelected;
        o->ple_GroupNumber = group;
        SetPlayListEntryName(o, "Pair.wav");
        IncrementUseCount(o->ple_SI);
        SampleInfo* t = Tracks(zez)[static_cast<size_t>(track)];
        InsertNodeAfterLocked(&t->si_Objects, o, GetTail(&t->si_Objects), &t->si_ObjectCount, 0);
    };
    add(0, 1000, 2000, 500, 3);
    add(2, 0, 500, 0, 0);
    ASSERT_EQ(SplitSelectedStereoObjects(zez), 1);

    auto only = [&](int32_t track) {
        SampleInfo* t = Tracks(zez)[static_cast<size_t>(track)];
        EXPECT_EQ(t->si_ObjectCount, 1) << track;
        return static_cast<PlayListEntry*>(GetHead(&t->si_Objects));
    };
    PlayListEntry* left = only(0);
    PlayListEntry* right = only(1);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(std::make_pair(left->ple_StartZeit, left->ple_EndZeit), std::make_pair(int64_t{1000}, int64_t{2000}));
    EXPECT_EQ(std::make_pair(right->ple_StartZeit, right->ple_EndZeit), std::make_pair(int64_t{1000}, int64_t{2000}));
    EXPECT_STREQ(GetPlayListEntryName(left, 0), "Pair_Left");
    EXPECT_STREQ(GetPlayListEntryName(right, 0), "Pair_Right");
    EXPECT_EQ(left->ple_Pan, -32768.0f);
    EXPECT_EQ(right->ple_Pan, 32768.0f);
    EXPECT_EQ(left->ple_GroupNumber, right->ple_GroupNumber);
    EXPECT_NE(left->ple_GroupNumber, 3);
    EXPECT_EQ(left->ple_SavedGroupNumber, 3) << "the old group moves to the second group number";
    EXPECT_FALSE(left->ple_Flags & kObjSelected);
    std::vector<float> l;
    std::vector<float> r;
    for (size_t f = 500; f < 1500; ++f)
    {
        l.push_back(v[2 * f]);
        r.push_back(v[2 * f + 1]);
    }
    EXPECT_EQ(ReadTrack(left->ple_SI), l);
    EXPECT_EQ(ReadTrack(right->ple_SI), r);

    PlayListEntry* left2 = only(2);
    PlayListEntry* right2 = only(3);
    ASSERT_TRUE(left2 && right2);
    EXPECT_EQ(left2->ple_GroupNumber, right2->ple_GroupNumber);
    EXPECT_NE(left2->ple_GroupNumber, left->ple_GroupNumber) << "each pair has its own group";
    EXPECT_EQ(zez->pi_UndoCount[0], 1) << "one \"Split Objects\" step";
}
} // namespace
} // namespace edittest
