// Markers and ranges made from a file's chunks, as records: the import code of a file makes them
// before any window shows the project, so it needs the list work only (no redraw, no undo).
#pragma once

#include <cstdint>

struct ProjektInfo;
struct MarkerListEntry;

namespace halmora::formats
{
// A marker at the position, named, marked as imported, in the marker list by position.
MarkerListEntry* AddImportedMarker(ProjektInfo* projekt, int64_t position, const char* name);
// A range over [start, end) spanning the first track's channels, in the range list by start.
MarkerListEntry* AddImportedRange(ProjektInfo* projekt, int64_t start, int64_t end, const char* name);
void RemoveMarker(ProjektInfo* projekt, MarkerListEntry* marker);
// Drops `marker` when another marker at its position has its name; true when dropped.
bool MergeDuplicateMarker(ProjektInfo* projekt, MarkerListEntry* marker);
// The "Take1" range over the whole wave project that carries its time stamp (frames since
// midnight, the bext TimeReference), or null.
MarkerListEntry* AddTimestampRange(ProjektInfo* projekt, int64_t timeStamp);
// The first time-stamped range of a project, or null.
MarkerListEntry* FirstTimestampRange(ProjektInfo* projekt);
} // namespace halmora::formats
