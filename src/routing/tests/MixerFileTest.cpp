// The mixer's records in project files: groups, snapshots, master curve names and the speaker
// layout read by the mixer's reader, written back by its writer byte for byte, and the reader's
// rules for damaged or foreign chunks; snapshots stored, recalled and swapped with the last mix.
#include "mixer/ChannelSectionChunks.h"
#include "mixer/MixerChunks.h"
#include "mixer/MixerInstall.h"
#include "mixer/MixerSnapshots.h"
#include "routing/TrackChannels.h"

#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/base/Prompts.h"
#include "model/projects/MixerSlots.h"
#include "model/projects/ProjektClose.h"
#include "dsp/EngineFormat.h"
#include "playback/MixerChannel.h"
#include "projectio/MixerFiles.h"
#include "projectio/ZezChannels.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using namespace halmora;
using Bytes = std::vector<BYTE>;

constexpr DWORD Id(const char* s)
{
    return static_cast<DWORD>(static_cast<uint8_t>(s[0])) | static_cast<DWORD>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<DWORD>(static_cast<uint8_t>(s[2])) << 16 | static_cast<DWORD>(static_cast<uint8_t>(s[3])) << 24;
}

void Put32(Bytes& b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); }
int32_t Get32(const Bytes& b, size_t at)
{
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The file's bytes with the time of saving (a 32-bit field of the settings chunk) cleared: the
// one field in which two saves of the same project differ.
Bytes ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    Bytes b(std::istreambuf_iterator<char>(f), {});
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

// Top-level chunks of a RIFF file: id and data, in order.
std::vector<std::pair<DWORD, Bytes>> TopLevel(const Bytes& file)
{
    std::vector<std::pair<DWORD, Bytes>> chunks;
    size_t at = 12;
    while (at + 8 <= file.size())
    {
        const DWORD id = static_cast<DWORD>(Get32(file, at));
        const uint32_t size = static_cast<uint32_t>(Get32(file, at + 4));
        if (at + 8 + size > file.size())
            break;
        chunks.push_back({id, Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                                    file.begin() + static_cast<std::ptrdiff_t>(at + 8 + size))});
        at += 8 + size + (size & 1);
    }
    return chunks;
}

std::string g_message;
void Quiet(const char* line, int32_t) { if (std::getenv("MIXFILE_LOG")) std::fprintf(stderr, "log: %s\n", line); }

struct Written
{
    std::vector<std::pair<DWORD, Bytes>> chunks;
    bool fail = false;
};
bool Collect(void* context, DWORD id, const void* data, uint32_t size)
{
    auto* w = static_cast<Written*>(context);
    const auto* p = static_cast<const BYTE*>(data);
    w->chunks.push_back({id, Bytes(p, p + size)});
    return !w->fail;
}

Bytes GroupChunk(int32_t slot, DWORD flags, const char* name, int32_t members, int32_t headerSize = 120,
                 int32_t memberSize = 16, int32_t stated = -1)
{
    Bytes c(static_cast<size_t>(headerSize + memberSize * members), 0);
    Put32(c, 0, slot);
    Put32(c, 4, static_cast<int32_t>(flags));
    for (int i = 0; i < 6; ++i)
        Put32(c, 8 + 4 * static_cast<size_t>(i), slot * 10 + i);
    for (size_t i = 32; i < 72; ++i)
        c[i] = static_cast<BYTE>(i + slot);
    Put32(c, 72, -slot);
    Put32(c, 76, headerSize);
    Put32(c, 80, memberSize);
    Put32(c, 84, stated < 0 ? members : stated);
    std::strncpy(reinterpret_cast<char*>(c.data() + 88), name, 29);
    for (int m = 0; m < members; ++m)
        for (int w = 0; w < 4; ++w)
            Put32(c, static_cast<size_t>(headerSize + memberSize * m + 4 * w), 1000 * slot + 10 * m + w);
    return c;
}

Bytes MixChunk(int32_t slot, const char* name, const Bytes& mix, int32_t expanded)
{
    Bytes c(52 + mix.size(), 0);
    Put32(c, 0, slot);
    Put32(c, 4, 52);
    Put32(c, 8, 1);
    std::strncpy(reinterpret_cast<char*>(c.data() + 12), name, 29);
    Put32(c, 44, expanded);
    Put32(c, 48, static_cast<int32_t>(mix.size()));
    std::copy(mix.begin(), mix.end(), c.begin() + 52);
    return c;
}

class MixerFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldMixer_ = seams::Install(mixer::ProvidedMixerServices());
        oldRouting_ = seams::Install(routing::ProvidedServices());
        model::ModelHooks hooks{};
        hooks.writeLog = Quiet;
        hooks.messageBox = [](const char* text) { g_message = text; };
        old_ = seams::Install(hooks);
        oldPrompts_ = model::InstallPromptBackend(&silent_);
        g_message.clear();
        char dir[] = "/tmp/halmora-mixfile-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        // The snapshots' working files go to the preset folder of the user's configuration.
        oldConfig_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
        setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    void TearDown() override
    {
        for (ProjektInfo* p : projects_)
            DeleteProjekt(p);
        model::InstallPromptBackend(oldPrompts_);
        seams::Install(old_);
        seams::Install(oldMixer_);
        seams::Install(oldRouting_);
        if (oldConfig_.empty())
            unsetenv("XDG_CONFIG_HOME");
        else
            setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        // MIXFILE_KEEP keeps the files for a look with outside tools.
        if (!std::getenv("MIXFILE_KEEP"))
            std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    ProjektInfo* Project(int tracks)
    {
        ProjektInfo* p = NewZezProjekt(48000, 48000);
        projects_.push_back(p);
        for (int t = 0; t < tracks; ++t)
            ZezChannelFieldsOf(p, AddZezTrack(p, ("T" + std::to_string(t)).c_str())).volume = 1000.0f * t;
        SampleInfo* master = AddZezTrack(p, "Master");
        SetZezMasterTrack(p, master);
        seams::Routing().takeOverChannels(p);
        return p;
    }

    ProjektInfo* Load(const std::string& path)
    {
        ZezLoadResult result{};
        ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
        EXPECT_NE(p, nullptr) << result.failure;
        if (p)
            projects_.push_back(p);
        return p;
    }

    // Every kind of record the file holds, with values in every field.
    void Fill(ProjektInfo* p)
    {
        ProjektMixerSlots* s = GetProjektMixerSlots(p, true);
        ASSERT_NE(s, nullptr);
        mixer::ReadMixerChunk(p, Id("mix1"), GroupChunk(0, 0x13, "Drums", 3).data(), 120 + 48, nullptr);
        mixer::ReadMixerChunk(p, Id("mix1"), GroupChunk(17, 0x2, "Vocals", 1).data(), 120 + 16, nullptr);
        const Bytes layout = GroupChunk(7, kMixerSlotStored | kMixerSlotLayout, "Layout", 2);
        mixer::ReadMixerChunk(p, Id("mix2"), layout.data(), layout.size(), nullptr);
        const Bytes mix = MixChunk(4, "Snap 5", Bytes(37, 0xA5), 999);
        mixer::ReadMixerChunk(p, Id("mix0"), mix.data(), mix.size(), nullptr);
        for (int32_t i : {0, 12, 299})
        {
            Bytes name(32, 0);
            Put32(name, 0, i);
            std::snprintf(reinterpret_cast<char*>(name.data() + 4), 28, "Name %d", i);
            mixer::ReadMixerChunk(p, Id("nsml"), name.data(), name.size(), nullptr);
        }
        Bytes surr = mixer::DefaultSpeakerLayoutRecord();
        Put32(surr, 4, 4);
        Put32(surr, 8, 2);
        std::strcpy(reinterpret_cast<char*>(surr.data() + 412), "Left");
        seams::MixerChunkLoad current{};
        current.version = 15681;
        mixer::ReadMixerChunk(p, Id("surr"), surr.data(), surr.size(), &current);
        // The master's equaliser: bands and filter states in every byte.
        ASSERT_NE(p->pi_MasterChannel, nullptr);
        auto* eq = reinterpret_cast<BYTE*>(&p->pi_MasterChannel->mc_Eq);
        for (size_t i = 0; i < 4 * 16 + 4 * 60; ++i)
            eq[i] = static_cast<BYTE>(i * 7 + 1);
    }
    static bool SameEq(const ProjektInfo* a, const ProjektInfo* b)
    {
        return std::memcmp(&a->pi_MasterChannel->mc_Eq, &b->pi_MasterChannel->mc_Eq, 4 * 16 + 4 * 60) == 0;
    }

    model::SilentPromptBackend silent_;
    model::PromptBackend* oldPrompts_ = nullptr;
    model::ModelHooks old_{};
    seams::MixerServices oldMixer_{};
    seams::RoutingServices oldRouting_{};
    std::vector<ProjektInfo*> projects_;
    std::string dir_;
    std::string oldConfig_;
};

