// MIDI sequences, drum maps and groove templates of the project file. The readers work on a
// chunk's bytes as read: every child is checked against its parent before it is looked at,
// and nothing is allocated beyond what the bytes hold (a drum map is bounded in number, since
// its records are larger in memory than their smallest form in a file).
#include "projectio/ZezMidi.h"

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "platform/files/Mmio.h"
#include "projectio/ZezChunkWalk.h"
#include "projectio/ZezFile.h"
#include "projectio/ZezKeptChunks.h"
#include "projectio/ZezProjektRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
constexpr size_t kZmMaxDrumMaps = 256;
// A sequence is a whole project in memory, an event several times its smallest chunk: both are
// bounded so that a damaged file cannot ask for more memory than a real project uses.
constexpr size_t kZmMaxSequences = 4096;
constexpr size_t kZmMaxEvents = 4 * 1024 * 1024;
constexpr size_t kZmMaxGrooves = 65536;
constexpr size_t kZmGrooveNameMax = 399;

using ZmChunk = zez_walk::Chunk;

bool ZmChildren(const BYTE* data, size_t size, std::vector<ZmChunk>& out)
{
    return zez_walk::Children(data, size, out);
}

// Lays min(size, sizeof(T)) bytes over record.
template <typename T>
void ZmOver(T& record, const ZmChunk& ck)
{
    std::memcpy(&record, ck.data, std::min(ck.size, sizeof(T)));
}

bool ZmCreate(HMMIO file, MMCKINFO* ck, FOURCC id)
{
    ck->ckid = id;
    ck->cksize = 0;
    return mmioCreateChunk(file, ck, 0) == MMSYSERR_NOERROR;
}

bool ZmClose(HMMIO file, MMCKINFO* ck) { return mmioAscend(file, ck, 0) == MMSYSERR_NOERROR; }

bool ZmSequenceUsed(ProjektInfo* projekt, const ProjektInfo* sequence)
{
    if (sequence->pi_Flags2 & ZEZ_SEQUENCE_DISPLAY)
        return true;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o; o = GetSucc(o))
            if (static_cast<PlayListEntry*>(o)->ple_MidiProjekt == sequence)
                return true;
    return false;
}

bool ZmWriteSequence(const ProjektInfo* seq, ZezMidiSequence& data, LONG number, const char* path, HMMIO file)
{
    data.number = number;
    ZezMidiHeader h{};
    h.zmh_Number = number;
    std::strncpy(h.zmh_Name, seq->pi_Name, sizeof h.zmh_Name - 1);
    h.zmh_Numerator = seq->pi_Numerator;
    h.zmh_Denominator = seq->pi_Denominator;
    h.zmh_Tempo = seq->pi_Tempo;
    h.zmh_Ticks = seq->pi_TicksPerBeat;
    h.zmh_EventCount = static_cast<LONG>(data.events.size());
    h.zmh_Length = static_cast<LONG>(static_cast<uint32_t>(seq->pi_Length));
    h.zmh_Take = data.take;
    h.zmh_Flags = (seq->pi_Flags2 & ZEZ_SEQUENCE_DISPLAY) ? 1 : 0;
    MMCKINFO mprj{};
    if (!ZmCreate(file, &mprj, ZEZ_ID_MIDI_SEQUENCE) || !WriteZezChunk(file, path, ZEZ_ID_MIDI_HEADER, &h, sizeof h))
        return false;
    for (const ZezMidiEvent& e : data.events)
        if (!WriteZezChunk(file, path, ZEZ_ID_MIDI_EVENT, &e, sizeof e))
            return false;
    if (!data.blocks.empty())
    {
        MMCKINFO sysx{};
        if (!ZmCreate(file, &sysx, ZEZ_ID_SYSEX) ||
            !WriteZezChunk(file, path, ZEZ_ID_SYSEX_FLAGS, &data.sysexFlags, sizeof data.sysexFlags))
            return false;
        for (const ZezSysexBlock& b : data.blocks)
        {
            const LONG header[3] = {b.value0, b.kind, b.value8};
            MMCKINFO sxen{};
            if (!ZmCreate(file, &sxen, ZEZ_ID_SYSEX_ENTRY) ||
                !WriteZezChunk(file, path, ZEZ_ID_SYSEX_HEADER, header, sizeof header) ||
                !WriteZezChunk(file, path, ZEZ_ID_SYSEX_DATA, b.data.data(), static_cast<LONG>(b.data.size())) ||
                !ZmClose(file, &sxen))
                return false;
        }
        if (!ZmClose(file, &sysx))
            return false;
    }
    return ZmClose(file, &mprj);
}

