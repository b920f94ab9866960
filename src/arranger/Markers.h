// Markers of a project (marker list 0): setting numbered and named markers, renaming the
// current one, the look-ups by name, number, kind and position, the visibility and filter
// rules per view section, and the disc times of a wave project's CD tracks (range entries).
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct MarkerListEntry;

// number: 1 and above a numbered marker (an existing one of that name moves), -1 the first
// free number, -2 a named marker (asks unless nameSource holds a name), -3 a number with a
// text suffix (asks). position < 0: the cursor or play position. Null when cancelled.
MarkerListEntry* SetNumberedMarker(ProjektInfo* projekt, int32_t number, bool atPlayPosition, bool atRecordPosition,
                                   int64_t position, bool withUndo, bool allRecordProjects, const char* nameSource);
void RenameCurrentMarker(ProjektInfo* projekt);
// A new marker in a list at a position with a name, inserted in position order.
MarkerListEntry* NewMarkerEntry(ProjektInfo* projekt, int64_t position, const char* name, int32_t list);
MarkerListEntry* IsMarkerListed(ProjektInfo* projekt, const MarkerListEntry* entry);
MarkerListEntry* FindMarkerByName(ProjektInfo* projekt, const char* name);
MarkerListEntry* FindMarkerByNameInSection(ProjektInfo* projekt, const char* name, bool prefix, bool includeSpecial);
MarkerListEntry* FindNumberedMarker(ProjektInfo* projekt, int32_t number, int32_t mode);
MarkerListEntry* GotoNumberedMarker(ProjektInfo* projekt, int32_t number, int32_t mode);
MarkerListEntry* FindMarkerByKindNear(ProjektInfo* projekt, int64_t position, int32_t direction, int32_t kind,
                                      int32_t secondKind);
int32_t IsMarkerVisibleInSection(ProjektInfo* projekt, const MarkerListEntry* marker, int32_t section);
int32_t IsMarkerFilteredOut(const MarkerListEntry* marker, DWORD filter);
void ShiftFollowingMarkers(MarkerListEntry* marker, int64_t distance);
// Disc positions of a wave project's CD tracks (range entries with section flag 0x200; their
// disc start is mle_Further, negative when not set).
int64_t FindCdTrackAt(ProjektInfo* projekt, ProjektInfo* other, int64_t position, MarkerListEntry** track,
                      int32_t* flag, bool rawTimes, int32_t* count);
int64_t GetCdTrackStart(ProjektInfo* projekt, int32_t trackNumber, int32_t* count, MarkerListEntry** entry,
                        bool rawTimes);
int64_t SubtractPositionOffset(ProjektInfo* projekt, int64_t position, int32_t rate, int32_t* flag);
// The marker-jumped flag (set by the jumps, read and cleared by the view).
bool TakeMarkerJumped();
