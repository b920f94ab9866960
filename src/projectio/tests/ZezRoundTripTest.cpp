// Save, load and save again: what the model holds comes back equal, and the second file is
// the first byte for byte; chunks of subsystems not built yet pass through unchanged.
#include "model/projects/ProjektClose.h"
#include "projectio/ZezCurves.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezFormat.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezMidi.h"
#include "projectio/ZezProjektRecords.h"
#include "projectio/ZezSettings.h"
#include "projectio/ZezViews.h"

#include "ZezProjectFixture.h"
#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektLists.h"
#include "model/records/LeakCheck.h"
#include "model/records/ObjectVolume.h"
#include "model/records/ProjectStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sys/stat.h>

using namespace zeztest;

namespace
{
void SilentBox(const char*) {}
void SilentLog(const char*, int32_t) {}

class ZezRoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = SilentBox;
        hooks.writeLog = SilentLog;
        old_ = halmora::seams::Install(hooks);
    }
    void TearDown() override { halmora::seams::Install(old_); }
    halmora::model::ModelHooks old_{};
    TempDir dir_;
};

std::vector<const MarkerListEntry*> Entries(const ListHeader* list)
{
    std::vector<const MarkerListEntry*> out;
    for (ListNode* n = GetHead(list); n; n = GetSucc(n))
        out.push_back(static_cast<const MarkerListEntry*>(n));
    return out;
}

std::string LongName(size_t bytes)
{
    std::string name;
    while (name.size() + 2 <= bytes)
        name += "\xC3\xA4"; // two bytes a character, so cuts must respect characters
    return name;
}

