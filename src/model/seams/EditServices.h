// What the data model asks of the edit operations above it: the cut mode and the panes, copies of
// wave projects, the stereo merge, inserted tracks, objects on tracks (split, delete, gaps) where
// the project file's kept records and the fades take part, the copies of objects that undo makes,
// and placing a wave project as an object. What touches only the model's records is the model's
// own (group numbers, free track ranges, project lengths, disk space, the wave-project undo
// history). The edit code installs its functions at start-up (app/EngineWiring); until then each
// slot is a pending stand-in, some doing the plain part of the work on the records. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

namespace halmora::seams
{
struct EditServices
{
    // ---- projects -------------------------------------------------------------------------------
    // Switches the source/destination cut mode. Stand-in: toggles the project flag.
    void (*toggleCutMode)(ProjektInfo* projekt);
    // Clears a pane's view pointer.
    void (*clearViewPointer)(ProjektInfo* projekt, int32_t pane);
    // Closes the source projects queued on a wave project.
    void (*closeQueuedSourceProjekts)(ProjektInfo* wave);
    // Writes a copy of a wave project to a new path; the copy, or null.
    ProjektInfo* (*writeWaveProjektCopy)(ProjektInfo* user, ProjektInfo* wave, const char* newPath);
    // Writes a decoded copy of a compressed wave project to a new path; the copy, or null.
    ProjektInfo* (*decodeWaveProjektCopy)(ProjektInfo* user, ProjektInfo* wave, const char* newPath);
    // Renders two mono projects into a new stereo wave project; its result.
    int32_t (*mergeToStereo)(ProjektInfo* left, ProjektInfo* right, int64_t leftStart, int64_t rightStart,
                             int64_t length, int32_t mode, int32_t ram);

    // ---- tracks and objects ---------------------------------------------------------------------
    // Inserts `count` tracks after track index `after` (-1: at the top); 1 or 0.
    int32_t (*insertTracks)(ProjektInfo* zez, int32_t after, int32_t count);
    // Splits the object at a track position; the right part (linked after it), or null.
    PlayListEntry* (*splitObjectAtPosition)(ProjektInfo* zez, SampleInfo* track, PlayListEntry* object,
                                            int64_t position);
    // Removes the object from its track and frees it. Stand-in: unlinked, its source's use given back, freed.
    void (*deleteObject)(ProjektInfo* zez, SampleInfo* track, PlayListEntry* object);
    // Opens a gap on the track: objects there are split and the following ones move.
    void (*insertGap)(ProjektInfo* zez, SampleInfo* track, int64_t position, int64_t length);
    // Removes the track's objects in [from, to), cutting those across the edges. Stand-in: the objects lying
    // wholly inside go.
    void (*deleteObjectsInRange)(ProjektInfo* zez, SampleInfo* track, int64_t from, int64_t to);
    // Copies a track's objects into a step's track (`older`: the matching track of the next older step); 1,
    // or 0 when an object could not be made. Stand-in: full copies, no references to the older step.
    int32_t (*copyTrackObjectsForUndo)(ProjektInfo* step, SampleInfo* source, SampleInfo* target,
                                       SampleInfo* older, int64_t start, int64_t end, DWORD selector,
                                       ProjektInfo* sourceProjekt);
    // Replaces a track's objects between start and end by copies of another track's. Stand-in: full copies.
    void (*restoreTrackObjectsFromUndo)(ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track,
                                        int64_t start, int64_t end, DWORD selector);
    // Deselects all objects and puts back the saved group numbers.
    void (*restoreObjectGroups)(ProjektInfo* projekt);
    // ---- placing a wave project as an object ---------------------------------------------------
    // Centres the project's view on a position.
    void (*centreViewOnPosition)(ProjektInfo* projekt, int64_t position);
    // Copies the wave project's markers into the virtual project from `position` on, positions scaled by
    // `factor` (paste flags 0x40004: CD markers).
    void (*pasteWaveMarkers)(ProjektInfo* wave, ProjektInfo* zez, int64_t position, double factor, DWORD flags);
    // The project's edit range for a range mode; false when there is none.
    bool (*editRange)(ProjektInfo* projekt, int32_t rangeMode, int64_t* start, int64_t* end);
    // The options of the cut mode (bit 0x800000: copy mixer settings between the parts).
    DWORD (*cutModeOptions)();
};

template <> ServiceTable<EditServices>& Storage<EditServices>();
inline const EditServices& Edit()
{
    return Storage<EditServices>().Get();
}
} // namespace halmora::seams
