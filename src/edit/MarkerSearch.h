// Positions that are not the cursor: the previous and next marker, the distance to the previous or
// next object border, and the cursor and range jumps built on them. All positions are 64-bit project
// samples. Threads: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct MarkerListEntry;
struct PlayListEntry;

namespace halmora::edit
{
constexpr DWORD kMarkerDiscTrack = 0x200;

// The largest marker position below position (-1 when none); marker receives the marker.
int64_t FindPreviousMarker(ProjektInfo* projekt, int64_t position, bool discTracksOnly, MarkerListEntry** marker);
// The smallest marker position after position (-1 when none). Flag 1: disc-track markers only.
int64_t FindNextMarker(ProjektInfo* projekt, int64_t position, DWORD flags, MarkerListEntry** marker);
// Distance (> 0) to the previous / next object border on the track (all tracks for -1), or 0.
int64_t DistanceToPreviousObjectEdge(ProjektInfo* projekt, int64_t position, int32_t trackIndex);
int64_t DistanceToNextObjectEdge(ProjektInfo* projekt, int64_t position, int32_t trackIndex);

// ---- click markers, source markers and the object time left ----------------------------------
// Click markers are the markers of list 0 named "C" that are of no special kind (disc tracks,
// tempo, beats). With an object, only those in the object's part that plays its source's
// marked range count (GetObjectSourceRangePart).
constexpr DWORD kMarkerBeat = 0x100000;
constexpr DWORD kMarkerSpecialKinds = 0x20FF00;
// The number of click markers; counting stops at limit when limit > 0.
int32_t CountClickMarkers(ProjektInfo* projekt, PlayListEntry* object, int32_t limit);
// A click marker at position (< 0: the play position while the project plays, else the cursor);
// null when an object is given and the position lies outside it.
MarkerListEntry* AddClickMarker(ProjektInfo* projekt, PlayListEntry* object, int64_t position, bool repaint);
// Deletes the click markers (at position only, the first one there); the number left.
int32_t DeleteClickMarkers(ProjektInfo* projekt, PlayListEntry* object, bool repaint);
int32_t DeleteClickMarkerAt(ProjektInfo* projekt, PlayListEntry* object, int64_t position, bool repaint);
// A marker of a source wave project under position (within one sample); one of a selected
// object first. Null when none.
MarkerListEntry* FindSourceMarkerAtPosition(ProjektInfo* projekt, int64_t position);
// "Copy Audio Marker to ZEZ Marker" (toSource false) and "Copy ZEZ Marker to Audio Marker" (true):
// the markers under every selected object go into its source wave project, or the source's
// markers of the object's window into the project, positions scaled by the object's speed. A
// marker already at its target position with the same name is not copied again. The number of
// objects handled.
constexpr int32_t kCmdCopyAudioMarkersToProject = 39741;
constexpr int32_t kCmdCopyProjectMarkersToAudio = 39742;
int32_t CopyMarkersBetweenObjectAndSource(ProjektInfo* projekt, bool toSource);
// The first track neither excluded (track flag 0x400) nor locked; 0 when none.
int32_t FirstUsableTrackIndex(ProjektInfo* projekt);
// Samples from the border (the position inside the object, or its start, minus the pre-roll) to
// the visible end of the next object on the first usable track; crossfaded chains count as one
// unless [Factors] OTonBorderOnCrossfades is on. -1 when no object lies there.
int64_t GetObjectTimeLeft(ProjektInfo* projekt, int64_t position, int64_t* borderStart);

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