ProjektInfo* BuildProject()
{
    ProjektInfo* p = NewZezProjekt(6000000000, 48000); // longer than 32-bit positions
    p->pi_RangeInfo = {4500000000, 4600000000, 0, 1, {}};
    p->pi_LoopRange.ri_Left = 10;
    p->pi_LoopRange.ri_Right = 5000000000;
    for (int pane = 0; pane < 3; ++pane)
    {
        p->pi_ScrollPanes[pane].value = 0.25 * pane;
        p->pi_ScrollPanes[3 + pane].value = 4.0 + pane;
    }
    p->pi_Tempo = 97.25;
    p->pi_Numerator = 7;
    p->pi_Denominator = 8;
    p->pi_SamplesPerBeat = 29609.77;
    p->pi_Flags2 = 0x3;
    AddZezMarker(p, 0, 100, "A");
    MarkerListEntry* cd = AddZezMarker(p, 0, 4400000000, "Track 2");
    cd->mle_Flags = MLE_FLAG_CD_TRACK;
    BYTE* ext = ZezMarkerCdExtension(cd);
    for (int i = 0; i < ZEZ_CD_EXTENSION_SIZE; ++i)
        ext[i] = static_cast<BYTE>(i * 7);
    AddZezMarker(p, 0, 4500000000, LongName(127).c_str());
    AddZezMarker(p, 0, 4500000001, LongName(200).c_str());
    MarkerListEntry* tempo = AddZezMarker(p, 1, 0, "Tempo");
    tempo->mle_Flags = MLE_FLAG_TEMPO;
    tempo->mle_TempoFlags = MLE_TEMPO_INTERPOLATE | MLE_TEMPO_END_TEMPO;
    tempo->mle_Tempo = 133.0;
    tempo->mle_EndTempo = 140.0;
    tempo->mle_QuarterPosition = 2.5;
    // Tracks with the master track not in last place, and objects past 4 GiB of source.
    SampleInfo* drums = AddZezTrack(p, "Drums");
    drums->si_TrackFlags = SIT_MUTE | SIT_SELECTED;
    drums->si_Identifier = 0x1122334455667788;
    SampleInfo* master = AddZezTrack(p, "Master");
    master->si_Identifier = 0x1122334455667789;
    SetZezMasterTrack(p, master);
    SampleInfo* voice = AddZezTrack(p, "Voice");
    voice->si_Identifier = 0x112233445566778A; // a load makes equal identifiers unique
    voice->si_TrackFlags2 = 0x100;
    PlayListEntry* far = AddZezObject(drums, 1000, 480000, 5000000000, "Far source");
    far->ple_FadeInLen = 441;
    far->ple_FadeOutLen = 882;
    far->ple_GroupNumber = 12;
    far->ple_SavedGroupNumber = 7;
    far->ple_Flags = PLE_F_LOCKED | PLE_F_CROSSFADE;
    AddZezObject(drums, 500000, 600000, 0, LongName(80).c_str());
    // Curves with whole-number values (the file keeps whole numbers for track curves) and an
    // exact volume curve; lanes below the track.
    std::vector<ZezTrackCurve> curves;
    for (LONG id : {0, 0x10000003, 1, 0x20000001})
    {
        ZezTrackCurve c;
        c.id = id;
        c.flags = id == 0 ? ZEZ_CURVE_EXACT | 0x3 : 0x1;
        c.subIndex = id == 0x20000001 ? 2 : -1;
        std::snprintf(c.name, sizeof c.name, "Curve %d", static_cast<int>(id & 0xFF));
        for (int i = 0; i < 3; ++i)
            c.points.push_back({4400000000 + i * 1000, -100.0 * i + id % 7, 0x1, 0});
        curves.push_back(c);
    }
    EXPECT_TRUE(SetZezTrackCurves(drums, curves));
    AddZezLane(drums, 0x1, 60, 0);
    AddZezLane(drums, 0, 40, 0x10000003);
    ZezObjectCurve pan;
    pan.id = 1;
    pan.points = {{0, 0.5, 0, 0}, {100, -1024.0, 0x2, 0}};
    ZezObjectCurve stretch;
    stretch.id = 23;
    stretch.flags = ZEZ_CURVE_EXACT;
    stretch.points = {{0, 1.0 / 3.0, 0, 99}};
    EXPECT_TRUE(SetZezObjectCurves(far, {pan, stretch}));
    // A MIDI sequence played by an object, and a drum map whose instruments use templates.
    ProjektInfo* seq = AddZezMidiSequence(p, 96000, "Bass line");
    seq->pi_Tempo = 97.25;
    ZezMidiSequence& events = ZezMidiSequenceData(seq);
    for (int i = 0; i < 4; ++i)
    {
        ZezMidiEvent e{};
        e.zme_Units = static_cast<uint16_t>(i);
        e.zme_Exact = i * 1.5;
        e.zme_Value24 = i == 0 ? -1.0 : i * 0.25;
        e.zme_Bytes[0] = 0x90;
        e.zme_Bytes[1] = static_cast<BYTE>(36 + i);
        events.events.push_back(e);
    }
    events.blocks.push_back({0, 2, 0, {0xF0, 0x01, 0xF7}});
    AddZezObject(voice, 20, 30, 0, "Bass")->ple_MidiProjekt = seq;
    ZezDrumMap kit;
    kit.record[64] = 4;
    std::memcpy(kit.record.data(), "Kit", 3);
    for (auto& inst : kit.instruments)
        inst = NewZezDrumInstrument();
    kit.instruments[36].hasGroove = true;
    kit.instruments[36].groove.name = "Swing 16";
    kit.instruments[36].groove.points = {{0, 10, 1, 2}, {480, 20, 3, 4}};
    kit.instruments[37].hasGroove = true;
    kit.instruments[37].groove = kit.instruments[36].groove;
    ZezDrumMaps(p).push_back(kit);
    MarkerListEntry* range = AddZezRange(p, 4300000000, 4300000100, "Take 7");
    range->mle_TempoFlags = ZR_F2_TAKE;
    range->mle_ChannelPair = -1;
    std::strcpy(ZezRangePath(range), "/audio/take7.wav");
    range->mle_Further = 5000000000;
    AddZezRange(p, 0, 10, "Outro")->mle_ChannelPair = 3;
    SetZezProjectText(p, 0, "Song title");
    SetZezProjectText(p, 1, LongName(300).c_str());
    SetZezProjectText(p, 10, "Writer");
    std::memcpy(ZezBroadcastExtension(p), "Description of the take", 23);
    std::strcpy(p->pi_RecordFolder, "/recordings/today");
    std::strcpy(p->pi_DiscTitle, "Album");
    ZezViewSnapshots& views = ZezViewSnapshotsOf(p);
    views.entry[0][0][1] = {1, 3, 100, 5000000000, 1, 0.5, 7.25, 3, 4};
    views.entry[1][0][1] = {0, 2, 10, 20, 1, 1.5, 2.0, 5, 6};
    views.entry[1][2][3] = {4, 4, 7, 9, 1, 0.0, 1.0, 0, 1};
    return p;
}

