// Services of the arranger's model for its views and mouse handlers: repainting the tracks an
// edit changed, the span of tracks with selected objects, showing an object's source window or
// a range entry as the marked range, the click of the cut mode, colouring objects in a range,
// and the tests of what a mouse action or key state means.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

// Repaints every track whose change marks are not both 0 (and, unless keepTitle, the window
// title). Returns the number of tracks repainted.
int32_t RedrawObject(ProjektInfo* projekt, bool keepTitle, DWORD option);
// Brings every track's crossfade lengths up to date and recomputes the selected-track span.
void MarkSelectedTrackSpan(ProjektInfo* projekt, bool draw);
void MarkTracksWithSelectedObjects(ProjektInfo* projekt);
// The range an object's source window shows in its source project (real source samples).
struct SourceRange
{
    int64_t start = 0;
    int64_t end = 0;
};
SourceRange ObjectSourceRange(const PlayListEntry* object);
void ShowObjectRangeInSource(ProjektInfo* source, PlayListEntry* object);
void ShowMarkerRangeInProject(ProjektInfo* projekt, MarkerListEntry* entry, DWORD options);
int32_t SelectAndSplitAtPosition(ProjektInfo* projekt, SampleInfo* track, int64_t position);
bool SetObjectColoursInRange(ProjektInfo* projekt, SampleInfo* track, int64_t from, int64_t to, int32_t colourCommand);
void SetObjectColour(PlayListEntry* object, int32_t colourCommand);
// Mouse key bits as in mouse messages: 2 right button, 4 Shift, 8 Ctrl.
bool IsRangeMouseAction(ProjektInfo* projekt, DWORD keys);
bool IsObjectMouseAction(ProjektInfo* projekt, DWORD keys);
bool IsAlternateModifierDown(ProjektInfo* projekt, DWORD keys);
bool IsObjectEditingAllowed(ProjektInfo* projekt);
// Whether y (a pane pixel row) lies in the range-selection zone of the track's lane: always in
// the ranges mode; in the universal mode the upper half of the lane (without an object under
// the mouse also the third quarter of a track that shows two channels).
bool IsRangeZoneHit(ProjektInfo* projekt, SampleInfo* track, int32_t pane, PlayListEntry* object, int32_t y);
// The first and last visible sample of the track's pane-0 view (the first track when none is
// given), and pane 0's first and last visible track index.
struct PaneVisibleWindow
{
    int64_t firstSample = 0;
    int64_t lastSample = 0;
    int32_t firstTrack = 0;
    int32_t lastTrack = 0;
};
const PaneVisibleWindow& GetPaneVisibleWindow(ProjektInfo* projekt, SampleInfo* track);
