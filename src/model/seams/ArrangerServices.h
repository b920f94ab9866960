// What the data model asks of the arranger view and its drawing (what only redraws it is a
// post on the change channel): the marked range's display, the current track, object placement,
// ranges copied between projects, window titles and the spectral view. The arranger installs its functions at
// start-up (app/EngineWiring); until then each slot is a pending stand-in, some doing the plain part
// of the work on the records. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
struct RangeInfo;
struct TrackSettingsBlock;
struct AutomationCurve;

namespace halmora::seams
{
struct ArrangerServices
{
    // ---- projects -------------------------------------------------------------------------------
    // Finishes a loaded multitrack project: the working fade lengths of its tracks and the solo
    // state of the loaded switches.
    void (*projectLoaded)(ProjektInfo* projekt);

    // ---- views ----------------------------------------------------------------------------------
    // Installs a new marked range, redrawing what changed. Stand-in: the new range is copied.
    void (*updateRangeDisplay)(ProjektInfo* projekt, RangeInfo* range, const RangeInfo* newRange,
                               int32_t flags);
    // The zoom-mode key is held in the arranger.
    bool (*zoomKeyHeldInArranger)();
    // Recounts the range and track selection after a restore.
    void (*recountSelectionState)(ProjektInfo* projekt);

    // ---- tracks, objects and markers ------------------------------------------------------------
    // Makes a track current (null: none).
    void (*setCurrentTrack)(ProjektInfo* projekt, SampleInfo* track);
    // The project's beat-position mode.
    int32_t (*beatMode)(ProjektInfo* projekt);
    // Copies the range entries between start and end into another project.
    void (*copyRangesBetweenProjects)(ProjektInfo* from, ProjektInfo* to, int64_t start, int64_t end);
    // The plug-in slot and parameter a curve addresses; 0 for other curves.
    int32_t (*curveControl)(SampleInfo* track, AutomationCurve* curve, int32_t* kind, int32_t* subIndex);
    // An action on a plug-in slot of the master track (8: open the editor).
    void (*masterFxSlotAction)(ProjektInfo* projekt, int32_t slot, int32_t action, DWORD flags);

    // ---- spectral view --------------------------------------------------------------------------
    // The channel-level records of a track's level block.
    void (*initTrackSettingsBlock)(TrackSettingsBlock* block);
    // A source track has its comparison data.
    bool (*hasComparisonData)(SampleInfo* track);
    // Releases the track's spectral-view cache.
    void (*releaseSpectralCache)(SampleInfo* track);

    // ---- object placement for the object edits -------------------------------------------------
    // Marks the material a ripple edit carries from anchor (flag 0x400000 of objects). Stand-in: with
    // flag 0x80, every unselected object that starts at or after the anchor's end.
    DWORD (*applyRippleMode)(ProjektInfo* projekt, PlayListEntry* anchor, DWORD flags);
    // Moves the marked material by delta and clears the marks; the delta moved. Stand-in: shifts the
    // marked objects (not below 0) and clears their marks.
    int64_t (*finishObjectMove)(ProjektInfo* projekt, PlayListEntry* reference, int64_t delta);
    // The overview builder's neighbours in the arrangement drawing: whether the active draw
    // mode wants a sample's colour data and it is missing or outdated; building it; saving a
    // track's overview data to its overview file. Overview builder thread.
    bool (*needsSampleColourData)(SampleInfo* sample);
    void (*buildSampleColourData)(ProjektInfo* project, SampleInfo* sample);
    void (*saveOverviewFile)(ProjektInfo* project, SampleInfo* track);
    // ---- placing a wave project as an object ---------------------------------------------------
    // The wave project's time stamp as a position in the virtual project: -1 none, another negative
    // value a stamp before its start. Stand-in: -1.
    int64_t (*waveTimestampPosition)(ProjektInfo* zez, ProjektInfo* wave);
    // Applies the arranger's range selection over [from, to) of a track to the wave project placed
    // there (selection mode 0x620 or 0x220).
    void (*applyRangeSelectionToWave)(ProjektInfo* wave, ProjektInfo* zez, SampleInfo* track, int64_t from,
                                      int64_t to, DWORD mode);
    // ---- change notifications -------------------------------------------------------------------
    // The project's tempo changed: the objects' beat positions are stored and the MIDI objects
    // move to them.
    void (*followTempo)(ProjektInfo* projekt);
    // ---- the arranger window's parts its model asks for ------------------------------------------
    // The top bit of the project's draw mode locks object editing.
    bool (*drawModeLocksEditing)(ProjektInfo* projekt);
    // The object last picked with the mouse in the arranger, or null.
    PlayListEntry* (*pickedObject)(ProjektInfo* projekt);
};

template <> ServiceTable<ArrangerServices>& Storage<ArrangerServices>();
inline const ArrangerServices& Arranger()
{
    return Storage<ArrangerServices>().Get();
}
} // namespace halmora::seams