void ExpectEqualMarkers(const ListHeader* a, const ListHeader* b)
{
    auto x = Entries(a), y = Entries(b);
    ASSERT_EQ(x.size(), y.size());
    for (size_t i = 0; i < x.size(); ++i)
    {
        EXPECT_EQ(x[i]->mle_Position, y[i]->mle_Position) << i;
        EXPECT_EQ(x[i]->mle_End, y[i]->mle_End) << i;
        EXPECT_STREQ(x[i]->mle_Name, y[i]->mle_Name) << i;
        EXPECT_EQ(x[i]->mle_TempoFlags, y[i]->mle_TempoFlags) << i;
        EXPECT_EQ(x[i]->mle_Tempo, y[i]->mle_Tempo) << i;
        EXPECT_EQ(x[i]->mle_EndTempo, y[i]->mle_EndTempo) << i;
        EXPECT_EQ(x[i]->mle_QuarterPosition, y[i]->mle_QuarterPosition) << i;
        EXPECT_EQ(x[i]->mle_ChannelPair, y[i]->mle_ChannelPair) << i;
        EXPECT_EQ(x[i]->mle_Further, y[i]->mle_Further) << i;
        EXPECT_EQ(x[i]->mle_Extension != nullptr, y[i]->mle_Extension != nullptr) << i;
        if (x[i]->mle_Extension && y[i]->mle_Extension)
            EXPECT_EQ(std::memcmp(x[i]->mle_Extension, y[i]->mle_Extension, ZEZ_CD_EXTENSION_SIZE), 0);
        EXPECT_EQ(x[i]->mle_FilePath != nullptr, y[i]->mle_FilePath != nullptr) << i;
        if (x[i]->mle_FilePath && y[i]->mle_FilePath)
            EXPECT_STREQ(x[i]->mle_FilePath, y[i]->mle_FilePath);
    }
}
} // namespace

