// The object move family: the commands that nudge the selected objects by a step (the whole
// object, its start or end edge, its fade edges, the crossfade between two objects, its volume,
// its content, one track up or down), and the entries the crossfade editor and the position
// dialog use. A command chooses its aspects and step, limits the step so that every target can
// take it, applies it, then merges, redraws, records one undo step and notifies.
//
// Threads: main thread. Objects leave and re-enter track lists under the list-access lock.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// The applied delta, or 1 when the command is not one of the family or its precondition fails.
// stepSelector 0: the current step (or the macro parameter); 1: step width 2; other values are
// the step itself. object: the reference object (null: the first selected one).
int64_t ExecuteObjectMoveCommand(ProjektInfo* projekt, int32_t command, int64_t stepSelector, PlayListEntry* object);
// factor: the volume factor or the anchor ratio.
int64_t ApplyObjectMove(ProjektInfo* projekt, int64_t delta, double factor, int32_t command, bool anchorHeld,
                        bool skipLimit);
int64_t LimitObjectMoveDelta(ProjektInfo* projekt, int64_t delta, int32_t command, bool anchorHeld);
// Writes the handle sides of the selected objects (0x1 left, 0x2 right); returns their count.
int32_t PrepareMoveSelection(ProjektInfo* projekt);
void CreateObjectMoveUndo(ProjektInfo* projekt, int32_t textId, PlayListEntry* object, int32_t command);
// Codes 33 object, 34 start, 35 end, 36 fade-in, 37 fade-out (anchor held), 38 fade-in anchor,
// 39 fade-out anchor, 40 pull; option bit 0 only limits, bit 1 skips the limit pass.
int64_t ApplyObjectMoveAspects(ProjektInfo* projekt, int32_t code, int64_t delta, DWORD options, double ratio);
int64_t MoveCrossfadeEdges(ProjektInfo* projekt, int64_t delta, bool bothSides);
int64_t MoveCrossfadePoint(ProjektInfo* projekt, int64_t delta);

bool IsObjectMoveTarget(ProjektInfo* projekt, const PlayListEntry* object, int32_t command);
bool IsObjectStartTarget(ProjektInfo* projekt, const PlayListEntry* object, int32_t command);
bool IsObjectEndTarget(ProjektInfo* projekt, const PlayListEntry* object, int32_t command);
bool IsContentMoveTarget(ProjektInfo* projekt, const PlayListEntry* object, int32_t command);
bool IsObjectFadeTarget(ProjektInfo* projekt, const PlayListEntry* object, int32_t command);
// Locked with moving disabled while Alt is up; counts the refusal.
bool IsObjectMoveRefused(const PlayListEntry* object);

// The clock of the undo join memory (milliseconds); tests set their own, null restores it.
void SetObjectMoveClock(uint32_t (*clock)());

// Volume factors of the volume commands.
constexpr float kVolumeUpStep1 = 1.0116f;
constexpr float kVolumeUpStep2 = 1.122f;
constexpr float kVolumeDownStep1 = 0.98853302f;
constexpr float kVolumeDownStep2 = 0.8912656f;
