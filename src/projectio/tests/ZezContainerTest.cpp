// The container, the header and the records of the project file, checked byte for byte with
// a RIFF walker of the test's own, and the reader's handling of short, long, foreign and
// broken files.
#include "model/projects/ProjektClose.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"

#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "platform/files/Mmio.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zeztest;

namespace
{
std::vector<std::string> g_messages;
void RecordMessage(const char* text) { g_messages.emplace_back(text); }
void QuietLog(const char*, int32_t) {}

class ZezContainer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_messages.clear();
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = RecordMessage;
        hooks.writeLog = QuietLog;
        old_ = halmora::seams::Install(hooks);
    }
    void TearDown() override { halmora::seams::Install(old_); }

    static Bytes Save(ProjektInfo* p, const std::string& path, DWORD options = 0)
    {
        EXPECT_EQ(SaveZezFile(p, path.c_str(), options), 1);
        return ReadFile(path);
    }

    halmora::model::ModelHooks old_{};
    TempDir dir_;
};

Bytes HeaderBytes(int64_t length, uint32_t tracks, uint32_t rate)
{
    Bytes h;
    Put64(h, static_cast<uint64_t>(length));
    Put32(h, tracks);
    Put32(h, 0);
    Put32(h, rate);
    Put32(h, 4);
    h.resize(448, 0);
    return h;
}

void Poke32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Poke64(Bytes& b, size_t at, uint64_t v)
{
    Poke32(b, at, static_cast<uint32_t>(v));
    Poke32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

Bytes ProjectFile(std::initializer_list<Bytes> chunks)
{
    return Form("RIFF", "QOLF", Cat(chunks));
}
} // namespace

TEST_F(ZezContainer, HeaderAndWarningTextsAreWrittenByteForByte)
{
    ProjektInfo* p = NewZezProjekt(1234567, 48000);
    p->pi_RangeInfo.ri_Left = 3000000000;
    p->pi_RangeInfo.ri_Right = 5;
    p->pi_LoopRange.ri_Left = 10;
    p->pi_LoopRange.ri_Right = 20;
    p->pi_VisibleEndChannels[1] = 7;
    p->pi_ScrollPanes[2].value = 1.5;
    const std::string path = dir_ / "Song.ZEZ";
    Bytes file = Save(p, path);
    DeleteProjekt(p);

    Bytes expected(448, 0);
    Poke64(expected, 0, 1234567);
    Poke32(expected, 12, 9);
    Poke32(expected, 16, 48000);
    Poke32(expected, 20, 4);
    Poke32(expected, 56, 7);
    Poke32(expected, 64, 2013265920);
    Poke32(expected, 68, 5);
    Poke32(expected, 72, 5);
    std::memcpy(expected.data() + 76, path.data(), path.size());
    double view = 1.5;
    std::memcpy(expected.data() + 336 + 16, &view, 8);
    Poke32(expected, 384, 15681);
    Poke64(expected, 400, 3000000000);
    Poke64(expected, 408, 5);
    Poke64(expected, 416, 10);
    Poke64(expected, 424, 20);
    Poke32(expected, 432, 20);
    Poke32(expected, 436, 65001);
    Poke32(expected, 440, 65001);
    Poke32(expected, 444, 119);

    auto top = TopLevel(file);
    ASSERT_GE(top.size(), 9u);
    EXPECT_EQ(top[0].id, "SZEZ");
    EXPECT_EQ(Slice(file, top[0]), expected);

    const std::string en = "Effect routing might not be completely restored after loading into an older version.";
    Bytes warning;
    for (uint32_t v : {24u, static_cast<uint32_t>(en.size() + 1), 12300u, 12300u, 0u})
        Put32(warning, v);
    Put(warning, "EN");
    warning.resize(24, 0);
    Put(warning, en);
    warning.push_back(0);
    EXPECT_EQ(top[1].id, "yqvi");
    EXPECT_EQ(Slice(file, top[1]).size(), top[1].size);
    const std::string de = "Das Effektrouting kann beim Laden in eine \xC3\xA4ltere Version u.U. nicht exakt "
                           "wiederhergestellt werden.";
    EXPECT_EQ(Le32(file, top[1].data + 4), de.size() + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + top[1].data + 24)), de);
    EXPECT_EQ(top[2].id, "yqvi");
    EXPECT_EQ(Slice(file, top[2]), warning);
    EXPECT_EQ(top[2].size, en.size() + 25);
    EXPECT_EQ(top[3].id, "LIST:phys"); // empty: no object plays from a file
    EXPECT_EQ(top[3].size, 4u);
    top.erase(top.begin() + 3);
    EXPECT_EQ(top[3].id, "LIST:trks");
    EXPECT_EQ(top[4].id, "LIST:rngs");
    EXPECT_EQ(top[5].id, "LIST:crss");
    EXPECT_EQ(top[6].id, "LIST:crsd");
    ASSERT_EQ(top[7].id, "LIST:stvl");
    auto views = Children(file, top[7].data + 4, top[7].data + top[7].size);
    ASSERT_EQ(views.size(), 24u);
    EXPECT_EQ(views[1].id, "stvz");
    EXPECT_EQ(Le32(file, views[23].data), 2u); // pane
    EXPECT_EQ(Le32(file, views[23].data + 4), 3u); // slot
    EXPECT_EQ(top[8].id, "PROI");
    EXPECT_EQ(top[8].size, 2352u);
}