TEST_F(ZezRoundTrip, ProjectComesBackEqualAndSavesToTheSameBytes)
{
    ProjektInfo* original = BuildProject();
    const std::string path = dir_ / "Song.ZEZ";
    ASSERT_EQ(SaveZezFile(original, path.c_str(), 0), 1);
    Bytes first = ReadFile(path);

    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    EXPECT_EQ(loaded->pi_Length, original->pi_Length);
    EXPECT_EQ(loaded->pi_SampleRate, 48000);
    EXPECT_EQ(loaded->pi_RangeInfo.ri_Left, 4500000000);
    EXPECT_EQ(loaded->pi_RangeInfo.ri_Right, 4600000000);
    EXPECT_EQ(loaded->pi_LoopRange.ri_Right, 5000000000);
    EXPECT_EQ(loaded->pi_Tempo, 97.25);
    EXPECT_EQ(loaded->pi_Numerator, 7);
    EXPECT_EQ(loaded->pi_Denominator, 8);
    EXPECT_EQ(loaded->pi_SamplesPerBeat, 29609.77);
    EXPECT_EQ(loaded->pi_Flags2, 0x3u);
    for (int pane = 0; pane < 3; ++pane)
    {
        EXPECT_EQ(loaded->pi_ScrollPanes[pane].value, 0.25 * pane);
        EXPECT_EQ(loaded->pi_ScrollPanes[3 + pane].value, 4.0 + pane);
    }
    ExpectSameZezProject(original, loaded);
    ExpectEqualMarkers(&original->pi_Markers[0], &loaded->pi_Markers[0]);
    ExpectEqualMarkers(&original->pi_Markers[1], &loaded->pi_Markers[1]);
    ExpectEqualMarkers(&original->pi_RangeList, &loaded->pi_RangeList);
    {
        const ZezViewSnapshots& va = ZezViewSnapshotsOf(original);
        const ZezViewSnapshots& vb = ZezViewSnapshotsOf(loaded);
        for (int set = 0; set < ZEZ_VIEW_SETS; ++set)
            for (int pane = 0; pane < ZEZ_VIEW_PANES; ++pane)
                for (int slot = 0; slot < ZEZ_VIEW_STORED_SLOTS; ++slot)
                {
                    const ZezViewSnapshot& x = va.entry[set][pane][slot];
                    const ZezViewSnapshot& y = vb.entry[set][pane][slot];
                    EXPECT_TRUE(x.firstTrack == y.firstTrack && x.lastTrack == y.lastTrack &&
                                x.firstSample == y.firstSample && x.lastSample == y.lastSample && x.used == y.used &&
                                x.viewStart == y.viewStart && x.viewExtent == y.viewExtent &&
                                x.paneValue1 == y.paneValue1 && x.paneValue2 == y.paneValue2)
                        << set << " " << pane << " " << slot;
                }
    }
    for (int field = 0; field < ZEZ_INFO_FIELDS; ++field)
        EXPECT_STREQ(GetZezProjectText(original, field), GetZezProjectText(loaded, field)) << field;
    ASSERT_NE(loaded->pi_BroadcastExtension, nullptr);
    EXPECT_EQ(std::memcmp(loaded->pi_BroadcastExtension, original->pi_BroadcastExtension, ZEZ_BROADCAST_SIZE), 0);
    EXPECT_STREQ(loaded->pi_RecordFolder, "/recordings/today");
    EXPECT_STREQ(loaded->pi_DiscTitle, "Album");
    EXPECT_EQ(loaded->pi_Flags, original->pi_Flags);
    auto* seqA = static_cast<ProjektInfo*>(GetHead(&original->pi_MidiList));
    auto* seqB = static_cast<ProjektInfo*>(GetHead(&loaded->pi_MidiList));
    ASSERT_NE(seqB, nullptr);
    EXPECT_STREQ(seqA->pi_Name, seqB->pi_Name);
    EXPECT_EQ(seqA->pi_Length, seqB->pi_Length);
    EXPECT_EQ(seqA->pi_Tempo, seqB->pi_Tempo);
    const ZezMidiSequence& evA = ZezMidiSequenceData(seqA);
    const ZezMidiSequence& evB = ZezMidiSequenceData(seqB);
    ASSERT_EQ(evA.events.size(), evB.events.size());
    EXPECT_EQ(std::memcmp(evA.events.data(), evB.events.data(), evA.events.size() * sizeof(ZezMidiEvent)), 0);
    ASSERT_EQ(evB.blocks.size(), 1u);
    EXPECT_EQ(evA.blocks[0].data, evB.blocks[0].data);
    auto* bassA = static_cast<PlayListEntry*>(GetTail(&static_cast<SampleInfo*>(GetTail(&original->pi_Tracks))->si_Objects));
    auto* bassB = static_cast<PlayListEntry*>(GetTail(&static_cast<SampleInfo*>(GetTail(&loaded->pi_Tracks))->si_Objects));
    EXPECT_EQ(bassA->ple_MidiProjekt, seqA);
    EXPECT_EQ(bassB->ple_MidiProjekt, seqB);
    ASSERT_EQ(ZezDrumMaps(loaded).size(), 1u);
    const ZezDrumMap& kitA = ZezDrumMaps(original)[0];
    const ZezDrumMap& kitB = ZezDrumMaps(loaded)[0];
    EXPECT_EQ(kitA.record, kitB.record);
    for (int note = 0; note < ZEZ_DRUM_NOTES; ++note)
    {
        EXPECT_EQ(kitA.instruments[note].record, kitB.instruments[note].record) << note;
        EXPECT_EQ(kitA.instruments[note].hasGroove, kitB.instruments[note].hasGroove) << note;
        EXPECT_TRUE(kitA.instruments[note].groove.SameAs(kitB.instruments[note].groove)) << note;
    }

    // The long name travels through the wide chunk; 127 bytes do not need it.
    auto top = TopLevel(first);
    size_t wide = 0;
    for (const Found& f : top)
        if (f.id == "LIST:crss")
            for (const Found& c : Children(first, f.data + 4, f.data + f.size))
                wide += c.id == "crsW";
    EXPECT_EQ(wide, 1u);

    // Header: two tracks and a master track at index 1; the far object keeps its exact
    // source offset only in the 64-bit field.
    EXPECT_EQ(Le32(first, top[0].data + 8), 2u);
    EXPECT_EQ(Le32(first, top[0].data + 388), 2u);
    EXPECT_EQ(Le32(first, top[0].data + 392), 2u);
    std::vector<std::string> lists;
    for (const Found& f : top)
        if (f.id == "LIST:trks")
            for (const Found& t : Children(first, f.data + 4, f.data + f.size))
            {
                lists.push_back(t.id);
                if (lists.size() != 1)
                    continue;
                auto inTrack = Children(first, t.data + 4, t.data + t.size);
                ASSERT_EQ(inTrack.at(0).id, "trci");
                EXPECT_EQ(inTrack[0].size, 872u);
                const Found& objs = inTrack.at(inTrack.size() - 2);
                ASSERT_EQ(objs.id, "LIST:objs");
                auto objc = Children(first, objs.data + 4, objs.data + objs.size).at(0);
                ASSERT_EQ(objc.size, 488u);
                EXPECT_EQ(Le32(first, objc.data + 8), 0u);
                EXPECT_EQ(Le32(first, objc.data + 432) | (uint64_t{Le32(first, objc.data + 436)} << 32), 5000000000u);
                EXPECT_EQ(Le32(first, objc.data + 0), 0xFFFFFFFFu);
            }
    EXPECT_EQ(lists, (std::vector<std::string>{"LIST:trck", "LIST:trcm", "LIST:trck"}));
    // View snapshots: pane 0, slot 1 is the third and fourth record; positions past 32 bits
    // leave 0 and 0x10000000 in the 32-bit copies.
    for (const Found& f : top)
        if (f.id == "LIST:stvl")
        {
            const auto records = Children(first, f.data + 4, f.data + f.size);
            ASSERT_EQ(records.size(), 24u);
            const Found& stve = records[2];
            EXPECT_EQ(stve.id, "stve");
            EXPECT_EQ(Le32(first, stve.data + 4), 1u);
            EXPECT_EQ(Le32(first, stve.data + 16), 0u);
            EXPECT_EQ(Le32(first, stve.data + 20), 0x10000000u);
            EXPECT_EQ(Le32(first, stve.data + 24), 1u);
            EXPECT_EQ(Le32(first, stve.data + 32), 2u);  // the second set's last track
            EXPECT_EQ(Le32(first, stve.data + 36), 10u); // its samples fit
            EXPECT_EQ(Le32(first, stve.data + 80) | (uint64_t{Le32(first, stve.data + 84)} << 32), 5000000000u);
            const Found& stvz = records[3];
            EXPECT_EQ(stvz.id, "stvz");
            EXPECT_EQ(Le32(first, stvz.data + 8), 0u);
            EXPECT_EQ(Le32(first, stvz.data + 12), 2u);
            EXPECT_EQ(Le32(first, stvz.data + 28), 0u); // no second set in "stvz"
            EXPECT_EQ(Le32(first, stvz.data + 64), 5u);
        }

    ASSERT_EQ(SaveZezFile(loaded, path.c_str(), 0), 1); // over the existing file, through "~"
    Bytes second = ReadFile(path);
    // The time of saving (settings offset 484) is the one field a second save may change.
    for (Bytes* file : {&first, &second})
        for (const Found& f : TopLevel(*file))
            if (f.id == "PROI")
                std::fill(file->begin() + static_cast<ptrdiff_t>(f.data + 484), file->begin() + static_cast<ptrdiff_t>(f.data + 488), 0);
    ASSERT_EQ(second.size(), first.size());
    auto diff = std::mismatch(first.begin(), first.end(), second.begin());
    EXPECT_TRUE(diff.first == first.end()) << "first difference at byte " << (diff.first - first.begin());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "Song~.ZEZ"));
    DeleteProjekt(loaded);
    DeleteProjekt(original);
}

