// What the arranger's model asks of subsystems above it or not built yet: one table per owner.
// Every member has a marked pending default (ArrangerNeighbours.cpp) until its owner installs
// its function at start-up (app/EngineWiring). A member left null at installation keeps its
// default.
//
// Threads: installed once before other threads run; read without a lock; main thread only.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct AutomationCurve;

namespace halmora::arranger
{
// Stretch maps and effect values of objects (playback's stretch mapping with the effect chain,
// the offline effects' stretch application).
struct StretchServices
{
    // Whether the object maps source positions through a stretch map (mask 2). Pending: false.
    bool (*usesStretchMap)(PlayListEntry* object);
    // The stretched position of a plain source position. Pending: position x stretch factor.
    double (*mapPosition)(PlayListEntry* object, int64_t sourcePosition);
    // Applies the object's stretch factor to its effects. Pending: nothing.
    void (*applyStretchFactor)(PlayListEntry* object);
    // The object's volume setter of the effect chain (option 0x4001: a stretch factor).
    void (*setObjectVolume)(PlayListEntry* object, double value, DWORD option);
};

// Edit operations (project length, splits, content end) and the sequence events of a source.
struct EditServices
{
    void (*setProjectLength)(ProjektInfo* projekt, int64_t length);
    // Splits the objects of a track (all tracks for null) that straddle position.
    int32_t (*splitObjectsAtPosition)(ProjektInfo* projekt, SampleInfo* track, int64_t position, DWORD options);
    // The end of the last object of the project, or -1.
    int64_t (*contentEnd)(ProjektInfo* projekt);
    // Adds seconds to the time of every event of a sequence source project.
    void (*shiftSequenceEvents)(ProjektInfo* source, PlayListEntry* object, double seconds);
};

// Automation curves of tracks and objects.
struct CurveServices
{
    // Curve points that belong to moved objects follow them by delta.
    void (*shiftCurvesWithObjects)(ProjektInfo* projekt, int64_t delta);
    // The curve's value at a position (the curve value encoding). Pending: 0.
    double (*valueAt)(AutomationCurve* curve, int64_t position);
    // Inserts a point; flags are the point flags. Pending: nothing inserted, false.
    bool (*insertPoint)(AutomationCurve* curve, int64_t position, double value, DWORD flags);
    // Rebuilds an object's fade curve (kind 17 fade-in, 18 fade-out) from its working length.
    void (*rebuildFadeCurve)(PlayListEntry* object, int32_t kind);
};

// The mixer's side of solo and mute, and its master strip.
struct MixerServices
{
    // Marks or clears the track's first mixer channel as soloed.
    void (*setChannelSoloed)(SampleInfo* track, bool soloed);
    void (*updateMasterControls)(ProjektInfo* projekt);
    // The output stage's solo routing after the solo state changed.
    void (*refreshSoloRouting)(ProjektInfo* projekt);
};

// Views, rulers, toolbars and the video monitor.
struct ViewServices
{
    void (*redrawTrack)(ProjektInfo* projekt, SampleInfo* track);
    void (*paintArrangement)(ProjektInfo* projekt);
    void (*paintTimeRulers)(ProjektInfo* projekt);
    void (*updateWindowTitle)(ProjektInfo* projekt);
    // The step toolbar shows bars and beats. Pending: false.
    bool (*isStepToolbarMusical)();
    // The parameter text of the running macro step, or null. Pending: null.
    const char* (*macroParameter)();
    void (*repositionVideo)(ProjektInfo* projekt, int64_t start, int64_t end);
};

const StretchServices& Stretch();
const EditServices& Edit();
const CurveServices& Curves();
const MixerServices& Mixer();
const ViewServices& View();
StretchServices InstallStretchServices(const StretchServices& services);
EditServices InstallEditServices(const EditServices& services);
CurveServices InstallCurveServices(const CurveServices& services);
MixerServices InstallMixerServices(const MixerServices& services);
ViewServices InstallViewServices(const ViewServices& services);
} // namespace halmora::arranger
