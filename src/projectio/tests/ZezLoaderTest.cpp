// The loader's steps around the records: status texts and cancelling, marker matching
// tolerance, and the finishing steps a loaded project gets.
#include "model/projects/ProjektClose.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFileList.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSettings.h"

#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"

#include "model/seams/DocumentServices.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zeztest;

namespace
{
void LoaderQuietBox(const char*) {}
void LoaderQuietLog(const char*, int32_t) {}
std::vector<std::string> g_statusTexts;
int g_cancelAfter = -1;
void RecordStatus(const char* text) { g_statusTexts.emplace_back(text); }
bool CancelAtSecondTrack()
{
    return g_cancelAfter >= 0 && g_statusTexts.size() > static_cast<size_t>(g_cancelAfter);
}

class ZezLoader : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = LoaderQuietBox;
        hooks.writeLog = LoaderQuietLog;
        old_ = halmora::seams::Install(hooks);
        g_statusTexts.clear();
        g_cancelAfter = -1;
        halmora::seams::DocumentServices document{};
        document.loadStatus = RecordStatus;
        document.loadCancelRequested = CancelAtSecondTrack;
        oldDocument_ = halmora::seams::Install(document);
    }
    void TearDown() override
    {
        halmora::seams::Install(oldDocument_);
        halmora::seams::Install(old_);
    }
    halmora::model::ModelHooks old_{};
    halmora::seams::DocumentServices oldDocument_{};
    TempDir dir_;
};

std::vector<int64_t> Identifiers(ProjektInfo* p)
{
    std::vector<int64_t> ids;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        ids.push_back(static_cast<SampleInfo*>(n)->si_Identifier);
    return ids;
}
} // namespace

TEST_F(ZezLoader, TrackIdentifiersAreMadeUnique)
{
    const struct
    {
        std::vector<int64_t> in, out;
    } cases[] = {
        {{5, 7, 7}, {5, 7, 8}},
        {{5, 3, 3}, {5, 4, 3}},
        {{1, 2, 3}, {1, 2, 3}},
        {{0x100000005, 0x100000005, 0x100000006}, {0x100000005, 0x100000007, 0x100000006}},
        {{7, 7, 7, 7, 8}, {7, 9, 10, 11, 8}},
        {{7, 7, 3, 8, 7}, {7, 9, 3, 8, 10}},
    };
    for (const auto& c : cases)
    {
        ProjektInfo* p = NewZezProjekt(1000, 44100);
        for (int64_t id : c.in)
            AddZezTrack(p, "t")->si_Identifier = id;
        MakeZezTrackIdentifiersUnique(p);
        EXPECT_EQ(Identifiers(p), c.out);
        DeleteProjekt(p);
    }
}

TEST_F(ZezLoader, StatusTextsCancelAndFinishing)
{
    EXPECT_EQ(ZezLoadingFileText("/a/b.wav"), "Loading File /a/b.wav");
    const std::string sixty = "/0123456789/abcdefghijklmnopqrstuvwxyz/ABCDEFGHIJ/0123.wav";
    ASSERT_EQ(sixty.size(), 58u);
    EXPECT_EQ(ZezLoadingFileText(sixty.c_str()), "Loading File " + sixty.substr(0, 10) + "..." + sixty.substr(26));

    ProjektInfo* p = NewZezProjekt(100000, 44100);
    for (const char* name : {"One", "Two", "Three"})
        AddZezTrack(p, name)->si_Identifier = 9;
    AddZezMarker(p, 0, 1000, "Near");
    const std::string path = dir_ / "Status.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);

    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    EXPECT_EQ(g_statusTexts, (std::vector<std::string>{"Loading ZEZ", "Loading Track 1", "Loading Track 2",
                                                       "Loading Track 3", "Loading Master"}));
    // The master track the header adds after the three keeps the identifier the model gave it.
    EXPECT_EQ(Identifiers(loaded), (std::vector<int64_t>{9, 10, 11, 0}));
    EXPECT_EQ(loaded->pi_Named, 1);
    EXPECT_STREQ(loaded->pi_Name, "Status.ZEZ");
    EXPECT_EQ(std::string(loaded->pi_Folder), dir_ / "");
    DeleteProjekt(loaded);

    // A cancel at the second track returns what was read, without the finishing steps.
    g_statusTexts.clear();
    g_cancelAfter = 2;
    loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(result.status, ZEZ_LOAD_CANCELLED);
    ASSERT_EQ(loaded->pi_Mode, 4); // the header made the tracks; only the first list was read
    auto* first = static_cast<SampleInfo*>(GetHead(&loaded->pi_Tracks));
    EXPECT_STREQ(first->si_Name, "One");
    EXPECT_STRNE(static_cast<SampleInfo*>(GetSucc(first))->si_Name, "Two");
    EXPECT_EQ(loaded->pi_Named, 0);
    DeleteProjekt(loaded);
    DeleteProjekt(p);
}