// A loaded project is an ordinary model project: listed with the virtual projects, and
// DeleteProjekt alone gives back every record and byte the load took (tracks, objects, curves,
// markers with their extensions, ranges with their paths, texts, MIDI sequences, kept state).
TEST_F(ZezRoundTrip, DeleteProjektFreesALoadedProjectCompletely)
{
    const std::string path = dir_ / "Full.ZEZ";
    ProjektInfo* original = BuildProject();
    ASSERT_EQ(SaveZezFile(original, path.c_str(), 0), 1);
    DeleteProjekt(original);

    const LONG listed = g_ProjectStore->sb_PLProjekts.cl_Count;
    const auto before = halmora::model::ModelLeakSnapshot::Take();
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    EXPECT_TRUE(IsPLProjekt(loaded));
    EXPECT_EQ(loaded->pi_Mode, 3);
    EXPECT_EQ(loaded->pi_MarkerCount[0], 4);
    EXPECT_EQ(loaded->pi_RangeCount, 2);
    EXPECT_FALSE(IsListEmpty(&loaded->pi_MidiList));
    EXPECT_NE(loaded->pi_BroadcastExtension, nullptr);
    EXPECT_STREQ(loaded->pi_InfoTexts[0], "Song title");
    EXPECT_NE(GetZezMasterTrack(loaded), nullptr);
    EXPECT_FALSE(ZezTrackCurvesOf(static_cast<SampleInfo*>(GetHead(&loaded->pi_Tracks))).empty());
    EXPECT_NE(halmora::model::DescribeModelLeaks(before, halmora::model::ModelLeakSnapshot::Take()), "");

    const ProjektInfo* gone = loaded;
    DeleteProjekt(loaded);
    EXPECT_EQ(g_ProjectStore->sb_PLProjekts.cl_Count, listed);
    EXPECT_EQ(FindZezKeptChunks(gone), nullptr);
    EXPECT_EQ(halmora::model::DescribeModelLeaks(before, halmora::model::ModelLeakSnapshot::Take()), "");
}