// A project's groups, snapshots, names and layout are saved in the mixer's chunks, load back into
// equal records (every field) and save again into the same bytes.
TEST_F(MixerFile, RecordsSurviveASaveAndLoadByteForByte)
{
    ProjektInfo* p = Project(3);
    Fill(p);
    const std::string path = dir_ + "/Mix.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    const Bytes first = ReadAll(path);

    std::vector<DWORD> order;
    int groups = 0, names = 0;
    for (const auto& [id, data] : TopLevel(first))
    {
        groups += id == Id("mix1");
        names += id == Id("nsml");
        const bool mixerChunk = id == Id("surr") || id == Id("nsml") || id == Id("mix0") || id == Id("mix1") ||
                                id == Id("mix2");
        if (mixerChunk && (order.empty() || order.back() != id))
            order.push_back(id);
        if (id == Id("mix1") && Get32(data, 0) == 0)
        {
            EXPECT_EQ(data.size(), 120u + 48u);
            EXPECT_EQ(Get32(data, 84), 3);
            EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 88), "Drums");
        }
    }
    EXPECT_EQ(groups, 33);
    EXPECT_EQ(names, 300);
    EXPECT_EQ(order, (std::vector<DWORD>{Id("surr"), Id("nsml"), Id("mix1"), Id("mix0"), Id("mix2")}));
    int bands = 0;
    for (const auto& [id, data] : TopLevel(first))
        if (id == Id("teq3"))
        {
            ++bands;
            EXPECT_TRUE(std::equal(data.begin(), data.end(),
                                   reinterpret_cast<const BYTE*>(&p->pi_MasterChannel->mc_Eq.bands[2])));
        }
    EXPECT_EQ(bands, 1);

    ProjektInfo* q = Load(path);
    ASSERT_NE(q, nullptr);
    ASSERT_NE(GetProjektMixerSlots(q, false), nullptr);
    EXPECT_TRUE(*GetProjektMixerSlots(q, false) == *GetProjektMixerSlots(p, false));
    EXPECT_EQ(GetProjektMixerSlots(q, false)->pms_Groups[0].msr_Members.size(), 3u);
    EXPECT_EQ(GetProjektMixerSlots(q, false)->pms_Snapshots[4].msr_Mix, Bytes(37, 0xA5));
    EXPECT_TRUE(SameEq(q, p));
    // The mixer's chunks come back as they were; a second load and save gives the same file.
    ASSERT_EQ(SaveZezFile(q, path.c_str(), 0), 1);
    const Bytes second = ReadAll(path);
    auto mixerChunks = [](const Bytes& file)
    {
        std::vector<std::pair<DWORD, Bytes>> chunks;
        for (auto& c : TopLevel(file))
            if (c.first == Id("surr") || c.first == Id("nsml") || c.first == Id("mix0") || c.first == Id("mix1") ||
                c.first == Id("mix2"))
                chunks.push_back(c);
        return chunks;
    };
    EXPECT_TRUE(mixerChunks(second) == mixerChunks(first));
    ProjektInfo* r = Load(path);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(*GetProjektMixerSlots(r, false) == *GetProjektMixerSlots(p, false));
    ASSERT_EQ(SaveZezFile(r, path.c_str(), 0), 1);
    EXPECT_TRUE(ReadAll(path) == second);

    // Without snapshots (save option 0x200) the groups stay and the snapshots are left out.
    ASSERT_EQ(SaveZezFile(q, path.c_str(), 0x200), 1);
    for (const auto& [id, data] : TopLevel(ReadAll(path)))
        EXPECT_TRUE(id != Id("mix0") && id != Id("mix2"));
}

