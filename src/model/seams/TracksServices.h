// What the data model asks of the curve and automation code and the track and project dialogs:
// object and track curves and their points, the fader law of curves, track settings copied by undo, the
// draw-mode and display defaults of new tracks, the default time unit and the template project. The
// curve code installs its functions at start-up (app/EngineWiring); until then each slot is a pending
// stand-in. Main thread unless a slot says otherwise.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
struct AutomationCurve;
struct CurveList;

namespace halmora::seams
{
struct TracksServices
{
    // ---- new projects and tracks ----------------------------------------------------------------
    // The display time unit of a new project (7: CD time).
    int32_t (*defaultTimeUnit)();
    // The two display defaults of a new track.
    void (*initTrackDisplay)(ProjektInfo* projekt, SampleInfo* track);
    // The loaded default template project, or null.
    ProjektInfo* (*templateProjekt)();
    // The naming mode of tracks' record files.
    int32_t (*trackFileNamingMode)();
    // Rebuilds a track's record file name.
    void (*buildTrackFileName)(ProjektInfo* projekt, SampleInfo* track);
    // Copies track settings selected by flag bits (undo).
    void (*copyTrackSettings)(SampleInfo* target, SampleInfo* source, DWORD selection, DWORD mask);
    // Copies the per-track data of all tracks (undo).
    void (*copyPerTrackData)(ProjektInfo* target, ProjektInfo* source, DWORD selector);
    // Prepares the alternative-track data (complete save).
    void (*prepareAlternativeTracks)(ProjektInfo* zez);
    // Copies the alternative-track data (complete save).
    void (*copyAlternativeTracks)(ProjektInfo* zez, const char* target);
    // An action on a track's plug-in slot (8: open the editor).
    void (*trackFxSlotAction)(ProjektInfo* projekt, SampleInfo* track, int32_t slot, int32_t action,
                              DWORD flags);

    // ---- track curves ---------------------------------------------------------------------------
    // Frees the track's curve processing entries (deletion); the model frees the curves.
    void (*releaseTrackCurves)(SampleInfo* track);
    // Frees the curve-set objects of the project's master curve block.
    void (*freeMasterCurveSets)(ProjektInfo* projekt);
    // The track's curve with that id (made when asked), or null.
    AutomationCurve* (*findTrackCurve)(SampleInfo* track, int32_t curveId, int32_t create);
    // The value of a track's curve at a position.
    int32_t (*curveValueAt)(ProjektInfo* projekt, SampleInfo* track, int64_t position, int32_t curveId);
    // Control path: queues a captured value for a curve at a position (no lock, no allocation).
    void (*writeCurveValue)(AutomationCurve* curve, int64_t position, int32_t value);
    // Clears the curve's points inside the range.
    void (*setCurveValueOverRange)(ProjektInfo* projekt, SampleInfo* track, int64_t from, int64_t to,
                                   int32_t curveId, AutomationCurve* curve);
    // Inserts or updates one point.
    void (*insertCurvePoint)(SampleInfo* track, int64_t position, int32_t value, int32_t curveId,
                             AutomationCurve* curve);
    // Main thread. Copies the track's curves for the playback engine into snapshot (points from
    // position to position + length; a negative length: all), recycling the points of reuse.
    void (*snapshotTrackCurves)(ProjektInfo* projekt, SampleInfo* track, int64_t position, int64_t length,
                                CurveList* snapshot, CurveList* reuse, bool controllersOnly);
    // The kinds of the track's active curves; their count.
    int32_t (*activeTrackCurveKinds)(SampleInfo* track, int32_t* kinds, int32_t maxKinds);
    // Makes a track's curve visible when the record state asks for it.
    void (*showTrackCurve)(ProjektInfo* projekt, SampleInfo* track, int32_t kind);

    // ---- object curves --------------------------------------------------------------------------
    // A new object's curves.
    void (*initObjectCurves)(ProjektInfo* projekt, PlayListEntry* object);
    // Copies a curve through the project's curve store (equal curves are linked).
    void (*copyCurveViaStore)(ProjektInfo* storeOwner, AutomationCurve* target,
                              const AutomationCurve* source);
    // Adds a point to the object's stretch curve.
    void (*addStretchCurvePoint)(PlayListEntry* object, int64_t position, double value, DWORD flags,
                                 double tempo);

    // ---- object edits ---------------------------------------------------------------------------
    // The colour chooser's current colour, or -1 when it has none. Stand-in: -1.
    int32_t (*chooserColour)();
    // ---- change notifications -------------------------------------------------------------------
    // A track changed completely: its strip, its group members and routing senders, its routing
    // display and its plug-in arrays follow.
    void (*updateTrackAndLinked)(ProjektInfo* projekt, SampleInfo* track);
    // ---- the arranger's moves and switches --------------------------------------------------------
    // Curve points that belong to moved objects follow them by delta.
    void (*shiftCurvesWithObjects)(ProjektInfo* projekt, int64_t delta);
};

template <> ServiceTable<TracksServices>& Storage<TracksServices>();
inline const TracksServices& Tracks()
{
    return Storage<TracksServices>().Get();
}
} // namespace halmora::seams
