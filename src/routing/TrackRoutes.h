// The routes of tracks: what a track's main output is (mc_Output with the bus bit
// SITY_OUTPUT_TO_BUS of its state word), the further routes of its channel's table (sends,
// extra outputs, side-chain feeds), the queries the mixer, the track heads and the dialogs make
// of them, the bus state of tracks, and keeping track references valid when tracks are
// inserted, deleted or moved.
//
// Threads: main thread. The engine copies what it plays from the tables when a playback is
// prepared.
#pragma once

#include "model/tracks/TrackRouteTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct AutomationCurve;

namespace halmora::routing
{
// SetTrackRoute's types and states.
enum : int32_t
{
    RouteTypeOutput = 1,
    RouteTypeBus = 2,
    RouteTypeBusDirect = 3,
    RouteTypeMasterOutput = 4,
    RouteTypeMasterDevice = 5,
    RouteStateExclusive = 8,
};
// GetTrackRoutingState's queries.
enum : int32_t
{
    RouteQueryBus = 2,
    RouteQueryBusDirect = 3,
    RouteQueryMaster = 4,
    RouteQueryOutput = 5,
    RouteQueryAny = 6,
    RouteQueryBusWithSwitch = 258,
};
// RemapTrackReferences' modes.
enum : uint32_t
{
    RemapInsert = 0x1,
    RemapDelete = 0x2,
    RemapMove = 0x4,
    RemapMainOutputsOnly = 0x10,
    RemapEntriesOnly = 0x20,
    RemapCheckOnly = 0x10000,
};
constexpr DWORD kStateNotInLists = 0x100000; // si_TypeFlags: excluded from routing lists

// The entry of `target` and kind in the table of the track's own channel.
TrackRoute* GetTrackRoute(SampleInfo* track, int32_t target, bool create, int32_t* slot, uint32_t kind,
                          int32_t creationFlags);
// Frees every slot of `kind` (flags & 0x948; -1 any) to `target` (-1 any); flags are kept for a
// specific non-zero kind.
void ClearTrackRoutes(TrackRouteTable** table, int32_t target, int32_t kind);
// Switches an entry on (gain 1 when silent), off (state 0) or toggles it (negative). True when
// the route is on afterwards.
bool SetRouteEntryState(ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t state, uint32_t kind,
                        int32_t creationFlags);
// Sets the track's main output or an additional route (types and states above).
void SetTrackRoute(ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t state, int32_t type);
// -1 the main output matches, 0 nothing, else the matching slot + 1 (its flags to *flags).
int32_t GetTrackRoutingState(ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t query, DWORD* flags);
// The sender's send (direction > 0 side-chain feeds only, < 0 none of them; <= 0 also the
// objects' tables) to the receiver: slot + 1 with its flags, or 0.
int32_t GetTrackSendTo(SampleInfo* sender, SampleInfo* receiver, int32_t direction, DWORD* flags);
bool TableHasActiveRoute(const TrackRouteTable* table, int32_t flagFilter, int32_t objectFilter);
// The source feeds the receiver's side-chain (made a pre-fader feed at unity), or stops.
int32_t ToggleSideChainSource(ProjektInfo* projekt, SampleInfo* receiver, int32_t sourceIndex, int32_t state);
// A free send slot moved: it takes the next AUX bus the table does not reach yet.
int32_t AssignNextAuxBus(ProjektInfo* projekt, TrackRouteTable** table, int32_t slot);
// Keeps main outputs, table targets and the channels' one-based references (VCA) valid when
// tracks first..last were inserted or deleted, or `count` tracks moved from first to last.
// 0 when the user cancelled a conflict (check only), else 1.
int32_t RemapTrackReferences(ProjektInfo* projekt, int32_t first, int32_t last, uint32_t mode, int32_t count);
// Every entry naming a track keeps its target's identifier and name (before tracks are copied).
void StoreRouteTargetIdentities(ProjektInfo* projekt, SampleInfo* track);
void SetAllRouteMarks(TrackRouteTable* table, bool on);
// The send goes back to post-fader and stops taking the track's panning.
void ClearRouteSendPoint(TrackRoute* entry);

// ---- bus state ----------------------------------------------------------------------------------
int32_t GetBusOutputTarget(const SampleInfo* track);
// mode 1 sets, 0 clears, -1 toggles (any bit set counts as set). A folder made a submix bus takes
// its direct child tracks.
void SetTrackStateFlags(SampleInfo* track, DWORD bits, int32_t mode);
int32_t CountTracksWithStateFlags(ProjektInfo* projekt, DWORD bits);
SampleInfo* GetAuxBusTrack(ProjektInfo* projekt, int32_t n);
int32_t GetSubmixBusNumber(ProjektInfo* projekt, SampleInfo* track);
int32_t CountSubmixBuses(ProjektInfo* projekt);
// The track's automation mode against a query (0, 4096, 8192, 0x4000 with a curve id, or a mode).
bool TestTrackAutomationMode(ProjektInfo* projekt, SampleInfo* track, int32_t query, int32_t curveId);
} // namespace halmora::routing