TEST_F(ZezRoundTrip, ChunksOfOtherSubsystemsPassThroughAtTheirPlace)
{
    Bytes header(448, 0);
    header[0] = 100;
    header[8] = 3;   // three tracks and a master not counted, at index 1
    header[16] = 0x44;
    header[17] = 0xAC;
    header[20] = 4;
    header[384] = 0x41;
    header[385] = 0x3D; // 15681
    header[388] = 2;
    header[392] = 2;
    // Short track records of an older version, and chunks of the mixer, plug-in and equaliser
    // code around them.
    // The master track's record carries the master channel flag 0x20000, the others do not.
    Bytes trks = Form("LIST", "trks",
                      Cat({Form("LIST", "trck", Cat({Chunk("trci", Bytes(21, 5)), Chunk("teq1", Bytes(16, 1)),
                                                     Form("LIST", "objs", Cat({Chunk("objc", Cat({Bytes(4, 0), Bytes(26, 5)})),
                                                                               Chunk("oequ", Bytes(84, 6))}))})),
                           Form("LIST", "trcm", Cat({Chunk("xaux", Bytes(140, 7)), Chunk("trci", Bytes(20, 2))})),
                           Form("LIST", "trck", Chunk("trci", Bytes(24, 8))),
                           Form("LIST", "trck", Cat({Chunk("trci", Bytes(25, 9)), Chunk("vstt", Bytes(4, 2))}))}));
    Bytes file = Form("RIFF", "QOLF",
                      Cat({Chunk("SZEZ", header), Form("LIST", "phys", Chunk("file", Bytes(520, 'p'))),
                           Chunk("mqui", Bytes(88, 'q')), Chunk("mgth", Bytes(9, 'g')), trks,
                           Form("LIST", "stvl", Chunk("stve", Bytes(104, 0))), Chunk("PROI", Bytes(2352, 'r')),
                           Chunk("zzzz", Bytes(3, 'z')), Chunk("take", Bytes(12, 't'))}));
    const std::string in = dir_ / "in.ZEZ";
    WriteFile(in, file);
    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(in.c_str(), 0, &result);
    ASSERT_NE(p, nullptr) << result.failure;
    EXPECT_EQ(result.tracksToCreate, 4);
    EXPECT_EQ(result.masterPosition, 1);

    const std::string out = dir_ / "out.ZEZ";
    ASSERT_EQ(SaveZezFile(p, out.c_str(), 0), 1);
    Bytes saved = ReadFile(out);
    std::vector<std::string> ids;
    for (const Found& f : TopLevel(saved))
        ids.push_back(f.id);
    const std::vector<std::string> expected = {"SZEZ", "yqvi", "yqvi", "LIST:phys", "mqui", "mgth", "LIST:trks",
                                               "LIST:rngs", "LIST:crss", "LIST:crsd", "LIST:stvl", "PROI",
                                               "zzzz", "take"};
    EXPECT_EQ(ids, expected);
    for (const Found& f : TopLevel(saved))
        if (f.id == "LIST:trks")
            EXPECT_EQ(Cat({Bytes{'L', 'I', 'S', 'T'}, Bytes{static_cast<uint8_t>(f.size), static_cast<uint8_t>(f.size >> 8), 0, 0},
                           Slice(saved, f)}),
                      trks);
    auto savedTop = TopLevel(saved);
    EXPECT_EQ(Le32(saved, savedTop[0].data + 8), 3u);
    EXPECT_EQ(Le32(saved, savedTop[0].data + 388), 2u);
    EXPECT_EQ(Le32(saved, savedTop[0].data + 392), 2u);

    // A template save leaves out the file list, the markers and the takes.
    ASSERT_EQ(SaveZezFile(p, (dir_ / "template.ZEZ").c_str(), ZEZ_SAVE_TEMPLATE), 1);
    Bytes tmpl = ReadFile(dir_ / "template.ZEZ");
    for (const Found& f : TopLevel(tmpl))
    {
        EXPECT_NE(f.id, "LIST:phys");
        EXPECT_NE(f.id, "LIST:crss");
        EXPECT_NE(f.id, "take");
    }
    DeleteProjekt(p);
}

