// Mixer setups, track and master presets and object files: their chunks walked by the tests'
// own RIFF reader, and mixer setups and presets loaded back into a project whose mixer then
// equals the one that was written.
#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/ProjektClose.h"
#include "model/records/ObjectVolume.h"
#include "platform/files/Mmio.h"
#include "projectio/MixerFiles.h"
#include "projectio/ProjectFileServicesInstall.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezRecordBytes.h"
#include "projectio/ZezRecordFields.h"

#include <gtest/gtest.h>

using namespace zeztest;

namespace
{
void MixQuiet(const char*, int32_t) {}

std::vector<std::string> Ids(const Bytes& file, const Found& list)
{
    std::vector<std::string> ids;
    for (const Found& f : Children(file, list.data + 4, list.data + list.size))
        ids.push_back(f.id);
    return ids;
}

class MixerFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallProjectFileServices();
        halmora::seams::Install(ProvidedProjectioServices());
        halmora::model::ModelHooks hooks{};
        hooks.writeLog = MixQuiet;
        old_ = halmora::seams::Install(hooks);
        oldPrompts_ = halmora::model::InstallPromptBackend(&silent_);
    }
    void TearDown() override
    {
        for (ProjektInfo* p : projects_)
            DeleteProjekt(p);
        halmora::model::InstallPromptBackend(oldPrompts_);
        halmora::seams::Install(old_);
    }

    // Three tracks and a master with their own volumes and pans, and a mixer chunk of the project.
    ProjektInfo* Mixer(float base)
    {
        ProjektInfo* p = NewZezProjekt(48000, 48000);
        projects_.push_back(p);
        for (int t = 0; t < 3; ++t)
        {
            SampleInfo* track = AddZezTrack(p, ("T" + std::to_string(t)).c_str());
            ZezChannelFieldsOf(p, track).volume = base + 1000.0f * t;
            ZezChannelFieldsOf(p, track).pan = -base / 4 + t;
            PlayListEntry* o = AddZezObject(track, 0, 100, 0, "obj");
            o->ple_Flags |= t == 1 ? PLE_F_SELECTED : 0;
        }
        SampleInfo* master = AddZezTrack(p, "Master");
        SetZezMasterTrack(p, master);
        ZezChannelFieldsOf(p, master).volume = base / 2;
        ZezKeptChunksFor(p).chunks.push_back({MakeZezId("mix1"), 0, Bytes(24, static_cast<uint8_t>(base / 100))});
        return p;
    }

    std::vector<float> Volumes(ProjektInfo* p)
    {
        std::vector<float> v;
        for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
            v.push_back(ZezChannelFieldsOf(p, static_cast<SampleInfo*>(n)).volume);
        return v;
    }

    SampleInfo* Track(ProjektInfo* p, int index)
    {
        ListNode* n = GetHead(&p->pi_Tracks);
        for (int i = 0; i < index; ++i)
            n = GetSucc(n);
        return static_cast<SampleInfo*>(n);
    }

    halmora::model::SilentPromptBackend silent_;
    halmora::model::PromptBackend* oldPrompts_ = nullptr;
    halmora::model::ModelHooks old_{};
    std::vector<ProjektInfo*> projects_;
    TempDir dir_;
};

TEST_F(MixerFiles, AMixerSetupHoldsTheMixerAndLoadsBackIntoAnEqualMixer)
{
    ProjektInfo* source = Mixer(20000.0f);
    const std::string path = dir_ / "Song.MIX";
    ASSERT_EQ(WriteMixFile(source, path.c_str(), kMixSlotWithoutSnapshots, nullptr), 1);

    const Bytes file = ReadFile(path);
    ASSERT_EQ(std::string(file.begin() + 8, file.begin() + 12), "QOLF");
    const std::vector<Found> top = TopLevel(file);
    ASSERT_GE(top.size(), 4u);
    EXPECT_EQ(top[0].id, "SMIX");
    EXPECT_EQ(top[0].size, 448u);
    EXPECT_EQ(top[1].id, "PROI");
    EXPECT_EQ(top[2].id, "mix1");
    EXPECT_EQ(top.back().id, "LIST:trks");
    EXPECT_EQ(Ids(file, top.back()), (std::vector<std::string>{"LIST:trck", "LIST:trck", "LIST:trck", "LIST:trcm"}));
    for (const Found& t : Children(file, top.back().data + 4, top.back().data + top.back().size))
        for (const std::string& id : Ids(file, t))
            EXPECT_NE(id, "LIST:objs") << "a mixer setup holds no objects";

    ProjektInfo* target = Mixer(5000.0f);
    ASSERT_NE(Volumes(target), Volumes(source));
    ASSERT_EQ(LoadMixerFile(target, path.c_str(), kMixSlotWithoutSnapshots, nullptr, 0), 1);
    EXPECT_EQ(Volumes(target), Volumes(source));
    EXPECT_EQ(target->pi_Length, 48000);
    bool mixerChunk = false;
    for (const ZezKeptChunk& c : ZezKeptChunksFor(target).chunks)
        mixerChunk |= c.id == MakeZezId("mix1") && c.data == Bytes(24, 200);
    EXPECT_TRUE(mixerChunk);
}

