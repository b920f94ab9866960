// MIDI sequences, drum maps and groove templates in the project file: the records byte for
// byte (with the test's own RIFF walker), which of them are written, and the reader's rules
// for counts, older events and cut drum maps.
#include "projectio/ZezMidi.h"
#include "model/projects/ProjektClose.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezProjektRecords.h"

#include "ZezTestSupport.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"

#include <gtest/gtest.h>

using namespace zeztest;

namespace
{
void MidiQuietBox(const char*) {}
void MidiQuietLog(const char*, int32_t) {}

class ZezMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        halmora::model::ModelHooks hooks{};
        hooks.messageBox = MidiQuietBox;
        hooks.writeLog = MidiQuietLog;
        old_ = halmora::seams::Install(hooks);
    }
    void TearDown() override { halmora::seams::Install(old_); }
    halmora::model::ModelHooks old_{};
    TempDir dir_;
};

ZezMidiEvent Event(uint16_t units, double exact, BYTE status)
{
    ZezMidiEvent e{};
    e.zme_Units = units;
    e.zme_Exact = exact;
    e.zme_Value24 = -1.0;
    e.zme_Bytes[0] = status;
    e.zme_Value40 = 0x0102030405060708;
    return e;
}

ZezGroove Groove(const char* name, int64_t first)
{
    ZezGroove g;
    g.name = name;
    g.value8 = 96;
    g.points = {{first, 2, 3, 4}, {first + 10, 5, 6, 7}};
    return g;
}

std::vector<Found> ChildrenOf(const Bytes& file, const Found& f, bool list)
{
    return Children(file, f.data + (list ? 4 : 0), f.data + f.size);
}

const Found* TopChunk(const Bytes& file, const std::vector<Found>& top, const std::string& id)
{
    (void)file;
    for (const Found& f : top)
        if (f.id == id)
            return &f;
    return nullptr;
}

Bytes Header448()
{
    Bytes h(448, 0);
    h[16] = 0x44;
    h[17] = 0xAC;
    h[20] = 4;
    h[384] = 0x41;
    h[385] = 0x3D;
    return h;
}
} // namespace