TEST_F(ZezRoundTrip, MarkerAlreadyPresentIsUpdatedNotDoubled)
{
    ProjektInfo* p = NewZezProjekt(100, 44100);
    AddZezMarker(p, 0, 50, "Verse");
    AddZezMarker(p, 0, 50, "Verse"); // the file holds it twice; the load keeps one
    const std::string path = dir_ / "dup.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    DeleteProjekt(p);
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, nullptr);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->pi_MarkerCount[0], 1);
    DeleteProjekt(loaded);
}

TEST_F(ZezRoundTrip, OldTakeRangesAndBeatMarkersAreRecognised)
{
    Bytes range(368, 0);
    std::memcpy(range.data() + 40, "Take 3", 6);
    Bytes beat(240, 0);
    std::memcpy(beat.data() + 12, "beat", 4);
    Bytes header(448, 0);
    header[20] = 4;
    const std::string path = dir_ / "oldtake.ZEZ";
    WriteFile(path, Form("RIFF", "QOLF", Cat({Chunk("SZEZ", header), Form("LIST", "rngs", Chunk("rnge", range)),
                                              Form("LIST", "crss", Chunk("crsr", beat))})));
    ProjektInfo* p = LoadZez(path.c_str(), 0, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Entries(&p->pi_RangeList).at(0)->mle_TempoFlags, ZR_F2_TAKE);
    EXPECT_EQ(Entries(&p->pi_Markers[0]).at(0)->mle_Flags, 0x40000u);
    DeleteProjekt(p);
}