// The reader's rules: a snapshot whose sizes disagree, slots out of range, members at the places
// the header states and never beyond the chunk, the value-only load, names out of range.
TEST_F(MixerFile, TheReaderTakesOnlyWhatTheChunkHolds)
{
    ProjektInfo* p = Project(1);
    auto read = [&](const char* id, const Bytes& c, uint64_t options = 0)
    {
        seams::MixerChunkLoad load{};
        load.options = options;
        load.version = 15681;
        return mixer::ReadMixerChunk(p, Id(id), c.data(), c.size(), &load);
    };
    const ProjektMixerSlots empty{};
    // A snapshot whose data size does not make up the chunk, a wrong header size, slot 32, no data.
    Bytes bad = MixChunk(3, "x", Bytes(10, 1), 10);
    bad.push_back(0);
    EXPECT_EQ(read("mix0", bad), 1);
    Bytes wrongHeader = MixChunk(3, "x", Bytes(10, 1), 10);
    Put32(wrongHeader, 4, 48);
    EXPECT_EQ(read("mix0", wrongHeader), 1);
    EXPECT_EQ(read("mix0", MixChunk(32, "x", Bytes(10, 1), 10)), 1);
    EXPECT_EQ(read("mix0", MixChunk(3, "x", Bytes(), 0)), 1);
    EXPECT_EQ(read("mix0", Bytes(20, 0)), 0) << "a header the chunk does not hold is a short read";
    // A partial load without leave to overwrite the snapshots skips them.
    EXPECT_EQ(read("mix0", MixChunk(3, "x", Bytes(10, 1), 10), 0x1), 1);
    EXPECT_EQ(read("mix1", GroupChunk(33, 1, "x", 1)), 1);
    EXPECT_EQ(read("mix2", GroupChunk(32, 1, "x", 1)), 1);
    Bytes name(32, 0);
    Put32(name, 0, 300);
    EXPECT_EQ(read("nsml", name), 1);
    ProjektMixerSlots* s = GetProjektMixerSlots(p, true);
    EXPECT_TRUE(*s == empty);

    // Members at a header size of 128 with 20-byte records: 16 bytes each from its own place.
    EXPECT_EQ(read("mix1", GroupChunk(2, 1, "Wide", 3, 128, 20)), 1);
    ASSERT_EQ(s->pms_Groups[2].msr_Members.size(), 3u);
    EXPECT_EQ(s->pms_Groups[2].msr_Members[2], (std::array<int32_t, 4>{2020, 2021, 2022, 2023}));
    // A count beyond the chunk ends with the last member the chunk holds; the count is capped at 999.
    EXPECT_EQ(read("mix1", GroupChunk(3, 1, "Short", 2, 120, 16, 50)), 1);
    EXPECT_EQ(s->pms_Groups[3].msr_Members.size(), 2u);
    EXPECT_EQ(read("mix1", GroupChunk(4, 1, "Many", 1000)), 1);
    EXPECT_EQ(s->pms_Groups[4].msr_Members.size(), 999u);
    // A header that points the members outside the chunk reads none.
    Bytes far = GroupChunk(5, 1, "Far", 1);
    Put32(far, 76, 0x7FFFFFF0);
    EXPECT_EQ(read("mix1", far), 1);
    EXPECT_TRUE(s->pms_Groups[5].msr_Members.empty());
    // A chunk shorter than its header is read as far as it goes.
    const Bytes cut = GroupChunk(6, 7, "Cut", 0);
    EXPECT_EQ(read("mix1", Bytes(cut.begin(), cut.begin() + 40)), 1);
    EXPECT_EQ(s->pms_Groups[6].msr_Flags, 7u);
    EXPECT_EQ(s->pms_Groups[6].msr_Name[0], 0);

    // The value-only load takes slot 0's value at 44 and nothing else.
    EXPECT_EQ(read("mix1", GroupChunk(0, 9, "Value", 2), 0x4), 1);
    EXPECT_EQ(s->pms_Groups[0].msr_Flags, 0u);
    EXPECT_TRUE(s->pms_Groups[0].msr_Members.empty());
    EXPECT_EQ(s->pms_Groups[0].msr_Data[12], 44);
}

// A speaker layout with more channels than the program plays is refused with the message; the
// channel count is the sum of two stored values and cannot wrap. Older files name speaker 6.
TEST_F(MixerFile, SpeakerLayoutsAreCheckedAndOlderNamesReplaced)
{
    ProjektInfo* p = Project(1);
    struct Case
    {
        int32_t a, b;
        bool taken;
    } cases[] = {{4, 2, true},   {0, 0, false},  {12, 1, true}, // wide surround is on unless installation.ini says no
                 {32, 1, false}, {0x7FFFFFFF, 0x7FFFFFFF, false}, {-5, 6, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + "+" + std::to_string(c.b));
        if (ProjektMixerSlots* s = GetProjektMixerSlots(p, false))
            s->pms_SpeakerLayout.clear();
        g_message.clear();
        Bytes r = mixer::DefaultSpeakerLayoutRecord();
        Put32(r, 4, c.a);
        Put32(r, 8, c.b);
        seams::MixerChunkLoad load{};
        load.version = 15681;
        EXPECT_EQ(mixer::ReadMixerChunk(p, Id("surr"), r.data(), r.size(), &load), 1);
        EXPECT_EQ(!GetProjektMixerSlots(p, true)->pms_SpeakerLayout.empty(), c.taken);
        EXPECT_EQ(g_message.empty(), c.taken);
    }
    Bytes old = mixer::DefaultSpeakerLayoutRecord();
    Put32(old, 0, 3);
    Put32(old, 4, 6);
    std::strcpy(reinterpret_cast<char*>(old.data() + 412 + 500), "LFE");
    seams::MixerChunkLoad load{};
    load.version = 7000;
    ASSERT_EQ(mixer::ReadMixerChunk(p, Id("surr"), old.data(), 100, &load), 1) << "a short record over the defaults";
    const Bytes& kept = GetProjektMixerSlots(p, false)->pms_SpeakerLayout;
    ASSERT_EQ(kept.size(), 4632u);
    EXPECT_EQ(Get32(kept, 0), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(kept.data() + 912), "Low Freq. Effect");
    EXPECT_STREQ(reinterpret_cast<const char*>(kept.data() + 4272), "5_1 ITU");
}

