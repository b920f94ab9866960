#pragma once
// Putting a loaded or imported wave project into a multitrack project as a new object, and the
// process-wide placement state its callers set: the drop position, the multitrack project that
// receives several files one after another, the running musical position of tempo-based files
// and the last object placed. Main thread.
#include "model/records/ProjektInfo.h"
#include "model/records/PlayListEntry.h"
#include <cstdint>

// Insertion flags.
constexpr uint32_t kPlaceCopyMarkers = 0x4;         // the wave's markers into the ZEZ over the object
constexpr uint32_t kPlaceAtPlayPosition = 0x8;      // at the play position while the ZEZ plays
constexpr uint32_t kPlaceIgnoreTimestamps = 0x10;   // no time stamps, no occupied-track search
constexpr uint32_t kPlaceAtDropPosition = 0x20;     // at the drop position when one is set
constexpr uint32_t kPlaceSelectRange = 0x40;        // the arranger's range selection over the object
constexpr uint32_t kPlaceFindFreeTrack = 0x80;      // free-track search without the time-stamp option
constexpr uint32_t kPlaceMarkPoints = 0x200;        // two positions of the object as its marked points
constexpr uint32_t kPlaceMusical = 0x800;           // snap to the grid, adapt to the ZEZ's tempo
constexpr uint32_t kPlaceSetZezTempo = 0x1000;      // the ZEZ takes the wave's tempo
constexpr uint32_t kPlaceTempoFromLength = 0x8000;  // the wave's tempo from its length first
constexpr uint32_t kPlaceTempoLock = 0x200000;      // lock to the tempo instead of stretching

// insertionFlags: the kPlace* choices; typeCode: the file type code the wave came from (45 and 125
// use the video track, 32 and 101 carry CD markers and broadcast data). openWindow: a wave that
// cannot become an object there (interleaved stereo on a track of single channels) is opened in a
// window of its own. Answers the new object, or null when nothing was placed.
PlayListEntry* InsertWaveProjektAsObject(ProjektInfo* wave, ProjektInfo* zez, int32_t openWindow,
                                         int32_t typeCode, uint32_t insertionFlags);

// The tempo of a loop of one bar from its length: rate x 60 / length, doubled below 80 and
// halved above 160, to 0.01; 120 without length or rate.
double TempoFromLength(int64_t length, int32_t rate);

// The drop position a placement with kPlaceAtDropPosition uses (a drop or a program-wide insert
// position); cleared by ClearPlacementDropPosition.
void SetPlacementDropPosition(int64_t position);
void ClearPlacementDropPosition();
bool GetPlacementDropPosition(int64_t* position);
// While set, files placed into this ZEZ go one after another and leave undo, redraw and
// notifications to the caller (null: none).
void SetMultiFileImportZez(ProjektInfo* zez);
ProjektInfo* GetMultiFileImportZez();
// The running position in beats of tempo-based files placed one after another.
void SetRunningMusicalPosition(double beats);
double GetRunningMusicalPosition();
// The object placed last and its track (null when none).
PlayListEntry* GetLastPlacedObject(SampleInfo** track);