TEST_F(ZezRoundTrip, FailedSaveLeavesTheOldFileAlone)
{
    ProjektInfo* p = BuildProject();
    const std::string path = dir_ / "Keep.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    const Bytes before = ReadFile(path);
    // The temporary name is taken by a folder: the new file cannot be written.
    std::filesystem::create_directory(dir_ / "Keep~.ZEZ");
    AddZezMarker(p, 0, 7, "new");
    EXPECT_EQ(SaveZezFile(p, path.c_str(), 0), 0);
    EXPECT_EQ(ReadFile(path), before);
    DeleteProjekt(p);
}

// A float field of a record that holds no number (NaN, infinity) reads as the field's default:
// the object volume is converted to a whole number, which a NaN does not have.
TEST_F(ZezRoundTrip, FloatFieldsThatHoldNoNumberReadAsTheirDefaults)
{
    ProjektInfo* p = BuildProject();
    const std::string path = dir_ / "NaN.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    DeleteProjekt(p);
    Bytes file = ReadFile(path);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    size_t objects = 0;
    for (size_t at = 0; at + 8 + zez_object::kStretchFactor + 4 <= file.size(); ++at)
        if (std::memcmp(file.data() + at, "objc", 4) == 0 && Le32(file, at + 4) >= ZEZ_OBJECT_RECORD_SIZE)
        {
            ++objects;
            const size_t data = at + 8;
            std::memcpy(file.data() + data + zez_object::kVolume, &nan, 4);
            std::memcpy(file.data() + data + zez_object::kPan, &inf, 4);
            std::memcpy(file.data() + data + zez_object::kStretchFactor, &nan, 4);
            std::memcpy(file.data() + data + zez_object::kFadeInShape, &nan, 4);
            std::memcpy(file.data() + data + zez_object::kFadeOutShape, &inf, 4);
        }
    ASSERT_GE(objects, 2u);
    WriteFile(path, file);
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    size_t seen = 0;
    for (ListNode* t = GetHead(&loaded->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
        {
            const auto* ple = static_cast<const PlayListEntry*>(o);
            ++seen;
            EXPECT_EQ(halmora::model::ObjectVolumeWord(*ple), 65535);
            EXPECT_EQ(ple->ple_Pan, 0.0f);
            EXPECT_EQ(ple->ple_StretchFactor, 1.0f);
            EXPECT_EQ(ple->ple_FadeInAnchorRatio, 0.0f);
            EXPECT_EQ(ple->ple_FadeOutAnchorRatio, 0.0f);
        }
    EXPECT_EQ(seen, objects);
    DeleteProjekt(loaded);
}
