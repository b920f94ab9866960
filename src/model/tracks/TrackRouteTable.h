// The route table of a mixer channel, an object, an instrument track's outputs or a track
// settings block: a growable array of routes (sends, side-chain feeds, bus and device outputs,
// the main-output level and the monitoring feeds). The record lives in the data model because
// tracks, objects and mixer channels own it and the model frees it with them; the routing code
// gives the entries their meaning in a project (which routes a track has, renumbering...).
//
// Threads: the main thread creates, grows and frees tables; the render threads only read them.
// A grown or copied table is a new allocation: the owner's pointer changes, so a reader holding
// the old table must have left it before the old one is freed (the play-buffer lock).
#pragma once

#include <cstdint>

struct PanSurTrack;

// The pan settings of a send: all four zero means the send is not panned.
struct TrackRoutePan
{
    uint32_t tp_Flags; // 0x1000: the send takes the track's own panning
    int32_t tp_LawDepth;
    float tp_Pan;
    float tp_Extra;
};

// One slot; 64 bytes.
struct TrackRoute
{
    int32_t tr_Target;       // track index, unit index with ROUTE_OUTPUT, special target; -1 free
    uint32_t tr_Flags;       // ROUTE_*
    float tr_Gain;           // linear; below 1e-5 counts as silent
    TrackRoutePan tr_Pan;
    void* tr_PanEditor;      // the send's open stereo pan editor (run time only)
    int64_t tr_TargetId;     // identity of the target track, stored before tracks are copied
    char* tr_TargetName;     // its name (owned, model allocator type 18), or null for empty
    PanSurTrack* tr_SurroundPanner; // shared by reference count; null: the track's panner
};
static_assert(sizeof(TrackRoute) == 64, "route table entries are 64 bytes");

// Header of one allocation (type 18): rt_Count entries follow it.
struct TrackRouteTable
{
    int32_t rt_Count; // entry slots; at least 4 and a multiple of 4 once created or grown
    uint32_t rt_Flags; // RT_BYPASS_SENDS, RT_OFF_WHILE_TRACK_FLAG
    TrackRoute* Entries() { return reinterpret_cast<TrackRoute*>(this + 1); }
    const TrackRoute* Entries() const { return reinterpret_cast<const TrackRoute*>(this + 1); }
};
static_assert(sizeof(TrackRouteTable) == 8, "entries follow an 8-byte header");

enum : uint32_t
{
    // rt_Flags
    RT_BYPASS_SENDS = 0x1,        // entries that are neither bus nor output routes count as off
    RT_OFF_WHILE_TRACK_FLAG = 0x2, // no route renders while the track's flag 0x80000 is set
    // tr_Flags
    ROUTE_OFF = 0x0001,
    ROUTE_PRE = 0x0002,
    ROUTE_OBJECT_OUTPUT = 0x0008,
    ROUTE_INSTR_LEFT = 0x0010,
    ROUTE_INSTR_RIGHT = 0x0020,
    ROUTE_SIDECHAIN = 0x0040,
    ROUTE_BUS = 0x0100,
    ROUTE_POINT_J = 0x0200,
    ROUTE_DIRECT = 0x0400,
    ROUTE_OUTPUT = 0x0800,
    ROUTE_MARK = 0x2000,
    ROUTE_MASTER = 0x4000,
    ROUTE_KIND_MASK = 0x0908,       // what identifies a route besides its target
    ROUTE_CLEAR_MASK = 0x0948,      // the kind plus ROUTE_SIDECHAIN
    ROUTE_SEND_POINT_MASK = 0x0602, // 0 post-fader, ROUTE_PRE, ROUTE_DIRECT, ROUTE_POINT_J
};

// Special targets.
constexpr int32_t kRouteFree = -1;
constexpr int32_t kRouteNoMasterOutput = -2;
constexpr int32_t kRouteMainOutput = -3;
constexpr int32_t kRouteSavedInstrument = -4;
constexpr int32_t kRouteSoloMonitor = -256;
constexpr int32_t kRouteMonitorSource = -257;
constexpr float kRouteSilentGain = 1e-5f;

// Makes *table `count` slots long, rounded up to a multiple of 4 and at least 4, creating it
// when null; new slots are free, surround panners are shared with the old table. A count of 0 or
// less does nothing. False when memory is short: the old table then stays (its routes are not
// lost with it).
bool ResizeTrackRouteTable(TrackRouteTable** table, int32_t count);
// Gives *destination a copy of source (null: no table); the old destination table is freed.
// Names are copied; the copy has no surround panners.
void CopyTrackRouteTable(TrackRouteTable** destination, const TrackRouteTable* source);
// Releases every entry and frees the table; *table becomes null.
void FreeTrackRouteTable(TrackRouteTable** table);
// Copies one entry over another (whose name and panner are released first); with sharePanner
// the destination shares the source's surround panner, else it has none.
void CopyTrackRoute(TrackRoute* destination, const TrackRoute* source, bool sharePanner);
// Empties the name and releases the surround panner; the slot keeps its other fields.
void ReleaseTrackRoute(TrackRoute* entry);
// Resets a slot to a free one (target -1, everything else zero), releasing what it held.
void ResetTrackRoute(TrackRoute* entry);
// Stores the target track's name in the entry (null or "" empties it). False when memory is short.
bool SetTrackRouteTargetName(TrackRoute* entry, const char* name);
// True when the route is switched off: its own ROUTE_OFF, or the table's RT_BYPASS_SENDS for an
// entry that is neither a bus route nor an output route.
bool IsRouteOff(const TrackRoute* entry, uint32_t tableFlags);
// The first entry of `target` (-1: any target but the main-output entry) whose kind
// (ROUTE_KIND_MASK) equals `kind`; with create a free
// slot (or a new one) becomes that route with flags `creationFlags` (-1: the kind) and the
// start gain (1.0 for targets -256 and below, else 0.0). *slot is its index, -1 when none.
TrackRoute* FindTrackRouteSlot(TrackRouteTable** table, int32_t target, bool create, int32_t* slot,
                               uint32_t kind, int32_t creationFlags);