TEST_F(ZezContainer, MarkerAndRangeRecordsAreWrittenByteForByte)
{
    ProjektInfo* p = NewZezProjekt(100, 44100);
    MarkerListEntry* m = AddZezMarker(p, 0, 0x123456789, "Intro");
    m->mle_Flags = MLE_FLAG_TEMPO;
    m->mle_DisplayFlags = 3;
    m->mle_TempoFlags = 0x20;
    m->mle_Tempo = 96.5;
    m->mle_QuarterPosition = 8.0;
    m->mle_EndTempo = 48.0;
    MarkerListEntry* r = AddZezRange(p, 1000, 0x200000000, "Chorus");
    r->mle_FirstTrack = 1;
    r->mle_LastTrack = 3;
    r->mle_ChannelPair = -1;
    std::strcpy(ZezRangePath(r), "/takes/t1.wav");
    r->mle_Further = 77;
    Bytes file = Save(p, dir_ / "records.ZEZ");
    DeleteProjekt(p);

    Bytes marker;
    Put64(marker, 0x123456789);
    Put32(marker, 0x100);
    PutText(marker, "Intro", 30);
    marker.resize(64, 0);
    Put32(marker, 3);
    Put32(marker, 0);
    Put32(marker, 0x20);
    PutText(marker, "Intro", 128);
    Put32(marker, 0);
    PutF64(marker, 96.5);
    Put32(marker, 0);
    Put32(marker, 0);
    PutF64(marker, 8.0);
    PutF64(marker, 48.0);
    ASSERT_EQ(marker.size(), 240u);

    Bytes range;
    Put64(range, 1000);
    Put64(range, 0x200000000);
    Put32(range, 1);
    Put32(range, 3);
    range.resize(32, 0);
    Put32(range, 77);
    range.resize(40, 0);
    PutText(range, "Chorus", 30);
    range.resize(72, 0);
    Put32(range, 0);
    Put32(range, 0xFFFFFFFF);
    Put64(range, 0);
    Put32(range, 0);
    Put32(range, 4);
    PutText(range, "/takes/t1.wav", 260);
    range.resize(360, 0);
    Put64(range, 77);
    ASSERT_EQ(range.size(), 368u);

    auto top = TopLevel(file);
    std::vector<Found> markers, ranges;
    for (const Found& f : top)
    {
        if (f.id == "LIST:crss")
            markers = Children(file, f.data + 4, f.data + f.size);
        if (f.id == "LIST:rngs")
            ranges = Children(file, f.data + 4, f.data + f.size);
    }
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].id, "crsr");
    EXPECT_EQ(Slice(file, markers[0]), marker);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].id, "rnge");
    EXPECT_EQ(Slice(file, ranges[0]), range);
}