// A failed chunk write fails the writer; without records nothing is written.
TEST_F(MixerFile, TheWriterReportsAFailedWrite)
{
    ProjektInfo* p = Project(1);
    Written none;
    EXPECT_EQ(mixer::WriteMixerChunks(p, Id("mix1"), 0, Collect, &none), 1);
    EXPECT_TRUE(none.chunks.empty());
    Fill(p);
    for (const char* id : {"mix1", "mix0", "nsml", "surr", "teq1", "tpq1", "comp"})
    {
        Written w;
        w.fail = true;
        EXPECT_EQ(mixer::WriteMixerChunks(p, Id(id), 0, Collect, &w), 0) << id;
    }
    Written other;
    EXPECT_EQ(mixer::WriteMixerChunks(p, Id("vsta"), 0, Collect, &other), -1);
    // A track's section chunks fail the same way.
    SampleInfo* track = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    Written failing;
    failing.fail = true;
    EXPECT_EQ(seams::Mixer().writeTrackMixerChunks(p, track, Id("teq1"), 0, Collect, &failing), 0);
}

// Snapshots: the first store names the slot, -16 finds the first free one, deletion keeps or
// clears the name, and a recall brings the mix back while "Load last Mixer" swaps between the
// two latest mixes. The stored mix is compressed by the companion; without it nothing is stored.
TEST_F(MixerFile, SnapshotsStoreRecallAndSwapTheLastMix)
{
    ProjektInfo* p = Project(2);
    SampleInfo* track = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    EXPECT_EQ(mixer::SnapshotOperation(p, mixer::kSnapshotLastMix, mixer::kSnapshotRecall), nullptr);
    EXPECT_EQ(mixer::SnapshotOperation(p, 32, mixer::kSnapshotRecall), nullptr);
    EXPECT_EQ(mixer::SnapshotOperation(p, 4, mixer::kSnapshotRecall), nullptr) << "an empty record";

    ZezChannelFieldsOf(p, track).volume = 111.0f;
    seams::Routing().takeOverChannels(p);
    MixerSlotRecord* r = mixer::SnapshotOperation(p, 4, mixer::kSnapshotStoreMix);
    if (!r)
        GTEST_SKIP() << "the compressing companion is not available";
    EXPECT_STREQ(r->msr_Name, "Snap 5");
    EXPECT_EQ(GetProjektMixerSlots(p, false)->pms_CurrentSnapshot, 5);
    std::strcpy(r->msr_Name, "Verse");
    ASSERT_NE(mixer::SnapshotOperation(p, 4, mixer::kSnapshotStoreMix), nullptr);
    EXPECT_STREQ(r->msr_Name, "Verse") << "a second store keeps the name";

    track->si_MixerChannel->mc_Volume = 222.0f;
    ASSERT_NE(mixer::SnapshotOperation(p, 4, mixer::kSnapshotRecall), nullptr);
    EXPECT_EQ(track->si_MixerChannel->mc_Volume, 111.0f);
    ASSERT_NE(mixer::SnapshotOperation(p, mixer::kSnapshotLastMix, mixer::kSnapshotRecall), nullptr);
    EXPECT_EQ(track->si_MixerChannel->mc_Volume, 222.0f);
    ASSERT_NE(mixer::SnapshotOperation(p, mixer::kSnapshotLastMix, mixer::kSnapshotRecall), nullptr);
    EXPECT_EQ(track->si_MixerChannel->mc_Volume, 111.0f);

    // The slot and the name survive a save and a load of the project.
    const std::string path = dir_ + "/Snap.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    ProjektInfo* q = Load(path);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(GetProjektMixerSlots(q, false)->pms_Snapshots[4] == GetProjektMixerSlots(p, false)->pms_Snapshots[4]);

    EXPECT_EQ(mixer::SnapshotOperation(p, mixer::kSnapshotFirstFree, mixer::kSnapshotStoreMix),
              &GetProjektMixerSlots(p, false)->pms_Snapshots[0]);
    mixer::SnapshotOperation(p, 4, mixer::kSnapshotDeleteKeepName);
    EXPECT_STREQ(r->msr_Name, "Verse");
    EXPECT_EQ(r->msr_Flags & kMixerSlotStored, 0u);
    EXPECT_TRUE(r->msr_Mix.empty());
    mixer::SnapshotOperation(p, 4, mixer::kSnapshotDelete);
    EXPECT_EQ(r->msr_Name[0], 0);
    EXPECT_EQ(GetProjektMixerSlots(p, false)->pms_CurrentSnapshot, 1) << "deleting keeps the current number";

    for (MixerSlotRecord& s : GetProjektMixerSlots(p, false)->pms_Snapshots)
        s.msr_Flags |= kMixerSlotStored;
    EXPECT_EQ(mixer::SnapshotOperation(p, mixer::kSnapshotFirstFree, mixer::kSnapshotStoreMix), nullptr);
}
// The children of a list's data (its form type first).
std::vector<std::pair<DWORD, Bytes>> ListChildren(const Bytes& list)
{
    Bytes wrapped(12, 0);
    wrapped.insert(wrapped.end(), list.begin() + 4, list.end());
    return TopLevel(wrapped);
}