void ZmEventFixUps(ZezMidiEvent& e)
{
    const bool bothZero = e.zme_Exact == 0.0 && e.zme_Value24 == 0.0;
    if (!(e.zme_Exact >= 0.0))
        e.zme_Exact = e.zme_Units + e.zme_Thousandths / 1000.0;
    if (!(e.zme_Value24 > 0.0))
        e.zme_Value24 = bothZero ? 0.0 : -1.0;
}

bool ZmReadSysex(ZezMidiSequence& seq, const ZmChunk& sysx, const char** failure)
{
    std::vector<ZmChunk> children, inner;
    if (!ZmChildren(sysx.data, sysx.size, children))
        return *failure = "sysx passes its parent", false;
    seq.haveSysex = true;
    for (const ZmChunk& c : children)
    {
        if (c.id == ZEZ_ID_SYSEX_FLAGS)
            ZmOver(seq.sysexFlags, c);
        else if (c.id == ZEZ_ID_SYSEX_ENTRY)
        {
            if (!ZmChildren(c.data, c.size, inner))
                return *failure = "sxen passes its parent", false;
            LONG header[3] = {0, -1, 0};
            for (const ZmChunk& x : inner)
            {
                if (x.id == ZEZ_ID_SYSEX_HEADER)
                {
                    header[0] = 0, header[1] = -1, header[2] = 0;
                    ZmOver(header, x);
                }
                else if (x.id == ZEZ_ID_SYSEX_DATA && header[1] != -1)
                {
                    ZezSysexBlock b;
                    b.value0 = header[0];
                    b.kind = header[1];
                    b.value8 = header[2];
                    b.data.assign(x.data, x.data + x.size);
                    seq.blocks.push_back(std::move(b));
                }
            }
        }
    }
    return true;
}

bool ZmReadSequence(ProjektInfo* projekt, const ZmChunk& mprj, size_t* events, const char** failure)
{
    std::vector<ZmChunk> children;
    if (!ZmChildren(mprj.data, mprj.size, children))
        return *failure = "mprj passes its parent", false;
    ZezMidiHeader h{};
    bool haveHeader = false;
    ZezMidiSequence data;
    for (const ZmChunk& c : children)
    {
        if (c.id == ZEZ_ID_MIDI_HEADER && !haveHeader)
        {
            ZmOver(h, c);
            h.zmh_Name[sizeof h.zmh_Name - 1] = 0;
            haveHeader = true;
        }
        else if (c.id == ZEZ_ID_MIDI_EVENT && haveHeader &&
                 data.events.size() < static_cast<size_t>(std::max<LONG>(h.zmh_EventCount, 0)))
        {
            // The stated count is not trusted for an allocation: events grow as they are read.
            if (++*events > kZmMaxEvents)
                return *failure = "too many MIDI events", false;
            ZezMidiEvent e{};
            e.zme_Exact = -1.0;
            e.zme_Value24 = -1.0;
            ZmOver(e, c);
            ZmEventFixUps(e);
            data.events.push_back(e);
        }
        else if (c.id == ZEZ_ID_SYSEX && !ZmReadSysex(data, c, failure))
            return false;
    }
    ProjektInfo* seq = AddZezMidiSequence(projekt, static_cast<uint32_t>(h.zmh_Length), h.zmh_Name);
    if (!seq)
    {
        *failure = "no memory for a MIDI sequence";
        return false;
    }
    seq->pi_Numerator = h.zmh_Numerator;
    seq->pi_Denominator = h.zmh_Denominator;
    seq->pi_Tempo = h.zmh_Tempo;
    seq->pi_TicksPerBeat = h.zmh_Ticks;
    if (h.zmh_Flags & 1)
        seq->pi_Flags2 |= ZEZ_SEQUENCE_DISPLAY;
    data.number = h.zmh_Number;
    // Takes of the sequence count on from the takes the project already has.
    data.take = h.zmh_Take > 0 ? h.zmh_Take + projekt->pi_TakeCount : h.zmh_Take;
    ZezMidiSequenceData(seq) = std::move(data);
    return true;
}