TEST_F(ZezContainer, SettingsCarryThePaneViewsOfTheFirstTrackAndGiveThemToEveryTrack)
{
    ProjektInfo* p = NewZezProjekt(1000, 44100);
    SampleInfo* first = AddZezTrack(p, "A");
    SampleInfo* second = AddZezTrack(p, "B");
    first->si_Panes[0].valueMax = 32767.0f;
    first->si_Panes[0].valueMin = -32768.0f;
    first->si_Panes[0].firstSample = 100;
    first->si_Panes[0].lastSample = 0x200000000;
    first->si_Panes[2].valueMax = 12.0f;
    first->si_Panes[2].valueMin = 12.0f; // no range: not given to the tracks on loading
    first->si_Panes[2].lastSample = 7;
    second->si_Panes[0].valueMax = 5.0f; // only the first track's views are stored
    second->si_Panes[0].lastSample = 9;
    const std::string path = dir_ / "panes.ZEZ";
    const Bytes file = Save(p, path);
    DeleteProjekt(p);

    Bytes expected(176 - 88, 0);
    Poke32(expected, 0, 32767);
    Poke32(expected, 4, static_cast<uint32_t>(-32768));
    Poke64(expected, 8, 100);
    Poke64(expected, 16, 0x200000000);
    Poke32(expected, 64, 12);
    Poke32(expected, 68, 12);
    Poke64(expected, 80, 7);
    bool seen = false;
    for (const Found& f : TopLevel(file))
        if (f.id == "PROI")
        {
            ASSERT_EQ(f.size, 2352u);
            EXPECT_EQ(Bytes(file.begin() + static_cast<ptrdiff_t>(f.data + 88), file.begin() + static_cast<ptrdiff_t>(f.data + 176)),
                      expected);
            seen = true;
        }
    ASSERT_TRUE(seen);

    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    int tracks = 0;
    for (ListNode* n = GetHead(&loaded->pi_Tracks); n; n = GetSucc(n), ++tracks)
    {
        const SampleInfo* t = static_cast<SampleInfo*>(n);
        EXPECT_EQ(t->si_Panes[0].valueMax, 32767.0f);
        EXPECT_EQ(t->si_Panes[0].valueMin, -32768.0f);
        EXPECT_EQ(t->si_Panes[0].firstSample, 100);
        EXPECT_EQ(t->si_Panes[0].lastSample, 0x200000000);
        EXPECT_EQ(t->si_Panes[2].valueMax, 0.0f);
        EXPECT_EQ(t->si_Panes[2].lastSample, 7);
    }
    EXPECT_EQ(tracks, 3); // and the master track a loaded project always has
    // Saved again, the record is the same but for the range that was not one.
    Poke32(expected, 64, 0);
    Poke32(expected, 68, 0);
    const Bytes again = Save(loaded, dir_ / "again.ZEZ");
    for (const Found& f : TopLevel(again))
        if (f.id == "PROI")
            EXPECT_EQ(Bytes(again.begin() + static_cast<ptrdiff_t>(f.data + 88), again.begin() + static_cast<ptrdiff_t>(f.data + 176)),
                      expected);
    DeleteProjekt(loaded);
}

