// The automation preview: while it is on, curves edited in the preview carry a mark
// (kCurveEditFlagged), and playback and the automation follow pass leave such curves alone, so
// that the value being tried stays where the user put it. The routing code sets the mark and
// switches the preview; playback, the track curves and the mixer ask here.
//
// Threads: any (the switch is an atomic flag; the mark is read from the curve record).
#pragma once

struct AutomationCurve;
struct SampleInfo;

namespace halmora::model
{
bool IsAutomationPreviewOn();
void SetAutomationPreview(bool on);
// The curve carries the mark and the preview is on (the track is not needed for the answer).
bool IsEntryEditFlagged(const SampleInfo* track, const AutomationCurve* curve);
} // namespace halmora::model