void ZmWriteGrooveHeader(const ZezGroove& g, LONG number, BYTE (&record)[32])
{
    std::memset(record, 0, sizeof record);
    const LONG points = static_cast<LONG>(g.points.size());
    std::memcpy(record + 0, &points, 4);
    std::memcpy(record + 8, &g.value8, 8);
    std::memcpy(record + 16, &g.value16, 4);
    std::memcpy(record + 20, &g.value20, 4);
    std::memcpy(record + 24, &number, 4);
}

bool ZmReadGroove(const ZmChunk& mgth, ZezGroove& g, LONG* number, const char** failure)
{
    std::vector<ZmChunk> children;
    if (!ZmChildren(mgth.data, mgth.size, children))
        return *failure = "mgth passes its parent", false;
    for (const ZmChunk& c : children)
    {
        if (c.size == 0)
            continue;
        if (c.id == ZEZ_ID_GROOVE_HEADER)
        {
            BYTE r[32] = {};
            LONG four = 4;
            std::memcpy(r + 16, &four, 4);
            std::memcpy(r + 20, &four, 4);
            std::memcpy(r, c.data, std::min<size_t>(c.size, sizeof r));
            std::memcpy(&g.value8, r + 8, 8);
            std::memcpy(&g.value16, r + 16, 4);
            std::memcpy(&g.value20, r + 20, 4);
            std::memcpy(number, r + 24, 4);
        }
        else if (c.id == ZEZ_ID_GROOVE_POINT)
        {
            BYTE r[24] = {};
            std::memcpy(r, c.data, std::min<size_t>(c.size, sizeof r));
            ZezGroovePoint pt;
            std::memcpy(&pt.value0, r, 8);
            std::memcpy(&pt.value8, r + 8, 8);
            pt.value16 = r[16];
            pt.value20 = r[20];
            g.points.push_back(pt);
        }
        else if (c.id == ZEZ_ID_GROOVE_NAME)
        {
            const size_t n = std::min(c.size, kZmGrooveNameMax);
            const BYTE* end = std::find(c.data, c.data + n, BYTE{0});
            g.name.assign(reinterpret_cast<const char*>(c.data), static_cast<size_t>(end - c.data));
        }
    }
    return true;
}

template <typename T>
T ZmField(const std::vector<BYTE>& r, size_t offset)
{
    T value{};
    if (offset + sizeof(T) <= r.size())
        std::memcpy(&value, r.data() + offset, sizeof(T));
    return value;
}

template <typename T>
void ZmSetField(std::vector<BYTE>& r, size_t offset, T value)
{
    if (offset + sizeof(T) <= r.size())
        std::memcpy(r.data() + offset, &value, sizeof(T));
}
} // namespace

ZezDrumInstrument NewZezDrumInstrument()
{
    ZezDrumInstrument i;
    ZmSetField<LONG>(i.record, zez_drum::kVelocityScale, 100);
    ZmSetField<LONG>(i.record, zez_drum::kConstant168, 1536);
    return i;
}

LONG ZezDrumMapNumber(const ZezDrumMap& map) { return ZmField<LONG>(map.record, zez_drum::kMapNumber); }

ProjektInfo* AddZezMidiSequence(ProjektInfo* projekt, int64_t length, const char* name)
{
    ProjektInfo* seq = NewZezSequenceRecord(length, 44100);
    if (!seq)
        return nullptr;
    seq->pi_SampleFlags = SI_MIDI;
    std::strncpy(seq->pi_Name, name ? name : "", sizeof seq->pi_Name - 1);
    std::strcpy(seq->pi_DataExtension, ".MID");
    AddTailLocked(&projekt->pi_MidiList, seq, nullptr, -2);
    ZezMidiSequenceData(seq);
    return seq;
}

ZezMidiSequence& ZezMidiSequenceData(const ProjektInfo* sequence)
{
    return ZezKeptChunksFor(sequence).sequence;
}