TEST_F(ZezLoader, NearMarkersMatchWithTheOption)
{
    ProjektInfo* p = NewZezProjekt(100000, 44100);
    AddZezMarker(p, 0, 1000, "Near");
    AddZezMarker(p, 0, 1050, "Near");
    AddZezMarker(p, 0, 1200, "Near");
    const std::string path = dir_ / "Near.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    for (const auto& [options, count] : {std::pair<uint64_t, LONG>{0, 3}, {ZEZ_LOAD_NEAR_MARKERS, 2}})
    {
        ZezLoadResult result{};
        ProjektInfo* loaded = LoadZez(path.c_str(), options, &result);
        ASSERT_NE(loaded, nullptr) << result.failure;
        EXPECT_EQ(loaded->pi_MarkerCount[0], count) << options;
        DeleteProjekt(loaded);
    }
    DeleteProjekt(p);
}

TEST_F(ZezLoader, OlderObjectsMoveTheirStateBits)
{
    Bytes header(448, 0);
    header[8] = 1;
    header[16] = 0x44;
    header[17] = 0xAC;
    header[20] = 4;
    Bytes objc(488, 0);
    const uint32_t flags2 = 0x10000041; // 0x10000040 are state bits of the older layout
    std::memcpy(objc.data() + 200, &flags2, 4);
    objc[24] = 100; // end
    const std::string path = dir_ / "old.ZEZ";
    WriteFile(path, Form("RIFF", "QOLF",
                         Cat({Chunk("SZEZ", header),
                              Form("LIST", "trks", Form("LIST", "trck", Cat({Chunk("trci", Bytes(872, 0)),
                                                                             Form("LIST", "objs", Chunk("objc", objc))})))})));
    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(p, nullptr) << result.failure;
    auto* track = static_cast<SampleInfo*>(GetHead(&p->pi_Tracks));
    auto* object = static_cast<PlayListEntry*>(GetHead(&track->si_Objects));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ple_Flags2, 0x1u);
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    const Bytes saved = ReadFile(path);
    bool found = false;
    for (const Found& f : TopLevel(saved))
        if (f.id == "LIST:trks")
        {
            const Found t = Children(saved, f.data + 4, f.data + f.size).at(0);
            for (const Found& c : Children(saved, t.data + 4, t.data + t.size))
                if (c.id == "LIST:objs")
                {
                    const Found r = Children(saved, c.data + 4, c.data + c.size).at(0);
                    EXPECT_EQ(Le32(saved, r.data + 472), 0x10000041u);
                    EXPECT_EQ(Le32(saved, r.data + 200), 0x1u);
                    found = true;
                }
        }
    EXPECT_TRUE(found);
    DeleteProjekt(p);
}

