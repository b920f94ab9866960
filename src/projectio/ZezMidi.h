// MIDI material in the project file: the embedded MIDI sequences ("mpli" with one "mprj" per
// sequence), the drum maps ("mdrl", a "mdrm" and 128 "mdri" per map) and the groove
// templates the drum-map instruments use ("mgtl" with one "mgth" per template).
//
// A sequence is a project of its own in the project's MIDI list (pi_MidiList); its events and
// system-exclusive blocks, and the drum maps with their instruments, are held here as the file
// lays them out until the MIDI code that owns these records is built. The drum-map and
// instrument records stay whole (their values belong to the drum-map code); only the fields
// this file needs are named.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "projectio/ZezFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

constexpr FOURCC ZEZ_ID_MIDI = MakeZezId("mpli");
constexpr FOURCC ZEZ_ID_MIDI_SEQUENCE = MakeZezId("mprj");
constexpr FOURCC ZEZ_ID_MIDI_HEADER = MakeZezId("mphd");
constexpr FOURCC ZEZ_ID_MIDI_EVENT = MakeZezId("mevt");
constexpr FOURCC ZEZ_ID_SYSEX = MakeZezId("sysx");
constexpr FOURCC ZEZ_ID_SYSEX_FLAGS = MakeZezId("sxfl");
constexpr FOURCC ZEZ_ID_SYSEX_ENTRY = MakeZezId("sxen");
constexpr FOURCC ZEZ_ID_SYSEX_HEADER = MakeZezId("sxeh");
constexpr FOURCC ZEZ_ID_SYSEX_DATA = MakeZezId("sxed");
constexpr FOURCC ZEZ_ID_DRUMMAPS = MakeZezId("mdrl");
constexpr FOURCC ZEZ_ID_DRUMMAP = MakeZezId("mdrm");
constexpr FOURCC ZEZ_ID_DRUM_INSTRUMENT = MakeZezId("mdri");
constexpr FOURCC ZEZ_ID_GROOVES = MakeZezId("mgtl");
constexpr FOURCC ZEZ_ID_GROOVE = MakeZezId("mgth");
constexpr FOURCC ZEZ_ID_GROOVE_HEADER = MakeZezId("mgtd");
constexpr FOURCC ZEZ_ID_GROOVE_POINT = MakeZezId("mgtb");
constexpr FOURCC ZEZ_ID_GROOVE_NAME = MakeZezId("mgtn");

#pragma pack(push, 1)
struct ZezMidiHeader
{
    LONG zmh_Number;       // 1..n, given by the writer
    char zmh_Name[260];
    LONG zmh_Numerator;
    LONG zmh_Denominator;
    double zmh_Tempo;
    LONG zmh_Ticks;
    LONG zmh_EventCount;
    LONG zmh_Length;       // samples, low 32 bits
    LONG zmh_Take;         // take number (track offset in older readers); 0 none
    DWORD zmh_Flags;       // bit 0: the sequence's display flag
    LONG zmh_Zero;
};
struct ZezMidiEvent
{
    uint16_t zme_Units;     // position record: whole units
    BYTE zme_Pad2[2];
    uint16_t zme_Thousandths;
    BYTE zme_Pad6[2];
    LONG zme_Value8;
    LONG zme_Value12;
    double zme_Exact;       // exact position; reader default -1
    double zme_Value24;     // reader default -1
    BYTE zme_Bytes[4];
    LONG zme_Value36;
    int64_t zme_Value40;
};
#pragma pack(pop)
static_assert(sizeof(ZezMidiHeader) == 304);
static_assert(offsetof(ZezMidiHeader, zmh_Numerator) == 264);
static_assert(offsetof(ZezMidiHeader, zmh_Tempo) == 272);
static_assert(offsetof(ZezMidiHeader, zmh_Flags) == 296);
static_assert(sizeof(ZezMidiEvent) == 48);
static_assert(offsetof(ZezMidiEvent, zme_Exact) == 16);
static_assert(offsetof(ZezMidiEvent, zme_Bytes) == 32);
static_assert(offsetof(ZezMidiEvent, zme_Value40) == 40);

constexpr DWORD ZEZ_SEQUENCE_DISPLAY = 0x10; // pi_Flags2 of a sequence; also keeps an unused one

struct ZezSysexBlock
{
    LONG value0 = 0;
    LONG kind = -1;
    LONG value8 = 0;
    std::vector<BYTE> data;
};