TEST_F(ZezContainer, ShortHeaderTakesDefaultsAndLongHeaderIsCut)
{
    Bytes shortHeader;
    Put64(shortHeader, 5000);
    const std::string path = dir_ / "short.ZEZ";
    WriteFile(path, ProjectFile({Chunk("SZEZ", shortHeader)}));
    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(p, nullptr) << result.failure;
    EXPECT_EQ(p->pi_Length, 5000);
    EXPECT_EQ(p->pi_SampleRate, 44100);
    EXPECT_EQ(result.tracksToCreate, 3); // two tracks and the master track after them
    EXPECT_EQ(result.masterPosition, 2);
    EXPECT_EQ(p->pi_Mode, 3);
    DeleteProjekt(p);

    Bytes longHeader = HeaderBytes(700, 1500, 96000);
    longHeader.resize(600, 0xEE); // a newer version's surplus
    WriteFile(path, ProjectFile({Chunk("SZEZ", longHeader)}));
    p = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(p, nullptr) << result.failure;
    EXPECT_EQ(p->pi_SampleRate, 96000);
    EXPECT_EQ(result.tracksToCreate, 1000); // 999 and the master track
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("maximum of 999 tracks"), std::string::npos);
    DeleteProjekt(p);
}

TEST_F(ZezContainer, RangeEdgesAndMasterTrackFromTheHeader)
{
    struct Case
    {
        uint32_t tracks, flags, master;
        int64_t left64;
        uint32_t left32;
        int32_t wantTracks, wantMaster;
        int64_t wantLeft;
    };
    const Case cases[] = {
        {4, 2, 2, 0, 1234, 5, 1, 1234},              // 64-bit edge 0: the 32-bit copy
        {4, 2, 0, 3000000000, 2013265920, 5, 4, 3000000000}, // the master track after the others
        {5, 1, 0, 7, 7, 5, 4, 7},                    // older convention without a position
        {5, 1, 3, 7, 7, 5, 2, 7},
        {3, 0, 0, 7, 7, 4, 3, 7},                    // no master in the file: the project gets one
    };
    const std::string path = dir_ / "edges.ZEZ";
    for (const Case& c : cases)
    {
        Bytes h = HeaderBytes(100, c.tracks, 44100);
        Poke32(h, 64, c.left32);
        Poke64(h, 400, static_cast<uint64_t>(c.left64));
        Poke32(h, 384, 15681);
        Poke32(h, 388, c.flags);
        Poke32(h, 392, c.master);
        WriteFile(path, ProjectFile({Chunk("SZEZ", h)}));
        ZezLoadResult result{};
        ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
        ASSERT_NE(p, nullptr) << result.failure;
        EXPECT_EQ(result.tracksToCreate, c.wantTracks) << c.tracks << "/" << c.flags;
        EXPECT_EQ(result.masterPosition, c.wantMaster) << c.tracks << "/" << c.flags;
        EXPECT_EQ(p->pi_RangeInfo.ri_Left, c.wantLeft);
        DeleteProjekt(p);
    }
}

TEST_F(ZezContainer, BrokenFilesFailWithTheirReason)
{
    Bytes header = Chunk("SZEZ", HeaderBytes(100, 2, 44100));
    Bytes truncated = ProjectFile({header, Form("LIST", "rngs", Chunk("rnge", Bytes(368, 0)))});
    truncated.resize(truncated.size() - 100);
    Bytes wrongForm = Form("RIFF", "WAVE", header);
    Bytes listFirst = ProjectFile({Form("LIST", "trks", Bytes()), header});
    Bytes noHeader = ProjectFile({Chunk("PROI", Bytes(8, 0))});
    Bytes view(104, 0);
    view[0] = 3; // pane 3 does not exist
    Bytes badView = ProjectFile({header, Form("LIST", "stvl", Chunk("stve", view))});
    struct Case
    {
        const char* name;
        Bytes bytes;
        int status;
    };
    const Case cases[] = {
        {"wrongform", wrongForm, ZEZ_LOAD_NOT_PROJECT},
        {"listfirst", listFirst, ZEZ_LOAD_LIST_FIRST},
        {"noheader", noHeader, ZEZ_LOAD_NO_HEADER},
        {"truncated", truncated, ZEZ_LOAD_SHORT_READ}, // cut inside the range chunk
        {"badview", badView, ZEZ_LOAD_BAD_RECORD},
    };
    for (const Case& c : cases)
    {
        const std::string path = dir_ / (std::string(c.name) + ".ZEZ");
        WriteFile(path, c.bytes);
        ZezLoadResult result{};
        EXPECT_EQ(LoadZez(path.c_str(), 0, &result), nullptr) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
    }
}

