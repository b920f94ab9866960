// The horizontal section a project window shows (the visible sample window of the active pane):
// the section commands, zooming in and out, zoom to the range or to the whole project, centring
// on a position and lengthening a virtual project for the view. Threads: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct PaneViewState;

namespace halmora::edit
{
// Command ids of the horizontal section.
constexpr int32_t kCmdSectionToBeginning = 32768;
constexpr int32_t kCmdSectionLeft = 32769;
constexpr int32_t kCmdHalfSectionLeft = 32770;
constexpr int32_t kCmdZoomIn = 32772;
constexpr int32_t kCmdZoomToRange = 32773;
constexpr int32_t kCmdZoomOut = 32774;
constexpr int32_t kCmdShowAll = 32775;
constexpr int32_t kCmdHalfSectionRight = 32776;
constexpr int32_t kCmdSectionRight = 32777;
constexpr int32_t kCmdSectionToEnd = 32778;
constexpr int32_t kCmdScrollLeft = 32784;
constexpr int32_t kCmdScrollRight = 32785;
constexpr int32_t kCmdZoomLevel1s = 33145;
constexpr int32_t kCmdZoomLevel10s = 33146;
constexpr int32_t kCmdZoomLevel60s = 33147;
constexpr int32_t kCmdZoomLevel10min = 33148;
constexpr int32_t kCmdZoomLevel240s = 33948;
constexpr int32_t kCmdZoomIntoSelectedObjects = 39950;
// Vertical section of a virtual project (the visible tracks of the active pane).
constexpr int32_t kCmdSectionToUpperEnd = 32790;
constexpr int32_t kCmdSectionUp = 32791;
constexpr int32_t kCmdHalfSectionUp = 32792;
constexpr int32_t kCmdVerticalZoomToRange = 32795;
constexpr int32_t kCmdVerticalShowAll = 32797;
constexpr int32_t kCmdHalfSectionDown = 32798;
constexpr int32_t kCmdSectionDown = 32799;
constexpr int32_t kCmdSectionToLowerEnd = 32800;
// The value window of a wave project's waveform (also the commands above but the track scrolls).
constexpr int32_t kCmdOnePixelOneBit = 32793;
constexpr int32_t kCmdZoomInTrack = 32794;
constexpr int32_t kCmdZoomOutTrack = 32796;
constexpr int32_t kCmdZoomInWave = 33181;
constexpr int32_t kCmdZoomOutWave = 33182;
constexpr int32_t kCmdZoomDefault = 33866;

struct ViewWindow
{
    int64_t first = 0;
    int64_t last = 0;
};

// The window of the active pane (the first track's pane state).
ViewWindow GetViewWindow(ProjektInfo* projekt);
// Applies the window to every track's state of the active pane and redraws.
void ApplyViewWindow(ProjektInfo* projekt, int64_t first, int64_t last);
// Runs a horizontal section or zoom command; false for an id that is not one of them.
bool RunSectionCommand(ProjektInfo* projekt, int32_t command, double factor);
void ZoomIn(ProjektInfo* projekt, double factor);
void ZoomOut(ProjektInfo* projekt, double factor);
void ZoomToRange(ProjektInfo* projekt, DWORD flags);
void ZoomViewToProject(ProjektInfo* projekt, bool contentMode, bool redraw);
int32_t CenterViewOnPosition(ProjektInfo* projekt, PaneViewState* state, int64_t position, bool redraw,
                             bool onlyWhenOutside);
void SetVisibleRange(ProjektInfo* projekt, int64_t from, int64_t to);
void ScrollWindowBy(ProjektInfo* projekt, int64_t delta, bool redraw);
// Lengthens a virtual project so that the view can show up to length (undo "Change ZEZ length").
void ExtendProjectForView(ProjektInfo* projekt, int64_t length);
// "Zoom Into Selected Objects": shows the tracks and the time span of the selected objects and
// remembers the view before; run again, it goes back to that view. False when nothing changed.
bool ZoomIntoSelectedObjects(ProjektInfo* projekt);
// The menu's check mark: a view is remembered.
bool IsZoomIntoSelectedActive();
// Runs a vertical section command: the visible tracks of a virtual project, the value window of a
// wave project (or linked multitrack project). False for an id that is not one of them.
bool RunVerticalSectionCommand(ProjektInfo* projekt, int32_t command);
} // namespace halmora::edit