// The chunks of the n-th track list of a project file.
std::vector<std::pair<DWORD, Bytes>> TrackChunks(const Bytes& file, size_t n)
{
    for (const auto& [id, data] : TopLevel(file))
        if (id == Id("LIST") && data.size() >= 4 && Get32(data, 0) == static_cast<int32_t>(Id("trks")))
        {
            const auto tracks = ListChildren(data);
            return n < tracks.size() ? ListChildren(tracks[n].second) : std::vector<std::pair<DWORD, Bytes>>{};
        }
    return {};
}

// Every byte of both equalisers' bands and filter states, less the filter flags a file never
// carries over, and a dynamics record with values in every stored word.
void FillSections(MixerChannel* c, int seed)
{
    for (EqRecord* eq : {&c->mc_Eq, &c->mc_Eq2})
    {
        auto* b = reinterpret_cast<BYTE*>(eq);
        for (size_t i = 0; i < 4 * 16 + 4 * 60; ++i)
            b[i] = static_cast<BYTE>(i * 13 + seed + (eq == &c->mc_Eq2 ? 5 : 0));
        eq->Flags() &= ~0x10090;
    }
    DynamicsParams& d = c->mc_Dyn.params;
    d.attack = 12.5f + static_cast<float>(seed);
    d.release = 300.0f;
    d.threshold = -18.0f;
    d.ratio = 3.0f;
    d.gate = -60.0f;
    d.mode = 2;
    d.outputGain = 2.5f;
    c->mc_Dyn.distortionAmount = 7 + seed;
    c->mc_Dyn.distortionShape = -3;
    c->mc_Dyn.flags = 0x44C;
    d.Prepare(48000, 2, GetEngineSampleFormat(), true);
    d.gain = 0.75f; // a run value as the engine left it
}