struct ZezMidiSequence
{
    LONG number = 0;    // as read; the writer numbers the sequences it writes 1..n
    LONG take = 0;
    std::vector<ZezMidiEvent> events;
    bool haveSysex = false;
    DWORD sysexFlags = 0;
    std::vector<ZezSysexBlock> blocks;
};

struct ZezGroovePoint
{
    int64_t value0 = 0;
    int64_t value8 = 0;
    BYTE value16 = 0;
    BYTE value20 = 0;
    bool operator==(const ZezGroovePoint&) const = default;
};

struct ZezGroove
{
    int64_t value8 = 0;
    LONG value16 = 4;
    LONG value20 = 4;
    std::vector<ZezGroovePoint> points;
    std::string name;     // 399 bytes at most
    // Equal templates are one template in the file; the number is not part of it.
    bool SameAs(const ZezGroove& o) const
    {
        return value8 == o.value8 && value16 == o.value16 && value20 == o.value20 && points == o.points &&
               name == o.name;
    }
};

constexpr DWORD ZEZ_DRUMMAP_SIZE = 332;
constexpr DWORD ZEZ_DRUM_INSTRUMENT_SIZE = 496;
constexpr int ZEZ_DRUM_NOTES = 128;
constexpr LONG ZEZ_FIRST_SAVED_DRUMMAP = 3; // maps below are built in and not written
namespace zez_drum
{
constexpr size_t kMapName = 0;       // char[64], not necessarily terminated
constexpr size_t kMapNumber = 64;
constexpr size_t kNoteTable = 72;    // 128 bytes
constexpr size_t kInstrumentName = 2; // char[127]
constexpr size_t kVelocityScale = 232; // percent; reader default 100
constexpr size_t kSameValue156 = 156;
constexpr size_t kSameValue160 = 160;
constexpr size_t kConstant168 = 168;   // 1536
constexpr size_t kGrooveNumber = 492;
} // namespace zez_drum

struct ZezDrumInstrument
{
    std::vector<BYTE> record = std::vector<BYTE>(ZEZ_DRUM_INSTRUMENT_SIZE, 0);
    bool hasGroove = false;
    ZezGroove groove;
};

struct ZezDrumMap
{
    std::vector<BYTE> record = std::vector<BYTE>(ZEZ_DRUMMAP_SIZE, 0);
    std::array<ZezDrumInstrument, ZEZ_DRUM_NOTES> instruments;
};

// A new drum-map instrument record as the drum-map code fills it: velocity scale 100 %,
// the constant at 168.
ZezDrumInstrument NewZezDrumInstrument();
LONG ZezDrumMapNumber(const ZezDrumMap& map);

// A sequence appended to the project's MIDI list (sample rate 44100) with its side record.
ProjektInfo* AddZezMidiSequence(ProjektInfo* projekt, int64_t length, const char* name);
ZezMidiSequence& ZezMidiSequenceData(const ProjektInfo* sequence);
std::vector<ZezDrumMap>& ZezDrumMaps(const ProjektInfo* projekt);

// Writers: each writes nothing and returns 1 when the project has no such data; 0 on the first
// failed chunk.
int WriteZezMidiSequences(ProjektInfo* projekt, const char* path, HMMIO file);
int WriteZezDrumMaps(ProjektInfo* projekt, const char* path, HMMIO file);
bool WriteZezGrooveTemplate(const ZezGroove& groove, LONG number, const char* path, HMMIO file);

// Readers over a chunk's data as read (bounded by the chunk). Each returns false with a reason
// in `failure` when the load must stop.
bool ReadZezMidiSequences(ProjektInfo* projekt, const std::vector<BYTE>& mpli, const char** failure);
bool ReadZezDrumMaps(ProjektInfo* projekt, const std::vector<BYTE>& mdrl, const char** failure);
// "mgtl": the templates with their numbers, handed to the instruments by FinishZezDrumMaps.
using ZezGrooveTable = std::vector<std::pair<LONG, ZezGroove>>;
bool ReadZezGrooves(ZezGrooveTable& table, const std::vector<BYTE>& mgtl, const char** failure);
// After the whole file: every instrument with a template number gets a copy of that template.
void FinishZezDrumMaps(ProjektInfo* projekt, const ZezGrooveTable& table);