TEST_F(ZezMidi, SequencesDrumMapsAndGroovesAreWrittenByteForByte)
{
    ProjektInfo* p = NewZezProjekt(100000, 44100);
    SampleInfo* track = AddZezTrack(p, "MIDI");
    ProjektInfo* unused = AddZezMidiSequence(p, 10, "unused");
    ZezMidiSequenceData(unused).events.push_back(Event(1, 1.0, 0x90));
    ProjektInfo* seq = AddZezMidiSequence(p, 0x100000005, "Groove 1");
    seq->pi_Numerator = 3;
    seq->pi_Denominator = 8;
    seq->pi_Tempo = 101.5;
    seq->pi_TicksPerBeat = 960;
    seq->pi_Flags2 = 0;
    AddZezObject(track, 0, 100, 0, "m")->ple_MidiProjekt = seq;
    ZezMidiSequence& data = ZezMidiSequenceData(seq);
    data.take = 2;
    data.events = {Event(0, 0.5, 0x90), Event(4, 4.25, 0x80)};
    data.sysexFlags = 0x11;
    data.blocks.push_back({7, 1, 9, {0xF0, 0x7E, 0xF7}});

    std::vector<ZezDrumMap>& maps = ZezDrumMaps(p);
    ZezDrumMap builtIn;
    builtIn.record[64] = 2; // map number 2: built in, not written
    maps.push_back(builtIn);
    ZezDrumMap map;
    std::memcpy(map.record.data(), "Kit", 3);
    map.record[64] = 5;
    for (auto& inst : map.instruments)
        inst = NewZezDrumInstrument();
    map.instruments[36].hasGroove = true;
    map.instruments[36].groove = Groove("Swing", 0);
    map.instruments[38].hasGroove = true;
    map.instruments[38].groove = Groove("Swing", 0); // equal: shares the first template
    map.instruments[42].hasGroove = true;
    map.instruments[42].groove = Groove("Shuffle", 7);
    maps.push_back(map);

    const std::string path = dir_ / "Midi.ZEZ";
    ASSERT_EQ(SaveZezFile(p, path.c_str(), 0), 1);
    const Bytes file = ReadFile(path);
    const auto top = TopLevel(file);
    std::vector<std::string> ids;
    for (const Found& f : top)
        ids.push_back(f.id);
    const std::vector<std::string> order = {"SZEZ", "yqvi", "yqvi", "LIST:phys", "LIST:mdrl", "mgtl", "mpli", "LIST:trks"};
    ASSERT_GE(ids.size(), order.size());
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 8), order);

    // "mpli": the used sequence only, numbered by its place in the list (the unused one before
    // it keeps number 1 without being written); its object refers to it by that number.
    const auto sequences = ChildrenOf(file, *TopChunk(file, top, "mpli"), false);
    ASSERT_EQ(sequences.size(), 1u);
    const auto parts = ChildrenOf(file, sequences[0], false);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0].id, "mphd");
    ASSERT_EQ(parts[0].size, 304u);
    const size_t h = parts[0].data;
    EXPECT_EQ(Le32(file, h), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data() + h + 4)), "Groove 1");
    {
        const auto tracks = ChildrenOf(file, *TopChunk(file, top, "LIST:trks"), true);
        ASSERT_EQ(tracks.size(), 1u);
        const auto inTrack = ChildrenOf(file, tracks[0], true);
        const auto object = ChildrenOf(file, inTrack.back(), true);
        ASSERT_EQ(object.at(0).id, "objc");
        EXPECT_EQ(Le32(file, object[0].data + 408), 2u);
    }
    EXPECT_EQ(Le32(file, h + 264), 3u);
    EXPECT_EQ(Le32(file, h + 268), 8u);
    double tempo;
    std::memcpy(&tempo, file.data() + h + 272, 8);
    EXPECT_EQ(tempo, 101.5);
    EXPECT_EQ(Le32(file, h + 280), 960u);
    EXPECT_EQ(Le32(file, h + 284), 2u);
    EXPECT_EQ(Le32(file, h + 288), 5u); // low 32 bits of the length
    EXPECT_EQ(Le32(file, h + 292), 2u);
    EXPECT_EQ(Le32(file, h + 296), 0u);
    EXPECT_EQ(parts[1].id, "mevt");
    EXPECT_EQ(parts[1].size, 48u);
    EXPECT_EQ(file[parts[2].data + 32], 0x80);
    EXPECT_EQ(Le32(file, parts[2].data + 40), 0x05060708u);
    EXPECT_EQ(parts[3].id, "sysx");
    const auto sysx = ChildrenOf(file, parts[3], false);
    ASSERT_EQ(sysx.size(), 2u);
    EXPECT_EQ(sysx[0].id, "sxfl");
    EXPECT_EQ(Le32(file, sysx[0].data), 0x11u);
    const auto entry = ChildrenOf(file, sysx[1], false);
    ASSERT_EQ(entry.size(), 2u);
    EXPECT_EQ(entry[0].id, "sxeh");
    EXPECT_EQ(entry[0].size, 12u);
    EXPECT_EQ(Le32(file, entry[0].data + 4), 1u);
    EXPECT_EQ(entry[1].id, "sxed");
    EXPECT_EQ(Slice(file, entry[1]), (Bytes{0xF0, 0x7E, 0xF7}));

    // "mdrl": map 5 only, its record and 128 instruments with template numbers 1, 1, 2.
    const auto drums = ChildrenOf(file, *TopChunk(file, top, "LIST:mdrl"), true);
    ASSERT_EQ(drums.size(), 129u);
    EXPECT_EQ(drums[0].id, "mdrm");
    EXPECT_EQ(drums[0].size, 332u);
    EXPECT_EQ(Le32(file, drums[0].data + 64), 5u);
    EXPECT_EQ(drums[1].id, "mdri");
    EXPECT_EQ(drums[1].size, 496u);
    EXPECT_EQ(Le32(file, drums[1].data + 232), 100u);
    EXPECT_EQ(Le32(file, drums[1].data + 168), 1536u);
    EXPECT_EQ(Le32(file, drums[1 + 36].data + 492), 1u);
    EXPECT_EQ(Le32(file, drums[1 + 38].data + 492), 1u);
    EXPECT_EQ(Le32(file, drums[1 + 42].data + 492), 2u);
    EXPECT_EQ(Le32(file, drums[1 + 40].data + 492), 0u);
    const auto grooves = ChildrenOf(file, *TopChunk(file, top, "mgtl"), false);
    ASSERT_EQ(grooves.size(), 2u);
    const auto shuffle = ChildrenOf(file, grooves[1], false);
    ASSERT_EQ(shuffle.size(), 4u);
    EXPECT_EQ(shuffle[0].id, "mgtd");
    EXPECT_EQ(shuffle[0].size, 32u);
    EXPECT_EQ(Le32(file, shuffle[0].data), 2u);
    EXPECT_EQ(Le32(file, shuffle[0].data + 8), 96u);
    EXPECT_EQ(Le32(file, shuffle[0].data + 16), 4u);
    EXPECT_EQ(Le32(file, shuffle[0].data + 24), 2u);
    EXPECT_EQ(shuffle[1].id, "mgtb");
    EXPECT_EQ(shuffle[1].size, 24u);
    EXPECT_EQ(Le32(file, shuffle[1].data), 7u);
    EXPECT_EQ(file[shuffle[1].data + 16], 3);
    EXPECT_EQ(Le32(file, shuffle[1].data + 20), 4u);
    EXPECT_EQ(shuffle[3].id, "mgtn");
    EXPECT_EQ(Slice(file, shuffle[3]), (Bytes{'S', 'h', 'u', 'f', 'f', 'l', 'e', 0}));

    // Back again: the templates reach their instruments, the sequence its project.
    ZezLoadResult result{};
    ProjektInfo* loaded = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(loaded, nullptr) << result.failure;
    ASSERT_EQ(ZezDrumMaps(loaded).size(), 1u);
    EXPECT_EQ(loaded->pi_LastDrumMapId, 5);
    const ZezDrumMap& back = ZezDrumMaps(loaded)[0];
    EXPECT_TRUE(back.instruments[38].hasGroove);
    EXPECT_TRUE(back.instruments[42].groove.SameAs(Groove("Shuffle", 7)));
    EXPECT_FALSE(back.instruments[40].hasGroove);
    auto* backSeq = static_cast<ProjektInfo*>(GetHead(&loaded->pi_MidiList));
    ASSERT_NE(backSeq, nullptr);
    EXPECT_EQ(GetSucc(backSeq), nullptr);
    EXPECT_STREQ(backSeq->pi_Name, "Groove 1");
    EXPECT_EQ(backSeq->pi_Tempo, 101.5);
    EXPECT_EQ(ZezMidiSequenceData(backSeq).events.size(), 2u);
    EXPECT_EQ(ZezMidiSequenceData(backSeq).blocks.at(0).data, (std::vector<BYTE>{0xF0, 0x7E, 0xF7}));
    auto* backTrack = static_cast<SampleInfo*>(GetHead(&loaded->pi_Tracks));
    ASSERT_NE(backTrack, nullptr);
    EXPECT_EQ(static_cast<PlayListEntry*>(GetHead(&backTrack->si_Objects))->ple_MidiProjekt, backSeq);
    DeleteProjekt(loaded);
    DeleteProjekt(p);
}