// A track's channel sections and the master's dynamics are written in the track's list after
// its effects and at the top level after the master equaliser, read back into equal records and
// written again into the same bytes.
TEST_F(MixerFile, ChannelSectionsSurviveASaveAndLoadByteForByte)
{
    ProjektInfo* p = Project(2);
    auto* first = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    auto* second = static_cast<SampleInfo*>(GetSucc(first));
    FillSections(first->si_MixerChannel, 1);
    FillSections(second->si_MixerChannel, 2);
    FillSections(p->pi_MasterChannel, 3);
    const std::string path = dir_ + "/Sections.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    const Bytes saved = ReadAll(path);

    std::vector<DWORD> sections;
    for (const auto& [id, data] : TrackChunks(saved, 0))
        if (mixer::IsChannelSectionChunk(id))
            sections.push_back(id);
    EXPECT_EQ(sections, (std::vector<DWORD>{Id("teq1"), Id("teq2"), Id("teq3"), Id("teq4"), Id("tpq1"), Id("tpq3"),
                                            Id("tpq5"), Id("tpq7"), Id("tsq1"), Id("tsq2"), Id("tsq3"), Id("tsq4"),
                                            Id("tSq1"), Id("tSq2"), Id("tSq3"), Id("tSq4"), Id("tcmp")}));
    for (const auto& [id, data] : TrackChunks(saved, 1))
        if (id == Id("tcmp"))
        {
            ASSERT_EQ(data.size(), 120u);
            EXPECT_EQ(Get32(data, 20), 9) << "distortion amount";
            EXPECT_EQ(Get32(data, 104), 0);
            EXPECT_EQ(Get32(data, 108), Get32(data, 116)) << "the output gain twice";
            EXPECT_EQ(Get32(data, 112), 0x44C);
        }
    std::vector<DWORD> top;
    for (const auto& [id, data] : TopLevel(saved))
        top.push_back(id);
    const auto comp = std::find(top.begin(), top.end(), Id("comp"));
    ASSERT_NE(comp, top.end());
    EXPECT_EQ(comp[-1], Id("tpq4")) << "the master's dynamics follow its equaliser";

    ProjektInfo* q = Load(path);
    ASSERT_NE(q, nullptr);
    auto* loaded = static_cast<SampleInfo*>(GetHead(&q->pi_Tracks));
    for (auto [a, b] : {std::pair{first->si_MixerChannel, loaded->si_MixerChannel},
                        std::pair{second->si_MixerChannel, static_cast<SampleInfo*>(GetSucc(loaded))->si_MixerChannel},
                        std::pair{p->pi_MasterChannel, q->pi_MasterChannel}})
    {
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(std::memcmp(&a->mc_Eq, &b->mc_Eq, 4 * 16 + 4 * 60), 0);
        EXPECT_EQ(std::memcmp(&a->mc_Eq2, &b->mc_Eq2, 4 * 16 + 4 * 60), 0);
        EXPECT_TRUE(mixer::DynamicsChunk(a->mc_Dyn) == mixer::DynamicsChunk(b->mc_Dyn));
        EXPECT_EQ(a->mc_Dyn.params.gain, b->mc_Dyn.params.gain);
    }
    ASSERT_EQ(SaveZezFile(q, path.c_str(), 0), 1);
    const Bytes again = ReadAll(path);
    auto sectionChunks = [](const Bytes& file)
    {
        std::vector<std::pair<DWORD, Bytes>> chunks;
        for (auto& c : TopLevel(file))
            for (const char* id : {"teq1", "teq2", "teq3", "teq4", "tpq1", "tpq2", "tpq3", "tpq4", "comp"})
                if (c.first == Id(id))
                    chunks.push_back(c);
        for (size_t t = 0; t < 3; ++t)
            for (auto& c : TrackChunks(file, t))
                if (mixer::IsChannelSectionChunk(c.first))
                    chunks.push_back(c);
        return chunks;
    };
    EXPECT_EQ(sectionChunks(saved).size(), 4u + 4u + 1u + 3u * 17u);
    EXPECT_TRUE(sectionChunks(again) == sectionChunks(saved));
    // (A new track's identifier is given on its first load; from then on the file stays the same.)
    ProjektInfo* r = Load(path);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(SaveZezFile(r, path.c_str(), 0), 1);
    EXPECT_TRUE(ReadAll(path) == again);
    if (std::system("command -v exiftool >/dev/null 2>&1") == 0)
    {
        // An outside RIFF reader walks the whole file without a warning.
        const std::string command = "exiftool -validate -warning -a '" + path + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
        EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    }
}