TEST_F(ZezLoader, ProjectTextsAndBroadcastExtension)
{
    ProjektInfo* p = NewZezProjekt(1000, 44100);
    SetZezProjectText(p, 0, "Title");
    SetZezProjectText(p, 8, "Artist");
    SetZezProjectText(p, 9, "Composer");
    SetZezProjectText(p, 1, std::string(500, 'c').c_str());
    BYTE* bext = ZezBroadcastExtension(p);
    bext[0] = 'D';
    bext[601] = 0x7F;
    const std::string path = dir_ / "Texts.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    const Bytes file = ReadFile(path);
    std::vector<std::string> ids;
    for (const Found& f : TopLevel(file))
    {
        if (f.id == "LIST:INFO")
        {
            const auto texts = Children(file, f.data + 4, f.data + f.size);
            for (const Found& t : texts)
                ids.push_back(t.id);
            ASSERT_EQ(texts.size(), 4u);
            EXPECT_EQ(Slice(file, texts[0]), (Bytes{'T', 'i', 't', 'l', 'e', 0}));
            EXPECT_EQ(texts[1].size, 501u);
        }
        if (f.id == "broa")
        {
            EXPECT_EQ(f.size, 602u);
            EXPECT_EQ(file[f.data + 601], 0x7F);
        }
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"INAM", "ICMT", "IART", "TOCC"}));
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    EXPECT_STREQ(GetZezProjectText(loaded, 8), "Artist");
    EXPECT_STREQ(GetZezProjectText(loaded, 9), "Composer");
    EXPECT_EQ(std::strlen(GetZezProjectText(loaded, 1)), ZEZ_INFO_TEXT_MAX - 1); // read to 400 bytes
    ASSERT_NE(loaded->pi_BroadcastExtension, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(loaded->pi_BroadcastExtension)[601], 0x7F);
    DeleteProjekt(loaded);
    DeleteProjekt(p);
}

TEST_F(ZezLoader, ForgottenRecordsLeaveNothingBehind)
{
    ProjektInfo* p = NewZezProjekt(1000, 44100);
    SampleInfo* track = AddZezTrack(p, "T");
    PlayListEntry* object = AddZezObject(track, 0, 10, 0, "o");
    SetZezObjectFile(p, object, AddZezFileReference(p, "/a/b.wav", ZEZ_FILE_WAVE));
    ForgetZezKeptRecord(p, object);
    ForgetZezKeptRecord(p, track);
    EXPECT_EQ(GetZezObjectFile(p, object), -1);
    DeleteProjekt(p);
}

// A project made in memory (its tracks without identifiers) writes on its first save the file
// that its load writes again.
TEST_F(ZezLoader, FirstSaveOfAProjectMadeInMemoryIsStable)
{
    ProjektInfo* p = NewZezProjekt(100000, 44100);
    for (const char* name : {"One", "Two", "Three"})
        AddZezTrack(p, name);
    SetZezMasterTrack(p, AddZezTrack(p, "Master"));
    const std::string path = dir_ / "First.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    Bytes first = ReadFile(path);
    EXPECT_EQ(Identifiers(p), (std::vector<int64_t>{0, 1, 2, 3}));
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Identifiers(loaded), Identifiers(p));
    ASSERT_EQ(SaveZezFile(loaded, path.c_str(), 0), 1);
    Bytes second = ReadFile(path);
    // The time of saving (settings offset 484) may differ.
    for (Bytes* file : {&first, &second})
        for (const Found& f : TopLevel(*file))
            if (f.id == "PROI")
                std::fill(file->begin() + static_cast<ptrdiff_t>(f.data + 484),
                          file->begin() + static_cast<ptrdiff_t>(f.data + 488), 0);
    ASSERT_EQ(first.size(), second.size());
    const auto diff = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_TRUE(diff.first == first.end()) << "first difference at byte " << (diff.first - first.begin());
    DeleteProjekt(loaded);
    DeleteProjekt(p);
}
// The file keeps no pair marks (left and right channel of a linked pair, in the sample flags),
// so the tracks it makes carry none: a loaded project is no project of linked pairs.
TEST_F(ZezLoader, LoadedTracksAreNoLinkedPairs)
{
    ProjektInfo* p = NewZezProjekt(100000, 44100);
    for (const char* name : {"One", "Two", "Three"})
        AddZezTrack(p, name);
    SetZezMasterTrack(p, AddZezTrack(p, "Master"));
    const std::string path = dir_ / "Pairs.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, nullptr);
    ASSERT_NE(loaded, nullptr);
    std::vector<DWORD> saved, read;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        saved.push_back(static_cast<SampleInfo*>(n)->si_Flags);
    for (ListNode* n = GetHead(&loaded->pi_Tracks); n; n = GetSucc(n))
        read.push_back(static_cast<SampleInfo*>(n)->si_Flags);
    EXPECT_EQ(read, saved);
    for (DWORD flags : read)
        EXPECT_EQ(flags & (SI_EVEN_TRACK | SI_ODD_TRACK), 0u);
    DeleteProjekt(loaded);
    DeleteProjekt(p);
}
