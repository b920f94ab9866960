// The automation state of curves that is not a window: the program-wide automation preview with
// the edited-in-preview marks of curves, cycling a track's automation mode, and switching a curve
// between gain values and fader positions.
//
// Threads: the preview flag and the marks are read by the render threads (a curve marked while
// the preview is on counts as absent there); everything else on the main thread.
#pragma once

#include <cstdint>

struct AutomationCurve;
struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
bool IsAutomationPreviewOn();
void SetAutomationPreview(bool on);
// Clears the edited-in-preview mark of every curve of the track, or of every track.
void ClearTrackCurveEditFlags(SampleInfo* track);
void ClearAllCurveEditFlags(ProjektInfo* projekt);
// The curve carries the mark and the preview is on (the track is not needed for the answer).
bool IsEntryEditFlagged(const SampleInfo* track, const AutomationCurve* curve);
bool IsTrackCurveEditFlagged(SampleInfo* track, int32_t id);
bool TrackHasEditFlaggedCurve(SampleInfo* track);
// Marks the track's curve (found or created) as edited while the preview is on; true when the
// curve carries the mark afterwards.
bool FlagCurveEdited(SampleInfo* track, int32_t id);

// Sets the track's automation mode, or with kCycleAutomationMode cycles it: Off becomes
// suspended Read... as the document command does (negative to 256, 0 to 1, 256 to Off, other
// modes toggle the suspend bit 0x100). A changed mode clears the track's preview marks. Returns
// the new mode.
constexpr int32_t kCycleAutomationMode = -256;
int32_t CycleTrackAutomationMode(SampleInfo* track, int32_t mode);

// Switches a curve between gain values and fader positions; with convert the points keep their
// gains (their values are converted).
void SetCurveLogarithmic(AutomationCurve* curve, bool on, bool convert);
} // namespace halmora::routing