TEST_F(ZezMidi, ReaderBoundsEventsAndDerivesOlderFields)
{
    // A header announcing 3 events, followed by 5 short events without the exact fields.
    Bytes mphd(304, 0);
    mphd[0] = 1;
    mphd[284] = 3;
    mphd[296] = 1;
    Bytes events;
    for (int i = 0; i < 5; ++i)
    {
        Bytes e(16, 0);
        e[0] = static_cast<uint8_t>(i + 1);
        e[4] = 250; // 0.25 of a unit
        events = Cat({events, Chunk("mevt", e)});
    }
    const Bytes mpli = Chunk("mpli", Chunk("mprj", Cat({Chunk("mphd", mphd), events})));
    const std::string path = dir_ / "old.ZEZ";
    WriteFile(path, Form("RIFF", "QOLF", Cat({Chunk("SZEZ", Header448()), mpli})));
    ZezLoadResult result{};
    ProjektInfo* p = LoadZez(path.c_str(), 0, &result);
    ASSERT_NE(p, nullptr) << result.failure;
    auto* seq = static_cast<ProjektInfo*>(GetHead(&p->pi_MidiList));
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->pi_SampleRate, 44100);
    EXPECT_TRUE(seq->pi_Flags2 & ZEZ_SEQUENCE_DISPLAY);
    const auto& ev = ZezMidiSequenceData(seq).events;
    ASSERT_EQ(ev.size(), 3u);
    EXPECT_EQ(ev[2].zme_Exact, 3.25);
    EXPECT_EQ(ev[2].zme_Value24, -1.0);
    DeleteProjekt(p);

    // MIDI chunks before the header have no project to go into: kept as they are.
    for (const char* id : {"mpli", "mgtl", "broa"})
    {
        WriteFile(path, Form("RIFF", "QOLF", Cat({Chunk(id, mpli), Chunk("SZEZ", Header448())})));
        ProjektInfo* early = LoadZez(path.c_str(), 0, &result);
        ASSERT_NE(early, nullptr) << id << ": " << result.failure;
        EXPECT_EQ(GetHead(&early->pi_MidiList), nullptr);
        DeleteProjekt(early);
    }

    // A drum map followed by fewer than 128 chunks, and a sequence whose chunk passes its
    // container: both stop the load.
    Bytes cut = Form("LIST", "mdrl", Cat({Chunk("mdrm", Bytes(332, 0)), Chunk("mdri", Bytes(496, 0))}));
    Bytes passing = Chunk("mpli", Chunk("mprj", Chunk("mphd", mphd)));
    passing[8 + 8 + 4] = 0xFF; // the size of "mphd" beyond its parent
    for (const Bytes& chunk : {cut, passing})
    {
        WriteFile(path, Form("RIFF", "QOLF", Cat({Chunk("SZEZ", Header448()), chunk})));
        ProjektInfo* bad = LoadZez(path.c_str(), 0, &result);
        EXPECT_EQ(bad, nullptr) << chunk.size();
        EXPECT_EQ(result.status, ZEZ_LOAD_BAD_RECORD) << result.failure;
        DeleteProjekt(bad);
    }
}
