// Link ids of mixer controls kept with the project: the track arrays (their size follows the
// track's channels), the restore rules, and the arrays in project files.
#include "mixer/LinkIds.h"
#include "mixer/MixerInstall.h"
#include "routing/TrackChannels.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/projects/MixerSlots.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ExtensionBlocks.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace halmora;
using namespace halmora::mixer;

MixerGroupEntry Entry(int32_t element, int32_t column, int32_t linkId, int32_t flags = 0, int64_t reference = 0)
{
    MixerGroupEntry e{};
    e.mge_Element = element;
    e.mge_Column = column;
    e.mge_LinkId = linkId;
    e.mge_LinkFlags = flags;
    e.mge_LinkReference = reference;
    return e;
}

LinkAssignment Want(int32_t element, int32_t channel, int32_t column, int32_t linkId, int32_t flags = 0,
                    int64_t reference = 0, bool refresh = false)
{
    return LinkAssignment{element, channel, column, linkId, flags, reference, refresh};
}

// Channel entries carry their channel in bits 24-29 (older ones in bits 12-15); track-derived ids
// of channel entries are rebased to the track's index from the first channel fader of slot 13 on;
// the list ends at element -1 and skips empty entries.
TEST(LinkIds, RestoreAddressesChannelsAndRebasesTrackDerivedIds)
{
    const std::vector<MixerGroupEntry> entries = {
        Entry(kElementVolumeFader, 0, 3 * 64 + 5, 1, 77),
        Entry(0, 0, 0),
        Entry(kElementEqKnob, (1 << 24) | 2, 3 * 64 + 2),         // before the fader of slot 13: kept
        Entry(kElementVolumeFader, 1 << 24, 3 * 64 + 13, 2),       // starts the rebasing
        Entry(kElementEqKnob, (2 << 24) | 1, 3 * 64 + 1),
        Entry(201, (2 << 24) | 0, 65000),                          // not track-derived: kept
        Entry(202, (3 << 12) | 4, 3 * 64 + 9),                     // older channel bits
        Entry(kMixerGroupEntryEnd, 0, 0),
        Entry(kElementVolumeFader, 0, 99),
    };
    const std::vector<LinkAssignment> plan =
        TrackGroupRestorePlan(entries.data(), static_cast<int32_t>(entries.size()), 7, 0);
    EXPECT_EQ(plan, (std::vector<LinkAssignment>{
                        Want(kElementVolumeFader, 0, 0, 3 * 64 + 5, 1, 77),
                        Want(kElementEqKnob, 1, 2, 3 * 64 + 2),
                        Want(kElementVolumeFader, 1, 0, 7 * 64 + 13, 2),
                        Want(kElementEqKnob, 2, 1, 7 * 64 + 1),
                        Want(201, 2, 0, 65000),
                        Want(202, 3, 4, 3 * 64 + 9),
                    }));
}

// Projects up to version 14135 complete an equaliser group: bands 0-2 in a row give the button
// and band 3 their ids; a button alone gives the bands theirs. Current projects are left alone.
TEST(LinkIds, OlderEqualiserGroupsAreCompleted)
{
    const std::vector<MixerGroupEntry> bands = {Entry(kElementEqKnob, 0, 100), Entry(kElementEqKnob, 1, 101),
                                                Entry(kElementEqKnob, 2, 102), Entry(kElementEqKnob, 3, 0),
                                                Entry(kElementEqButton, 0, 0, 5)};
    auto plan = TrackGroupRestorePlan(bands.data(), 5, 0, 14135);
    EXPECT_EQ(plan[3], Want(kElementEqKnob, 0, 3, 113, 0, 0, true));
    EXPECT_EQ(plan[4], Want(kElementEqButton, 0, 0, 127, 0));
    EXPECT_EQ(TrackGroupRestorePlan(bands.data(), 5, 0, 0)[4].linkId, 0) << "current projects need no repair";
    EXPECT_EQ(TrackGroupRestorePlan(bands.data(), 5, 0, 14136)[4].linkId, 0);

    const std::vector<MixerGroupEntry> button = {Entry(kElementEqKnob, 0, 0), Entry(kElementEqKnob, 1, 0),
                                                 Entry(kElementEqKnob, 2, 0), Entry(kElementEqKnob, 3, 0),
                                                 Entry(kElementEqButton, 0, 228)};
    plan = TrackGroupRestorePlan(button.data(), 5, 0, 9000);
    EXPECT_EQ(plan[0].linkId, 201);
    EXPECT_EQ(plan[1].linkId, 202);
    EXPECT_EQ(plan[2].linkId, 203);
    EXPECT_EQ(plan[3].linkId, 214);
    EXPECT_TRUE(plan[3].refresh);
}

class LinkIdFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldMixer_ = seams::Install(mixer::ProvidedMixerServices());
        oldRouting_ = seams::Install(routing::ProvidedServices());
        char dir[] = "/tmp/halmora-links-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override
    {
        for (ProjektInfo* p : projects_)
            DeleteProjekt(p);
        seams::Install(oldMixer_);
        seams::Install(oldRouting_);
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }
    // The file's bytes with the time of saving cleared (settings chunk, offset 484).
    static std::vector<BYTE> ReadAll(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        std::vector<BYTE> b(std::istreambuf_iterator<char>(f), {});
        for (size_t at = 12; at + 8 <= b.size();)
        {
            uint32_t size;
            std::memcpy(&size, b.data() + at + 4, 4);
            if (std::memcmp(b.data() + at, "PROI", 4) == 0 && size >= 488 && at + 8 + 488 <= b.size())
                std::memset(b.data() + at + 8 + 484, 0, 4);
            at += 8 + size + (size & 1);
        }
        return b;
    }
    seams::MixerServices oldMixer_{};
    seams::RoutingServices oldRouting_{};
    std::vector<ProjektInfo*> projects_;
    std::string dir_;
};

// A track's array grows with its channels (the old entries go); a track and the master keep their
// arrays through a save and a load, entry by entry, and a second save writes the same file.
TEST_F(LinkIdFiles, TrackAndMasterArraysSurviveASaveAndLoad)
{
    ProjektInfo* p = NewZezProjekt(48000, 48000);
    projects_.push_back(p);
    SampleInfo* track = AddZezTrack(p, "Strings");
    ZezChannelFieldsOf(p, track);
    SampleInfo* master = AddZezTrack(p, "Master");
    SetZezMasterTrack(p, master);
    seams::Routing().takeOverChannels(p);

    ASSERT_TRUE(EnsureTrackGroupArray(p, track));
    TrackCurves* curves = GetTrackCurves(track, 0);
    ASSERT_EQ(curves->tc_GroupCapacity, 120);
    curves->tc_GroupEntries[5] = Entry(kElementVolumeFader, 0, 9);
    track->si_ExtraChannelCount = 1;
    ASSERT_TRUE(EnsureTrackGroupArray(p, track));
    EXPECT_EQ(curves->tc_GroupCapacity, 240);
    EXPECT_EQ(curves->tc_GroupEntries[5], MixerGroupEntry{}) << "entries of the old size are discarded";
    track->si_ExtraChannelCount = 0;

    for (int32_t i = 0; i < 120; ++i)
        curves->tc_GroupEntries[i] = Entry(i % 3 ? kElementEqKnob : kElementVolumeFader, i, i * 7, i & 1, -i);
    curves->tc_GroupEntries[119].mge_Element = kMixerGroupEntryEnd;
    ProjektMixerSlots* mixerSlots = GetProjektMixerSlots(p, true);
    mixerSlots->pms_MasterGroups.resize(kMasterGroupEntries);
    for (int32_t i = 0; i < kMasterGroupEntries; ++i)
        mixerSlots->pms_MasterGroups[static_cast<size_t>(i)] = Entry(210 + i % 4, i % 2, i, 3, int64_t{1} << 40);

    const std::string path = dir_ + "/Links.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    ZezLoadResult result{};
    ProjektInfo* q = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(q, nullptr) << result.failure;
    projects_.push_back(q);
    SampleInfo* loaded = static_cast<SampleInfo*>(GetHead(&q->pi_Tracks));
    const TrackCurves* back = GetTrackCurves(loaded, 0);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->tc_GroupCapacity, 120);
    for (int32_t i = 0; i < 120; ++i)
    {
        MixerGroupEntry want = curves->tc_GroupEntries[i];
        want.mge_Ordinal = i;
        ASSERT_EQ(back->tc_GroupEntries[i], want) << i;
    }
    EXPECT_EQ(back->tc_GroupCount, 120);
    std::vector<MixerGroupEntry> masterWant = mixerSlots->pms_MasterGroups;
    for (int32_t i = 0; i < kMasterGroupEntries; ++i)
        masterWant[static_cast<size_t>(i)].mge_Ordinal = i;
    EXPECT_EQ(GetProjektMixerSlots(q, false)->pms_MasterGroups, masterWant);

    ASSERT_EQ(SaveZezFile(q, path.c_str(), 0), 1);
    const std::vector<BYTE> second = ReadAll(path);
    ProjektInfo* r = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(r, nullptr);
    projects_.push_back(r);
    ASSERT_EQ(SaveZezFile(r, path.c_str(), 0), 1);
    EXPECT_TRUE(ReadAll(path) == second);
}
} // namespace