// A file may end before the size its form claims: when it ends between two chunks the walk
// stops there and the project loads with what came before; a chunk cut inside itself fails.
TEST_F(ZezContainer, FileEndingBetweenChunksLoadsAndAChunkCutInsideItselfFails)
{
    ProjektInfo* p = NewZezProjekt(1000, 44100);
    AddZezTrack(p, "One");
    AddZezTrack(p, "Two");
    AddZezMarker(p, 0, 10, "Verse");
    AddZezRange(p, 0, 10, "Intro");
    const std::string whole = dir_ / "whole.ZEZ";
    ASSERT_EQ(SaveZezFile(p, whole.c_str(), 0), 1);
    DeleteProjekt(p);
    const Bytes file = ReadFile(whole);
    const std::vector<Found> top = TopLevel(file);
    auto after = [&](const std::string& id) {
        for (const Found& f : top)
            if (f.id == id)
                return f.data + f.size + (f.size & 1);
        throw std::runtime_error("no chunk " + id);
    };
    const size_t tracksEnd = after("LIST:trks");
    ASSERT_LT(tracksEnd + 8, file.size());
    auto cut = [&](size_t size) { return Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(size)); };
    Bytes onlyHeader = ProjectFile({Chunk("SZEZ", HeaderBytes(100, 2, 44100))});
    Poke32(onlyHeader, 4, 0x7FFFFFF0); // the form claims far more than the file holds

    struct Case
    {
        const char* name;
        Bytes bytes;
        bool loads;
        LONG tracks;
    };
    const Case cases[] = {
        {"claims-more", onlyHeader, true, 3}, // the header's two tracks and a master track
        {"after-tracks", cut(tracksEnd), true, 3},
        {"inside-next-header", cut(tracksEnd + 5), true, 3},
        {"inside-next-chunk", cut(tracksEnd + 12), false, 0},
        {"inside-tracks", cut(tracksEnd - 20), false, 0},
    };
    for (const Case& c : cases)
    {
        const std::string path = dir_ / (std::string(c.name) + ".ZEZ");
        WriteFile(path, c.bytes);
        ZezLoadResult result{};
        ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
        EXPECT_EQ(loaded != nullptr, c.loads) << c.name << ": " << result.failure;
        if (!loaded)
        {
            EXPECT_EQ(result.status, ZEZ_LOAD_SHORT_READ) << c.name;
            continue;
        }
        EXPECT_EQ(result.status, ZEZ_LOAD_OK) << c.name;
        EXPECT_EQ(loaded->pi_Mode, c.tracks) << c.name;
        DeleteProjekt(loaded);
    }
    // The whole file still has what the cut ones lost.
    ProjektInfo* full = LoadZez(whole.c_str(), 0, nullptr);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->pi_MarkerCount[0] + full->pi_RangeCount, 2);
    DeleteProjekt(full);
}

TEST_F(ZezContainer, WarningTextOfANewerVersionStopsTheLoad)
{
    auto warning = [](uint32_t limit, uint32_t severity, const char* lang) {
        Bytes w;
        const std::string text = "Newer file";
        for (uint32_t v : {24u, static_cast<uint32_t>(text.size() + 1), 20000u, limit, severity})
            Put32(w, v);
        Put(w, lang);
        w.resize(24, 0);
        Put(w, text);
        w.push_back(0);
        return Chunk("yqvi", w);
    };
    Bytes header = Chunk("SZEZ", HeaderBytes(100, 2, 44100));
    const std::string path = dir_ / "newer.ZEZ";
    struct Case
    {
        uint32_t limit, severity;
        const char* lang;
        bool loads;
        size_t shown;
    };
    const Case cases[] = {
        {20000, 256, "EN", false, 1},
        {20000, 0, "EN", true, 1},
        {12300, 256, "EN", true, 0},
        {20000, 256, "XX", true, 0},
    };
    for (const Case& c : cases)
    {
        g_messages.clear();
        WriteFile(path, ProjectFile({header, warning(c.limit, c.severity, c.lang)}));
        ZezLoadResult result{};
        ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
        EXPECT_EQ(p != nullptr, c.loads) << c.limit << "/" << c.severity;
        EXPECT_EQ(g_messages.size(), c.shown);
        DeleteProjekt(p);
    }
}

