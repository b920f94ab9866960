// What the data model and the project file code ask of the routing code: the mixer channel record
// of every track (made with new projects, taken over from loaded project files, released with its
// track), the master channel, bus and aux numbers, and the routes that curves and the record state
// follow. The routing code installs its functions at start-up (app/EngineWiring); until then each slot
// is a pending stand-in. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

namespace halmora
{
// A track's pan as the matrix uses it: flags 0x10 the surround panner decides, 0x20 two
// plain values (value1, value2 in Q15 above unity); else pan -32768..32767 and a width;
// the low two bits the channel mode (1 mono from the left, 2 from the right, 3 swapped).
struct MonitorPan
{
    uint32_t flags = 0;
    int32_t value1 = 0, value2 = 0;
    int32_t pan = 0;
    int32_t width = 0;
};
// A route (send) of a track to another track as the monitoring matrix uses it: its kind (0, 2
// or 1024), target track index, gain and pan.
struct MonitoringRoute
{
    int32_t kind = 0;
    int32_t target = -1;
    float gain = 1.0f;
    MonitorPan pan;
    bool enabled = true;
};
} // namespace halmora

namespace halmora::seams
{
struct RoutingServices
{
    // ---- channel records of tracks --------------------------------------------------------------
    // Gives the tracks and master of a new virtual project their channels and default output routing.
    void (*setUpDefaultRouting)(ProjektInfo* projekt, bool useTemplate);
    // Marks the master track's channel record as the master channel and returns it; null: no channel records.
    void* (*makeMasterChannel)(ProjektInfo* projekt, SampleInfo* track);
    // A bus track's channel record is the master channel. Stand-in: it is the project's master record.
    bool (*isMasterChannel)(ProjektInfo* projekt, SampleInfo* track);
    // The pan of the track's channel (-32768 .. 32768).
    void (*setTrackPan)(SampleInfo* track, int32_t pan);
    // Frees the track's channel record and its routes (the track is deleted).
    void (*releaseTrackChannel)(ProjektInfo* projekt, SampleInfo* track);
    // Clears the routing of all tracks and of the master (deletion).
    void (*resetProjectRouting)(ProjektInfo* zez);
    // After a load: every track gets its channel from the fields the project file kept, the project its
    // master.
    void (*takeOverChannels)(ProjektInfo* projekt);
    // Before a save: the channels' values become the kept fields of the project file.
    void (*handBackChannels)(ProjektInfo* projekt);

    // ---- numbers and routes ---------------------------------------------------------------------
    // A bus track's bus number. Stand-in: its display number + 1.
    int32_t (*busNumber)(SampleInfo* track);
    // A test of the track's record state.
    bool (*testTrackRecordState)(SampleInfo* track, DWORD query, int32_t kind);
    // Finds the surround master track again after a restore.
    void (*surroundMasterTrack)(ProjektInfo* projekt);
    // The tracks a track's change reaches through its routes (TrackRoutesTo); their count.
    int32_t (*linkedTracks)(ProjektInfo* projekt, SampleInfo* track, SampleInfo** tracks, int32_t max);
    // The track's routes in chain order for the monitoring matrix; the count (at most capacity).
    int32_t (*monitoringRoutes)(ProjektInfo* projekt, SampleInfo* track, MonitoringRoute* out, int32_t capacity);
    // Sets a track's route to `target` (mode 1; kind 1 the master, 4 or 5 an output port): the main output
    // follows, the mixer and the views are told.
    void (*setTrackRoute)(ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t mode, int32_t kind);
    // Whether the track routes to the target track index (GetTrackRoutingState; kind 2: any
    // route that carries its signal there); 0 not.
    int32_t (*trackRoutingState)(ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t kind);
    // Asks "Routing conflict.\nAdapt devices?" when tracks use devices beyond the device counts.
    void (*checkRoutingAgainstDevices)();
    // The output latency (two words) of the unit a track's output route ends in; false when none.
    bool (*trackOutputLatency)(ProjektInfo* project, SampleInfo* track, int32_t* latency);
    // Sets a track's automation mode (-256 toggles it as the automation command does); the new mode.
    int32_t (*setTrackAutomationMode)(ProjektInfo* projekt, SampleInfo* track, int32_t mode);

    // ---- curve selection ------------------------------------------------------------------------
    // Makes a curve (-1 none) the visible curve of the object, or without object of the track
    // (option bits of routing/CurveAutomationState.h).
    void (*setVisibleCurve)(ProjektInfo* projekt, SampleInfo* track, int32_t id, PlayListEntry* object,
                            DWORD options);
    // Before a plug-in array changes: the plug-in slot curves of the object (or the track) keep
    // the instance ids of the plug-ins in their slots.
    void (*syncEffectPluginIds)(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object);
    // After it changed: the curves follow their plug-ins to their new slots or go with them.
    void (*resyncEffectCurves)(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object);
    // ---- the master sections the arranger switches ------------------------------------------------
    // The effect of a master chain with an effect id (created when asked), or null; whether a
    // master section holds data (the section-data test).
    void* (*masterEffect)(ProjektInfo* projekt, int32_t effectId, bool create, int32_t bus);
    bool (*masterSectionHasData)(ProjektInfo* projekt, int32_t code, int32_t bus);
};

template <> ServiceTable<RoutingServices>& Storage<RoutingServices>();
inline const RoutingServices& Routing()
{
    return Storage<RoutingServices>().Get();
}
} // namespace halmora::seams
