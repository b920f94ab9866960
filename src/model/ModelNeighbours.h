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
    void (*countDiagnostic)(const char* text);                      // default nothing
    void (*notifyPlayListEntryChanged)(ProjektInfo* projekt, PlayListEntry* object, int32_t type);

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

    // ---- curves of objects --------------------------------------------------------------
    // Copies the object curves of source onto target (the curve passes of the assignment);
    // returns the last pass run (0 or 1). Default: no curves, 0.
    int32_t (*copyObjectCurves)(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source,
                                DWORD flags, ProjektInfo* sourceProjekt, PlayListEntry* reference);

    // ---- curve lanes --------------------------------------------------------------------
    bool (*isTrackUsable)(SampleInfo* track, DWORD exclusion);       // default true
    bool (*trackHasCurveOfKind)(SampleInfo* track, int32_t kind);    // default false
    bool (*testTrackRecordState)(SampleInfo* track, DWORD query, int32_t kind);
    void (*showTrackCurve)(ProjektInfo* projekt, SampleInfo* track, int32_t kind);
    bool (*displayOptionLanes)();                                    // display option bit 1
};

const ModelNeighbours& Neighbours();
// Installs new services (a null member keeps its default) and returns the previous set.
ModelNeighbours InstallNeighbours(const ModelNeighbours& services);
ModelNeighbours DefaultNeighbours();

constexpr int32_t kFeatureTrackLanes = 136;
} // namespace halmora::model