TEST_F(ZezContainer, ShortRecordsLoadWithDefaults)
{
    Bytes range;
    Put64(range, 500);
    Put64(range, 900);
    Bytes marker;
    Put64(marker, 42);
    const std::string path = dir_ / "old.ZEZ";
    WriteFile(path, ProjectFile({Chunk("SZEZ", HeaderBytes(100, 2, 44100)), Form("LIST", "rngs", Chunk("rnge", range)),
                                 Form("LIST", "crss", Chunk("crsr", marker)), Chunk("PROI", Bytes(28, 0))}));
    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(p, nullptr) << result.failure;
    ASSERT_EQ(p->pi_RangeCount, 1);
    auto* r = reinterpret_cast<MarkerListEntry*>(p->pi_RangeList.lh_Head);
    EXPECT_EQ(r->mle_Position, 500);
    EXPECT_EQ(r->mle_End, 900);
    EXPECT_EQ(r->mle_ChannelPair, -1); // the default of the attribute at 76
    ASSERT_EQ(p->pi_MarkerCount[0], 1);
    EXPECT_EQ(reinterpret_cast<MarkerListEntry*>(p->pi_Markers[0].lh_Head)->mle_Position, 42);
    // A settings record cut short after the signature: zeros and missing fields take defaults.
    EXPECT_EQ(p->pi_Numerator, 4);
    EXPECT_EQ(p->pi_Denominator, 4);
    EXPECT_EQ(p->pi_Tempo, 120.0);
    EXPECT_EQ(p->pi_TicksPerBeat, 384);
    EXPECT_EQ(p->pi_StandardPitch, 440.0f);
    DeleteProjekt(p);
}

TEST_F(ZezContainer, TrackListsBeyondTheLimitOnlyGiveOneMasterTrack)
{
    Bytes lists;
    for (int i = 0; i < 1002; ++i)
        lists = Cat({lists, Form("LIST", "trck", Bytes())});
    const Bytes master = Form("LIST", "trcm", Chunk("trci", Bytes(4, 0)));
    lists = Cat({lists, master, master});
    const std::string path = dir_ / "many.ZEZ";
    WriteFile(path, ProjectFile({Chunk("SZEZ", HeaderBytes(100, 1200, 44100)), Form("LIST", "trks", lists)}));
    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(p, nullptr) << result.failure;
    EXPECT_EQ(p->pi_Mode, 1000);
    EXPECT_NE(GetZezMasterTrack(p), nullptr);
    DeleteProjekt(p);
}

