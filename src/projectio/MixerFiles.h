// Mixer setups (".MIX", first chunk "SMIX"), track and master presets (".TRK", ".MTRK", first
// chunk "TMIX") and object files (".OBJ", first chunk "SOBJ"): the files of the project file's
// form that carry a project's mixer, one track's settings or selected objects; the mixer
// snapshot slots that keep a compressed mixer setup with the project; and loading mixer setups
// and presets back into an open project.
//
// The mixer state travels as the mixer's records (groups, snapshots, names, layout, written by
// the mixer through its table) and as what projectio keeps of each track's record and channel
// fields.
//
// Threads: main thread.
#pragma once

#include "model/projects/MixerSlots.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr LONG kMixSlotWithoutSnapshots = -1;
constexpr LONG kMixSlotWithSnapshots = -2;
constexpr LONG kMixSlotBackup = -3;
constexpr LONG kMixSnapshotSlots = 32;

// "Save Mixer to file...", "Save Mixer with Snapshots...", the track and master preset saves.
// 1 when written.
int32_t SaveMixerOrTrackPreset(ProjektInfo* projekt, int32_t withSnapshots, SampleInfo* track);
// Writes a mixer file at path through the safe save (SafeSave.h); slot -1 without snapshots,
// -2 with them, -3 also into the next backup slot, 0..31 also into that snapshot slot (any other
// value: without snapshots). 0 when the file cannot be created or written (shown for a user's
// file, -1 and -2; the file at path is then as it was).
int32_t WriteMixFile(ProjektInfo* projekt, const char* path, LONG slot, SampleInfo* track);
int32_t WriteMixFileBody(ProjektInfo* projekt, const char* path, HMMIO file, int32_t withSnapshots, SampleInfo* track);
// "Save Object...": the selected objects into an object file through the safe save. 1 when
// written; 0 when cancelled or when it failed (the cause shown, the old file as it was).
int32_t SaveObjectsFile(ProjektInfo* projekt, int32_t ignored, int32_t inPresetFolder);
// The header, the source file table and the selected objects (or only `object`). 1 or 0.
int32_t WriteObjectsFile(ProjektInfo* projekt, const char* path, HMMIO file, PlayListEntry* object);

// Asks for a mixer setup (no track), a master preset (the master track) or a track preset and
// loads it. 1 (also when cancelled).
int32_t LoadMixerPresetCommand(ProjektInfo* projekt, SampleInfo* track, uint64_t options);
// Loads a mixer setup into the project (the current mixer first goes into the next backup
// slot), or a track or master preset into the track, or restores snapshot slot 0..31 or the
// backup slot written last (-3). 1 when loaded, 0 when the file cannot be opened or is of
// another kind (a track preset for the master track, a master preset for another track).
int32_t LoadMixerFile(ProjektInfo* projekt, const char* path, LONG slot, SampleInfo* track, uint64_t options);

// Loads the objects of an object file (asked for without a path) onto the target track (the
// first track without one) at their own positions. 1, also when cancelled or of another kind.
int32_t LoadObjectEffectPreset(ProjektInfo* projekt, const char* path, SampleInfo* target);

// Writes the project's mixer into snapshot slot 0..31 (the slot's working file, compressed into
// the slot's record). 1 when the slot now holds the mix; 0 when the file could not be written
// or compressed (the slot's former mix is gone then).
int32_t StoreMixerSnapshot(ProjektInfo* projekt, LONG slot);
// The project's snapshot (0..31) or the last-mixer record written last (-3) when it holds a
// stored mix; else null. The records live in the project's master curve block.
const MixerSlotRecord* FindMixerSnapshotSlot(ProjektInfo* projekt, LONG slot);
// The preset folder of a track: "MasterFX", "TrackFX" (in the given effect-preset folder).
std::string TrackPresetFolder(const char* presetRoot, bool master);
