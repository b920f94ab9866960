// Positions that are not the cursor: the previous and next marker, the nearest edge a position
// snaps to, the distance to the previous or next object border, and the cursor and range jumps
// built on them. All positions are 64-bit project samples. Threads: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct MarkerListEntry;
struct PlayListEntry;

namespace halmora::edit
{
constexpr DWORD kMarkerDiscTrack = 0x200;
constexpr DWORD kMarkerNoSnap = 0x400000;

// The largest marker position below position (-1 when none); marker receives the marker.
int64_t FindPreviousMarker(ProjektInfo* projekt, int64_t position, bool discTracksOnly, MarkerListEntry** marker);
// The smallest marker position after position (-1 when none). Flag 1: disc-track markers only.
int64_t FindNextMarker(ProjektInfo* projekt, int64_t position, DWORD flags, MarkerListEntry** marker);
// The signed distance from position to the nearest object edge (or inner point), hotspot, marker,
// the project start and (rangeEdges) the range's edges. Objects with any of excludeFlags set are
// left out; skipObject is never an edge.
int64_t SnapToNearestEdge(ProjektInfo* projekt, int64_t position, DWORD excludeFlags, bool innerPoints,
                          bool rangeEdges, int64_t markerPosition, PlayListEntry* skipObject);
// Distance (> 0) to the previous / next object border on the track (all tracks for -1), or 0.
int64_t DistanceToPreviousObjectEdge(ProjektInfo* projekt, int64_t position, int32_t trackIndex);
int64_t DistanceToNextObjectEdge(ProjektInfo* projekt, int64_t position, int32_t trackIndex);

// Cursor and range jumps.
constexpr int32_t kCmdObjectBorderLeft = 32976;
constexpr int32_t kCmdObjectBorderRight = 32977;
constexpr int32_t kCmdMarkerLeft = 32978;
constexpr int32_t kCmdMarkerRight = 32979;
constexpr int32_t kCmdRangeStartToLeftBorder = 33805;
constexpr int32_t kCmdRangeEndToRightBorder = 33806;
constexpr int32_t kCmdRangeStartToLeftMarker = 33807;
constexpr int32_t kCmdRangeEndToRightMarker = 33808;
// Moves the cursor (or, extending, one range end) to the marker or object border; false for an
// id that is not a jump or when there is no target.
bool RunJumpCommand(ProjektInfo* projekt, int32_t command);
} // namespace halmora::edit