TEST_F(ZezContainer, TrackAndObjectRecordsAreWrittenByteForByte)
{
    ProjektInfo* p = NewZezProjekt(100, 44100);
    SampleInfo* track = AddZezTrack(p, "Bass");
    track->si_TrackFlags = 0x205; // 0x200 is not stored
    track->si_TrackFlags2 = 0x3C41; // bits 6 and 10..13 are not stored
    track->si_Identifier = 0x0000000700000009;
    PlayListEntry* object = AddZezObject(track, 10, 20, 0x100000000, "Riff");
    object->ple_Flags = 0x5;
    object->ple_GroupNumber = 3;
    object->ple_FadeInLen = 100;
    object->ple_FadeOutLen = -1; // sign-extended to 64 bits
    Bytes file = Save(p, dir_ / "track.ZEZ");
    DeleteProjekt(p);

    Bytes trci(872, 0);
    auto putF = [](Bytes& b, size_t at, float v) { std::memcpy(b.data() + at, &v, 4); };
    putF(trci, 4, 1.0f);
    putF(trci, 8, 90.0f);
    putF(trci, 12, 1.0f);
    putF(trci, 28, -100.0f);
    putF(trci, 32, -100.0f);
    Poke32(trci, 40, 0x5);
    std::memcpy(trci.data() + 44, "Bass", 4);
    Poke32(trci, 84, 1);
    Poke32(trci, 92, 4);
    std::memcpy(trci.data() + 136, "Bass", 4);
    Poke32(trci, 320, 0x1);
    Poke32(trci, 664, 15681);
    Poke32(trci, 680, 9);
    Poke32(trci, 684, 7);
    Poke32(trci, 696, 0xFFFFFFFF);
    Poke32(trci, 700, 0xFFFFFFFF);
    Poke32(trci, 784, 0xFFFFFFFF);
    // A track without a mixer channel is written with a default channel's values.
    Poke32(trci, 0, 0x400040); // a track's channel, equaliser off
    Poke32(trci, 36, 32767);
    Poke32(trci, 316, 32767);
    putF(trci, 816, 32767.0f);
    putF(trci, 820, 0.0f);
    putF(trci, 824, 32767.0f);
    putF(trci, 828, -131072.0f); // the second volume is a master track's only

    Bytes objc(488, 0);
    Poke32(objc, 0, 0xFFFFFFFF); // no source file
    Poke32(objc, 8, 0);          // 0x100000000 does not fit the 32-bit copy
    Poke32(objc, 12, 0xFFFFFFFF);
    Poke64(objc, 16, 10);
    Poke64(objc, 24, 20);
    Poke32(objc, 48, 0x5);
    Poke32(objc, 60, 3);
    Poke64(objc, 72, 100);
    Poke64(objc, 80, static_cast<uint64_t>(-1));
    std::memcpy(objc.data() + 120, "Riff", 4);
    putF(objc, 152, 0.0f);
    Poke32(objc, 164, 0xFFFFFFFF); // 176..191 reserved: zero
    putF(objc, 192, 0.0f); // the fade anchors: 0 and 1 - 0
    putF(objc, 196, 1.0f);
    std::memcpy(objc.data() + 204, "Riff", 4);
    putF(objc, 336, 1.0f);
    Poke32(objc, 340, 0xFFFFFFFF);
    Poke32(objc, 344, 0xFFFFFFFF);
    Poke32(objc, 352, 8);      // "Standard": no algorithm bit
    Poke32(objc, 356, 65535);  // the gain
    putF(objc, 364, 1.0f);
    Poke32(objc, 412, 15681);
    Poke64(objc, 432, 0x100000000);
    Poke64(objc, 440, 0x10000000A);
    Poke32(objc, 448, 0xFFFFFFFF);
    Poke32(objc, 452, 32767);
    Poke32(objc, 472, 1);

    std::vector<Found> track0;
    for (const Found& f : TopLevel(file))
        if (f.id == "LIST:trks")
            track0 = Children(file, f.data + 4, f.data + f.size);
    ASSERT_EQ(track0.size(), 1u);
    EXPECT_EQ(track0[0].id, "LIST:trck");
    auto inTrack = Children(file, track0[0].data + 4, track0[0].data + track0[0].size);
    ASSERT_EQ(inTrack.size(), 2u);
    EXPECT_EQ(inTrack[0].id, "trci");
    EXPECT_EQ(Slice(file, inTrack[0]), trci);
    ASSERT_EQ(inTrack[1].id, "LIST:objs");
    auto inObject = Children(file, inTrack[1].data + 4, inTrack[1].data + inTrack[1].size);
    ASSERT_EQ(inObject.size(), 1u);
    EXPECT_EQ(inObject[0].id, "objc");
    EXPECT_EQ(Slice(file, inObject[0]), objc);
}