TEST_F(MixerFiles, TrackAndMasterPresetsGoOnlyToTheirKindOfTrack)
{
    ProjektInfo* source = Mixer(20000.0f);
    const std::string trk = dir_ / "Bass.TRK";
    const std::string mtrk = dir_ / "Main.MTRK";
    ASSERT_EQ(WriteMixFile(source, trk.c_str(), kMixSlotWithoutSnapshots, Track(source, 1)), 1);
    ASSERT_EQ(WriteMixFile(source, mtrk.c_str(), kMixSlotWithoutSnapshots, Track(source, 3)), 1);
    const Bytes file = ReadFile(trk);
    const std::vector<Found> top = TopLevel(file);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].id, "TMIX");
    EXPECT_EQ(Ids(file, top[1]), std::vector<std::string>{"LIST:trck"});
    EXPECT_EQ(Ids(ReadFile(mtrk), TopLevel(ReadFile(mtrk))[1]), std::vector<std::string>{"LIST:trcm"});

    ProjektInfo* target = Mixer(5000.0f);
    ASSERT_EQ(LoadMixerFile(target, trk.c_str(), kMixSlotWithoutSnapshots, Track(target, 0), 0), 1);
    EXPECT_EQ(ZezChannelFieldsOf(target, Track(target, 0)).volume, 21000.0f);
    EXPECT_EQ(ZezChannelFieldsOf(target, Track(target, 0)).pan, -4999.0f);
    EXPECT_EQ(LoadMixerFile(target, trk.c_str(), kMixSlotWithoutSnapshots, Track(target, 3), 0), 0);
    EXPECT_EQ(LoadMixerFile(target, mtrk.c_str(), kMixSlotWithoutSnapshots, Track(target, 2), 0), 0);
    ASSERT_EQ(LoadMixerFile(target, mtrk.c_str(), kMixSlotWithoutSnapshots, Track(target, 3), 0), 1);
    EXPECT_EQ(ZezChannelFieldsOf(target, Track(target, 3)).volume, 10000.0f);
    EXPECT_TRUE(IsZezMasterTrack(target, Track(target, 3)));
}

TEST_F(MixerFiles, AnObjectFileHoldsTheFileTableAndTheSelectedObjects)
{
    ProjektInfo* source = Mixer(20000.0f);
    const std::string path = dir_ / "Take.OBJ";
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    HMMIO file = mmioOpenA(name, nullptr, MMIO_CREATE | MMIO_READWRITE | MMIO_ALLOCBUF);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(WriteObjectsFile(source, path.c_str(), file, nullptr), 1);
    mmioClose(file, 0);
    const Bytes bytes = ReadFile(path);
    const std::vector<Found> top = TopLevel(bytes);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].id, "SOBJ");
    EXPECT_EQ(top[1].id, "LIST:phys");
    EXPECT_EQ(top[2].id, "LIST:objs");
    EXPECT_EQ(Ids(bytes, top[2]).front(), "objc");

    // Loaded into another project: the selected object arrives on the target track as it was.
    ProjektInfo* target = Mixer(5000.0f);
    SampleInfo* onto = Track(target, 2);
    ASSERT_EQ(onto->si_ObjectCount, 1);
    ASSERT_EQ(LoadObjectEffectPreset(target, path.c_str(), onto), 1);
    ASSERT_EQ(onto->si_ObjectCount, 2);
    const auto* original = static_cast<PlayListEntry*>(GetHead(&Track(source, 1)->si_Objects));
    const auto* arrived = static_cast<PlayListEntry*>(GetSucc(GetHead(&onto->si_Objects)));
    EXPECT_EQ(arrived->ple_StartZeit, original->ple_StartZeit);
    EXPECT_EQ(arrived->ple_EndZeit, original->ple_EndZeit);
    EXPECT_EQ(arrived->ple_SourceStart, original->ple_SourceStart);
    EXPECT_EQ(arrived->ple_SourceEnd, original->ple_SourceEnd);
    EXPECT_EQ(halmora::model::ObjectVolumeWord(*arrived), halmora::model::ObjectVolumeWord(*original));
    EXPECT_STREQ(arrived->ple_Name, original->ple_Name);
}
} // namespace

namespace
{
// Loading a mixer setup first keeps the mixer as it was in the backup slot; restoring that slot
// brings it back. The slots hold compressed files, so without the companion that compresses
// them nothing is stored and the slot stays empty.
TEST_F(MixerFiles, TheBackupSlotBringsBackTheMixerALoadReplaced)
{
    ProjektInfo* source = Mixer(20000.0f);
    const std::string path = dir_ / "Song.MIX";
    ASSERT_EQ(WriteMixFile(source, path.c_str(), kMixSlotWithoutSnapshots, nullptr), 1);
    ProjektInfo* target = Mixer(5000.0f);
    const std::vector<float> before = Volumes(target);
    ASSERT_EQ(LoadMixerFile(target, path.c_str(), kMixSlotWithoutSnapshots, nullptr, 0), 1);
    if (!FindMixerSnapshotSlot(target, kMixSlotBackup))
        GTEST_SKIP() << "the compressing companion is not available";
    ASSERT_EQ(LoadMixerFile(target, nullptr, kMixSlotBackup, nullptr, 0), 1);
    EXPECT_EQ(Volumes(target), before);
}
} // namespace

// A track record's version: 0 without the alternative volume (older than every numbered version,
// whatever stands at the version field), 5600 with it but without a version, else as stored.
TEST(ZezTrackRecord, VersionOfOlderRecords)
{
    struct Case
    {
        LONG altVolume, stored, expect;
    } cases[] = {{-65535, 0, 0}, {-65535, 7000, 0}, {32767, 0, 5600}, {32767, 7000, 7000}};
    for (const Case& k : cases)
    {
        std::vector<BYTE> r = NewZezTrackRecord();
        zez_bytes::Put<LONG>(r, zez_track::kAltVolume, k.altVolume);
        zez_bytes::Put<LONG>(r, zez_track::kVersion, k.stored);
        EXPECT_EQ(ZezTrackRecordVersion(r), k.expect) << k.altVolume << " " << k.stored;
        if (k.altVolume == -65535)
            EXPECT_EQ(ZezChannelFieldsFromRecord(r, false).altVolume, 32767.0f);
    }
}