std::vector<ZezDrumMap>& ZezDrumMaps(const ProjektInfo* projekt) { return ZezKeptChunksFor(projekt).drumMaps; }

int WriteZezMidiSequences(ProjektInfo* projekt, const char* path, HMMIO file)
{
    // Every sequence is numbered by its place in the list, also those left out as unused:
    // the numbers of the written ones may have gaps, and objects refer to them by number.
    std::vector<std::pair<ProjektInfo*, LONG>> used;
    LONG number = 0;
    for (ListNode* n = GetHead(&projekt->pi_MidiList); n; n = GetSucc(n))
    {
        auto* seq = static_cast<ProjektInfo*>(n);
        ZezMidiSequenceData(seq).number = ++number;
        if (ZmSequenceUsed(projekt, seq))
            used.emplace_back(seq, number);
    }
    if (used.empty())
        return 1;
    MMCKINFO mpli{};
    if (!ZmCreate(file, &mpli, ZEZ_ID_MIDI))
        return 0;
    for (const auto& [seq, seqNumber] : used)
        if (!ZmWriteSequence(seq, ZezMidiSequenceData(seq), seqNumber, path, file))
            return 0;
    return ZmClose(file, &mpli) ? 1 : 0;
}

bool WriteZezGrooveTemplate(const ZezGroove& g, LONG number, const char* path, HMMIO file)
{
    MMCKINFO mgth{};
    BYTE header[32];
    ZmWriteGrooveHeader(g, number, header);
    if (!ZmCreate(file, &mgth, ZEZ_ID_GROOVE) || !WriteZezChunk(file, path, ZEZ_ID_GROOVE_HEADER, header, sizeof header))
        return false;
    for (const ZezGroovePoint& pt : g.points)
    {
        BYTE r[24] = {};
        std::memcpy(r, &pt.value0, 8);
        std::memcpy(r + 8, &pt.value8, 8);
        r[16] = pt.value16;
        r[20] = pt.value20;
        if (!WriteZezChunk(file, path, ZEZ_ID_GROOVE_POINT, r, sizeof r))
            return false;
    }
    if (!g.name.empty())
    {
        const std::string name = g.name.substr(0, kZmGrooveNameMax - 1);
        if (!WriteZezChunk(file, path, ZEZ_ID_GROOVE_NAME, name.c_str(), static_cast<LONG>(name.size() + 1)))
            return false;
    }
    return ZmClose(file, &mgth);
}

int WriteZezDrumMaps(ProjektInfo* projekt, const char* path, HMMIO file)
{
    ZezKeptState* state = FindZezKeptChunks(projekt);
    if (!state || state->drumMaps.empty())
        return 1;
    MMCKINFO list{};
    list.fccType = ZEZ_ID_DRUMMAPS;
    if (mmioCreateChunk(file, &list, MMIO_CREATELIST) != MMSYSERR_NOERROR)
        return 0;
    std::vector<const ZezGroove*> grooves;
    for (ZezDrumMap& map : state->drumMaps)
    {
        if (ZezDrumMapNumber(map) < ZEZ_FIRST_SAVED_DRUMMAP)
            continue;
        if (!WriteZezChunk(file, path, ZEZ_ID_DRUMMAP, map.record.data(), static_cast<LONG>(map.record.size())))
            return 0;
        for (ZezDrumInstrument& inst : map.instruments)
        {
            LONG number = 0;
            if (inst.hasGroove)
            {
                auto it = std::find_if(grooves.begin(), grooves.end(),
                                       [&](const ZezGroove* g) { return g->SameAs(inst.groove); });
                if (it == grooves.end())
                    it = grooves.insert(grooves.end(), &inst.groove);
                number = static_cast<LONG>(it - grooves.begin()) + 1;
            }
            ZmSetField<LONG>(inst.record, zez_drum::kGrooveNumber, number);
            if (!WriteZezChunk(file, path, ZEZ_ID_DRUM_INSTRUMENT, inst.record.data(),
                               static_cast<LONG>(inst.record.size())))
                return 0;
        }
    }
    if (mmioAscend(file, &list, 0) != MMSYSERR_NOERROR)
        return 0;
    if (grooves.empty())
        return 1;
    MMCKINFO mgtl{};
    if (!ZmCreate(file, &mgtl, ZEZ_ID_GROOVES))
        return 0;
    for (size_t i = 0; i < grooves.size(); ++i)
        if (!WriteZezGrooveTemplate(*grooves[i], static_cast<LONG>(i + 1), path, file))
            return 0;
    return ZmClose(file, &mgtl) ? 1 : 0;
}

