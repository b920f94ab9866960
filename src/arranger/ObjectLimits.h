// Limit functions of the object edits: each takes the requested delta and returns the largest
// delta of the same direction (possibly 0) that keeps the object model valid (ObjectGeometry.h)
// and, where asked, clear of its neighbours on the track (P the previous object, PP the one
// before it, N the next one). A delta that is already invalid at 0 gives 0.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct PlayListEntry;

// mode 0: timeline limits only; 1: every neighbour is an obstacle; 2: unselected neighbours;
// 3: as 2, and a left-side previous object always counts.
int64_t LimitObjectMoveOne(PlayListEntry* object, int64_t delta, int32_t mode);
int64_t LimitStartChange(PlayListEntry* object, int64_t delta, bool neighbours);
int64_t LimitEndChange(PlayListEntry* object, int64_t delta, bool stretch);
int64_t LimitContentSlip(PlayListEntry* object, int64_t delta);
int64_t LimitContentPull(PlayListEntry* object, int64_t delta);
int64_t LimitStartPush(PlayListEntry* object, int64_t delta);
// neighbours: 0 none, 1 with the previous-but-one object, other values P and N only.
int64_t LimitFadeInChange(PlayListEntry* object, int64_t delta, DWORD anchorMode, int32_t neighbours);
int64_t LimitFadeOutChange(PlayListEntry* object, int64_t delta, DWORD anchorMode, int32_t neighbours);
int64_t LimitFadeInAnchorMove(PlayListEntry* object, int64_t delta, bool neighbours);
int64_t LimitFadeOutAnchorMove(PlayListEntry* object, int64_t delta);

// Whether the object satisfies invariants 1, 3 (within truncation), 4 and 5; the property tests
// and the limits share it.
bool ObjectGeometryValid(const PlayListEntry* object);
