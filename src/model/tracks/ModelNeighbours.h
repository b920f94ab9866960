// The services of other subsystems that the object, sample and lane code of the data model
// calls: plug-in host, effect chain, object editor, DirectX graphs, curves, routing, surround,
// playback blocks, MIDI, mixer, arranger, skins and program features. Their owners are built
// later; until then each call has a neutral default (nothing attached, nothing to show) and
// the owner installs its function at start-up (or a test installs a probe).
//
// Threads: installed once before other threads run; read without a lock.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct AutomationCurve;
struct PanSurTrack;

namespace halmora::model
{
struct ModelNeighbours
{
    // ---- program and GUI --------------------------------------------------------------
    bool (*isFeatureEnabled)(int32_t feature);                      // default false
    int32_t (*getSkinMetric)(int32_t metric);                       // default 0
    void (*redrawProjectView)(ProjektInfo* projekt);                // default nothing
    void (*refreshTrackChannelStrip)(ProjektInfo* projekt, SampleInfo* track);
    int32_t (*getChannelGroup)(SampleInfo* track, int32_t mode);   // default 0: no group
    // Counts a diagnostic message (never shown). Default: the data model's hook
    // (ModelHooks::countDiagnostic), the one counter the lowest model code reaches.
    void (*countDiagnostic)(const char* text);

    // ---- releasing an object's attached data --------------------------------------------
    void (*releaseInstrumentState)(PlayListEntry* object);
    void (*removeAllPlugins)(PlayListEntry* object, uint64_t mode);
    void (*freeObjectEffectChain)(PlayListEntry* object);
    void (*clearObjectEditorFor)(PlayListEntry* object);
    void (*removeDxGraph)(PlayListEntry* object, int32_t index, bool flag1000);
    void (*freeObjectCurves)(PlayListEntry* object);
    void (*freeRouteTable)(PlayListEntry* object);
    void (*destroySurroundPan)(PlayListEntry* object);
    void (*freeEqBlock)(PlayListEntry* object);                     // closes its editor first
    void (*releaseDynamics)(PlayListEntry* object);                 // state and editors

    // ---- copying an object's attached data ----------------------------------------------
    void (*continueInstrumentState)(PlayListEntry* target, PlayListEntry* source);
    void (*shareInstrumentState)(PlayListEntry* target, PlayListEntry* source);
    void (*copyMidiProject)(ProjektInfo* projekt, PlayListEntry* target, ProjektInfo* source);
    bool (*copyEqBlock)(PlayListEntry* target, const PlayListEntry* source);
    bool (*copyDynamicsBlock)(PlayListEntry* target, const PlayListEntry* source, int32_t mode);
    void (*copyDxGraph)(PlayListEntry* target, const PlayListEntry* source, int32_t index);
    void (*copyPluginArray)(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source,
                            DWORD flags, SampleInfo* track, ProjektInfo* sourceProjekt);
    void (*copyEffectChain)(PlayListEntry* target, const PlayListEntry* source, DWORD copyFlags);
    void (*copyRouteTable)(PlayListEntry* target, const PlayListEntry* source);
    void (*copySurroundPan)(PlayListEntry* target, const PlayListEntry* source);
    // The reference count of a route's own surround panner (route tables share panners).
    void (*retainSurroundPanner)(PanSurTrack* panner);
    void (*releaseSurroundPanner)(PanSurTrack* panner);

    // ---- curves of objects --------------------------------------------------------------
    // The curve after `after` (null: the first) in the object's curve list. Default: none.
    AutomationCurve* (*nextObjectCurve)(PlayListEntry* object, AutomationCurve* after);
    int32_t (*curveId)(const AutomationCurve* curve);
    // The object's curve of an id; created when asked (pass 0), else only found.
    AutomationCurve* (*objectCurve)(ProjektInfo* projekt, PlayListEntry* object, int32_t id, bool create);
    // The partner of a paired curve: direction +1, -1 or 0 and the partner's id.
    int32_t (*pairedCurve)(const AutomationCurve* curve, int32_t* partnerId);
    void (*copyCurvePoints)(AutomationCurve* target, const AutomationCurve* source, int64_t offset);
    void (*copyCurveViaStore)(ProjektInfo* storeOwner, AutomationCurve* target, const AutomationCurve* source);
    void (*rebuildDerivedCurve)(ProjektInfo* projekt, PlayListEntry* object, AutomationCurve* curve,
                                int32_t partnerId);
    // The curve a linked curve (flag 0x800) stands for, or null.
    AutomationCurve* (*linkedCurve)(AutomationCurve* curve);
    // Marks target as linked (flag 0x800) to `to` and raises to's link count.
    void (*linkCurve)(AutomationCurve* target, AutomationCurve* to);

    // ---- tracks -------------------------------------------------------------------------
    // Gives a new track the start values of the MIDI, mixer-table and surround code (MIDI
    // devices, the four table values, surround pan data). Default: devices 0, values 1.
    void (*initTrackRecords)(SampleInfo* track);
    // Releases what a deleted track holds for other subsystems: MIDI record, routing table,
    // score settings, track window, ARA data, curve points and curves, processing entries,
    // wave colours, the project's master-channel reference, optional buffers.
    void (*releaseTrackRecords)(ProjektInfo* projekt, SampleInfo* track);

    // ---- curve lanes --------------------------------------------------------------------
    bool (*isTrackUsable)(SampleInfo* track, DWORD exclusion);       // default true
    bool (*trackHasCurveOfKind)(SampleInfo* track, int32_t kind);    // default false
    bool (*testTrackRecordState)(SampleInfo* track, DWORD query, int32_t kind);
    void (*showTrackCurve)(ProjektInfo* projekt, SampleInfo* track, int32_t kind);
    bool (*displayOptionLanes)();                                    // display option bit 1
    // Kinds of the track's curves, in list order, that carry curve flag bit 1 (shown).
    int32_t (*activeTrackCurveKinds)(SampleInfo* track, int32_t* kinds, int32_t maxKinds);
    void (*removeCurveLane)(ProjektInfo* projekt, SampleInfo* track, int32_t kind);
    void (*setCurrentTrack)(ProjektInfo* projekt, SampleInfo* track);
    void (*runLaneCommand)(ProjektInfo* projekt);
};

const ModelNeighbours& Neighbours();
// Installs new services (a null member keeps its default) and returns the previous set.
ModelNeighbours InstallNeighbours(const ModelNeighbours& services);
ModelNeighbours DefaultNeighbours();

constexpr int32_t kFeatureTrackLanes = 136;
} // namespace halmora::model
