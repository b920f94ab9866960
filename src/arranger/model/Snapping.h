// Snapping of sample positions to the project's snap mode: object edges and markers close by on
// screen (mode 1), musical grid lines (modes 2 to 4) or time-code frame boundaries (modes 8 and
// 16), and the predicates other code asks about the active kind of snapping.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct PaneViewState;
struct PlayListEntry;

// A marker that is no snap point.
constexpr DWORD kMarkerNoSnap = 0x400000;

// The signed distance from position to the nearest object edge (or inner point), hotspot, marker,
// the project start and (rangeEdges) the range's edges. Objects with any of excludeFlags set are
// left out; skipObject is never an edge. Tracks the purpose filter leaves out of snapping are
// passed over.
int64_t SnapToNearestEdge(ProjektInfo* projekt, int64_t position, DWORD excludeFlags, bool innerPoints,
                          bool rangeEdges, int64_t markerPosition, PlayListEntry* skipObject);

// direction: -1 the snap point before, 0 the nearest, +1 the one after. Callers test the snap
// switch (pi_GridFlags bit 0) first. Mode 1 needs the pane state to measure pixels.
int64_t SnapPosition(ProjektInfo* projekt, const PaneViewState* state, int64_t position, int32_t direction);
int64_t SnapToGridLine(ProjektInfo* projekt, int64_t position, int32_t direction, bool force);
int64_t SnapToFrame(ProjektInfo* projekt, int64_t position, int32_t direction);
int32_t IsGridSnapActive(ProjektInfo* projekt);
int32_t IsFrameSnapActive(ProjektInfo* projekt);
// 0x20000 when moved material is to be quantised to the grid, else 0.
uint32_t GetMicroQuantizeFlag(ProjektInfo* projekt);