TEST_F(ZezContainer, ObjectWhoseSourceTrackIsNotInItsWaveProjectFailsTheSave)
{
    // The source track claims a wave project that does not hold it: the object cannot be
    // numbered, and the save fails instead of pointing the object at another track.
    ProjektInfo* wave = NewZezProjekt(1000, 44100, PI_KIND_WAVE);
    AddZezTrack(wave, "W");
    ProjektInfo* elsewhere = NewZezProjekt(1000, 44100, PI_KIND_WAVE);
    SampleInfo* stray = AddZezTrack(elsewhere, "S");
    ProjektInfo* p = NewZezProjekt(100, 44100);
    PlayListEntry* object = AddZezObject(AddZezTrack(p, "T"), 0, 10, 0, "o");
    object->ple_SI = stray;
    stray->si_Projekt = wave;
    EXPECT_EQ(SaveZezFile(p, (dir_ / "stray.ZEZ").c_str(), 0), 0);
    EXPECT_NE(std::find(g_messages.begin(), g_messages.end(), "Trouble with PI and SI number in SaveObject !"),
              g_messages.end());

    // Its own wave project numbers it: the second track is number 1.
    SampleInfo* second = AddZezTrack(wave, "W2");
    object->ple_SI = second;
    const Bytes file = Save(p, dir_ / "numbered.ZEZ");
    bool seen = false;
    for (const Found& f : TopLevel(file))
        if (f.id == "LIST:trks")
            for (const Found& t : Children(file, f.data + 4, f.data + f.size))
                for (const Found& c : Children(file, t.data + 4, t.data + t.size))
                    if (c.id == "LIST:objs")
                    {
                        const Found objc = Children(file, c.data + 4, c.data + c.size).at(0);
                        EXPECT_EQ(Le32(file, objc.data + 4), 1u);
                        seen = true;
                    }
    EXPECT_TRUE(seen);
    object->ple_SI = nullptr;
    stray->si_Projekt = elsewhere;
    DeleteProjekt(p);
    DeleteProjekt(elsewhere);
    DeleteProjekt(wave);
}

TEST_F(ZezContainer, ObjectFadesAndMirrorBitsAreCheckedOnLoad)
{
    struct Case
    {
        int64_t start, end, fadeIn, fadeOut;
        uint32_t flags;
        LONG wantIn, wantOut;
        uint32_t wantFlags;
    };
    const Case cases[] = {
        {100, 200, 50, 40, 0x5, 50, 40, 0x5},
        {100, 200, 150, 40, 0x5, 0, 40, 0x5},        // fade-in longer than the object
        {100, 200, -7, 101, 0x5, 0, 0, 0x5},          // negative, and fade-out past the start
        {100, 200, 10, 10, 0x181C0005, 10, 10, 0x5},  // the fade-switch mirror bits are not read
    };
    const std::string path = dir_ / "fades.ZEZ";
    for (const Case& c : cases)
    {
        Bytes objc(488, 0);
        Poke64(objc, 16, static_cast<uint64_t>(c.start));
        Poke64(objc, 24, static_cast<uint64_t>(c.end));
        Poke32(objc, 48, c.flags);
        Poke64(objc, 72, static_cast<uint64_t>(c.fadeIn));
        Poke64(objc, 80, static_cast<uint64_t>(c.fadeOut));
        WriteFile(path, ProjectFile({Chunk("SZEZ", HeaderBytes(1000, 1, 44100)),
                                     Form("LIST", "trks", Form("LIST", "trck", Form("LIST", "objs", Chunk("objc", objc))))}));
        ZezLoadResult result{};
        ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
        ASSERT_NE(p, nullptr) << result.failure;
        auto* track = reinterpret_cast<SampleInfo*>(p->pi_Tracks.lh_Head);
        ASSERT_EQ(track->si_ObjectCount, 1);
        auto* object = reinterpret_cast<PlayListEntry*>(track->si_Objects.lh_Head);
        EXPECT_EQ(object->ple_FadeInLen, c.wantIn) << c.fadeIn;
        EXPECT_EQ(object->ple_FadeOutLen, c.wantOut) << c.fadeOut;
        EXPECT_EQ(object->ple_Flags, c.wantFlags);
        DeleteProjekt(p);
    }
}
