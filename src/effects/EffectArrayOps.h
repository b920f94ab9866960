// Effect editors opened again after a project load (effects remember an open editor in mode
// bit AE_MODE_EDITOR_OPEN, saved with their settings), and the small operations on effects and
// effect arrays that must not interleave with the engine: they hold the play lock throughout
// and change nothing when it cannot be had.
//
// Threads: the user-interface thread.
#pragma once

#include <cstdint>

class IAudioEffect;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Opening an editor window belongs to the effect windows (seams::EffectsServices::openEffectEditor,
// a marked pending stand-in that opens nothing until they are installed: the effect keeps its bit).

// The editors of an array's effects whose bit is set; the bit is cleared for each that opens.
// Answers the editors opened.
int32_t ReopenArrayEffectEditors(ProjektInfo* project, IAudioEffect** effects, int32_t count,
                                 int32_t ownerKind, SampleInfo* track, PlayListEntry* object);
int32_t ReopenObjectEffectEditors(ProjektInfo* project, PlayListEntry* object);
int32_t ReopenTrackEffectEditors(ProjektInfo* project, SampleInfo* track, bool withObjects);
// For virtual projects only: the master's editors and, with the flag, the tracks' (and their
// objects').
int32_t ReopenEffectEditorsAfterLoad(ProjektInfo* project, bool withTracks, bool withObjects);

// A track changed: for change types 1, 2 and 5 the editors of the track's effects (every
// track's when track is null) are told the track's index and the host's track cache is
// cleared; type 3 refreshes them. False for other types. Connected to the track-changed
// notification at start-up.
bool OnTrackChangedForEffects(ProjektInfo* project, SampleInfo* track, int32_t changeType);

// Twins under the play lock; null / false when the lock could not be had.
IAudioEffect* CreateTwinLocked(IAudioEffect** slot);
IAudioEffect* CreateTwinInChainLocked(IAudioEffect* effect, IAudioEffect* chain);
bool DeleteTwinLocked(IAudioEffect* effect);
IAudioEffect* RevertToTwinLocked(IAudioEffect** slot);

// A program-wide list of effects: every entry released, the array freed, the list emptied.
struct GlobalEffectList
{
    IAudioEffect** effects = nullptr;
    int32_t count = 0;
};
void ReleaseEffectList(GlobalEffectList* list);

// Stores a double in an 8-byte data buffer (nothing for another size); the buffer is released
// in any case.
void SetDataBufferDouble(IAudioEffect* effect, int32_t bufferId, double value);
// The context kinds whose windows show the latency and two more host-bar controls.
bool IsContextKind2To5(int32_t kind);