bool ReadZezMidiSequences(ProjektInfo* projekt, const std::vector<BYTE>& mpli, const char** failure)
{
    std::vector<ZmChunk> children;
    if (!ZmChildren(mpli.data(), mpli.size(), children))
        return *failure = "mpli passes its parent", false;
    size_t sequences = 0, events = 0;
    for (ListNode* n = GetHead(&projekt->pi_MidiList); n; n = GetSucc(n))
        ++sequences;
    for (const ZmChunk& c : children)
    {
        if (c.id != ZEZ_ID_MIDI_SEQUENCE)
            continue;
        if (++sequences > kZmMaxSequences)
            return *failure = "too many MIDI sequences", false;
        if (!ZmReadSequence(projekt, c, &events, failure))
            return false;
    }
    return true;
}

bool ReadZezDrumMaps(ProjektInfo* projekt, const std::vector<BYTE>& mdrl, const char** failure)
{
    std::vector<ZmChunk> children;
    if (!ZmChildren(mdrl.data(), mdrl.size(), children))
        return *failure = "drum map passes its list", false;
    std::vector<ZezDrumMap>& maps = ZezDrumMaps(projekt);
    LONG highest = projekt->pi_LastDrumMapId;
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (children[i].id != ZEZ_ID_DRUMMAP)
            continue;
        if (children.size() - i - 1 < static_cast<size_t>(ZEZ_DRUM_NOTES))
            return *failure = "drum map without its 128 instruments", false;
        if (maps.size() >= kZmMaxDrumMaps)
            return *failure = "too many drum maps", false;
        ZezDrumMap& map = maps.emplace_back();
        std::memcpy(map.record.data(), children[i].data, std::min<size_t>(children[i].size, ZEZ_DRUMMAP_SIZE));
        highest = std::max(highest, ZezDrumMapNumber(map));
        for (int note = 0; note < ZEZ_DRUM_NOTES; ++note)
        {
            const ZmChunk& c = children[++i];
            ZezDrumInstrument& inst = map.instruments[static_cast<size_t>(note)];
            inst.record.assign(ZEZ_DRUM_INSTRUMENT_SIZE, 0);
            ZmSetField<LONG>(inst.record, zez_drum::kVelocityScale, 100);
            if (c.id == ZEZ_ID_DRUM_INSTRUMENT)
                std::memcpy(inst.record.data(), c.data, std::min<size_t>(c.size, ZEZ_DRUM_INSTRUMENT_SIZE));
        }
    }
    projekt->pi_LastDrumMapId = highest;
    return true;
}

bool ReadZezGrooves(ZezGrooveTable& table, const std::vector<BYTE>& mgtl, const char** failure)
{
    std::vector<ZmChunk> children;
    if (!ZmChildren(mgtl.data(), mgtl.size(), children))
        return *failure = "mgtl passes its parent", false;
    for (const ZmChunk& c : children)
    {
        if (c.id != ZEZ_ID_GROOVE)
            continue;
        if (table.size() >= kZmMaxGrooves)
            return *failure = "too many groove templates", false;
        ZezGroove g;
        LONG number = 0;
        if (!ZmReadGroove(c, g, &number, failure))
            return false;
        table.emplace_back(number, std::move(g));
    }
    return true;
}

void FinishZezDrumMaps(ProjektInfo* projekt, const ZezGrooveTable& table)
{
    ZezKeptState* state = FindZezKeptChunks(projekt);
    if (!state)
        return;
    for (ZezDrumMap& map : state->drumMaps)
        for (ZezDrumInstrument& inst : map.instruments)
        {
            const LONG number = ZmField<LONG>(inst.record, zez_drum::kGrooveNumber);
            auto it = std::find_if(table.begin(), table.end(), [&](const auto& e) { return e.first == number; });
            inst.hasGroove = number >= 1 && it != table.end();
            if (inst.hasGroove)
                inst.groove = it->second;
        }
}