// The reader's rules for the section records: a short band keeps its type cleared, the first
// filter state drops the run flags, the dynamics take their flags under 0x44C, mode 6 becomes 4,
// the output gain comes from 116 when 108 is empty; older versions move the switches.
TEST_F(MixerFile, SectionReaderRules)
{
    ProjektInfo* p = Project(1);
    SampleInfo* track = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    MixerChannel* c = track->si_MixerChannel;
    auto read = [&](const char* id, const Bytes& data, int32_t version, uint32_t* flags)
    {
        seams::MixerChunkLoad load{};
        load.trackVersion = version;
        load.channelFlags = flags;
        return seams::Mixer().readTrackMixerChunk(p, track, Id(id), data.data(), data.size(), &load);
    };
    c->mc_Eq.bands[1].type = 5;
    Bytes band(8, 0);
    const float gain = 3.0f;
    std::memcpy(band.data(), &gain, 4);
    EXPECT_EQ(read("teq2", band, 15681, nullptr), 1);
    EXPECT_EQ(c->mc_Eq.bands[1].gain, 3.0f);
    EXPECT_EQ(c->mc_Eq.bands[1].type, 0) << "the fourth value is cleared before a short record";
    Bytes filter(60, 0);
    Put32(filter, 56, 0x10091 | 0x400);
    EXPECT_EQ(read("tSq1", filter, 15681, nullptr), 1);
    EXPECT_EQ(c->mc_Eq2.Flags(), 0x401);
    EXPECT_EQ(read("tpq3", filter, 15681, nullptr), 1);
    EXPECT_EQ(c->mc_Eq.filters[1].flags, 0x10091 | 0x400) << "only the first filter holds the flags";

    struct Case
    {
        int32_t version;
        uint32_t channelFlags;
        int32_t mode, amount;
        float ratio;
        uint32_t storedFlags;
        uint32_t expectFlags, expectChannel;
        int32_t expectMode;
    } cases[] = {
        {15681, 0x200000, 6, 0, 1.0f, 0xFFFF, 0x44C, 0x200000, 4},      // current: flags masked, mode 6 -> 4
        {7000, 0x200000 | 0x40, 1, 0, 1.0f, 0x8, 0x440, 0x40, 1},        // switches from the channel flags
        {7000, 0x8000000, 1, 0, 1.0f, 0x440, 0x4C, 0, 1},                // dynamics off, distortion on
        {5000, 0, 1, 4, 2.0f, 0, 0x44C, 0, 1},                           // the values decide
        {5000, 0, 1, 0, 1.0f, 0, 0x440, 0, 1},                           // the output gain is in use
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.version);
        Bytes r(120, 0);
        const float ratio = k.ratio, gateOff = -100.0f, db = -4.0f;
        std::memcpy(r.data() + 12, &ratio, 4);
        std::memcpy(r.data() + 16, &gateOff, 4);
        Put32(r, 20, k.amount);
        Put32(r, 28, k.mode);
        Put32(r, 112, static_cast<int32_t>(k.storedFlags));
        std::memcpy(r.data() + 116, &db, 4);
        c->mc_Dyn.flags = 0;
        uint32_t flags = k.channelFlags;
        EXPECT_EQ(read("tcmp", r, k.version, &flags), 1);
        EXPECT_EQ(c->mc_Dyn.flags, k.expectFlags);
        EXPECT_EQ(flags, k.expectChannel);
        EXPECT_EQ(c->mc_Dyn.params.mode, k.expectMode);
        EXPECT_EQ(c->mc_Dyn.params.outputGain, -4.0f) << "108 empty: the gain at 116";
    }
    // Files before the equaliser switch: a band in use switches the equaliser on.
    uint32_t flags = MC_F_EQ_OFF | 0x40;
    EXPECT_EQ(read("teq1", band, 5000, &flags), 1);
    EXPECT_EQ(flags, 0x40u);
    // A track without a channel leaves the chunk to the file layer.
    SampleInfo bare{};
    seams::MixerChunkLoad load{};
    EXPECT_EQ(seams::Mixer().readTrackMixerChunk(p, &bare, Id("tcmp"), band.data(), band.size(), &load), -1);
}


// Through the whole load. A track record of version 7000 whose channel flags hold the older
// dynamics switch gets the dynamics on in its record and loses the channel flag. A record from
// before the version field (no alternative volume, no version) counts as version 0: its active
// dynamics are switched on by their values, as in every file before 5600, and not switched off
// for a channel flag that such files never had.
TEST_F(MixerFile, OlderTrackRecordsMoveTheirSwitchesIntoTheDynamics)
{
    struct Case
    {
        int32_t version;
        bool withAltVolume;
        uint32_t channelFlag;
    } cases[] = {{7000, true, 0x200000}, {0, false, 0}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.version);
        ProjektInfo* p = Project(1);
        auto* track = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
        track->si_MixerChannel->mc_Dyn.flags = 0;
        track->si_MixerChannel->mc_Dyn.params.ratio = 2.0f; // in use
        const std::string path = dir_ + "/Old.ZEZ";
        ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
        Bytes file = ReadAll(path);
        // The first track record: its channel flags (0), alternative volume (316) and version (664).
        bool patched = false;
        for (size_t at = 12; at + 8 + 872 <= file.size() && !patched; ++at)
            if (std::memcmp(file.data() + at, "trci", 4) == 0 && Get32(file, at + 4) == 872)
            {
                Put32(file, at + 8, Get32(file, at + 8) | k.channelFlag);
                if (!k.withAltVolume)
                    Put32(file, at + 8 + 316, static_cast<uint32_t>(-65535));
                Put32(file, at + 8 + 664, static_cast<uint32_t>(k.version));
                patched = true;
            }
        ASSERT_TRUE(patched);
        // The enclosing sizes stay as they were: only values changed.
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        ProjektInfo* q = Load(path);
        ASSERT_NE(q, nullptr);
        const MixerChannel* c = static_cast<SampleInfo*>(GetHead(&q->pi_Tracks))->si_MixerChannel;
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->mc_Dyn.flags & (DYN_F_DYN_ON | DYN_F_DYN_EDITOR), DYN_F_DYN_ON | DYN_F_DYN_EDITOR);
        EXPECT_FALSE(c->mc_Flags & 0x200000);
        if (!k.withAltVolume)
            EXPECT_EQ(c->mc_AltVolume, 32767.0f) << "a record without it plays at the default";
    }
}
} // namespace
