// The value mappings of track curves that editing and drawing share: the rows of a pane that
// curve values take (with the volume automation zoom), and tempo-curve values as tempo.
//
// Threads: main thread (the zoom is program-wide state of the user interface).
#pragma once

#include <cstdint>

struct AutomationCurve;
struct PaneViewState;

namespace halmora::tracks
{
// The volume automation zoom: 0.5 by default, doubled and halved by the zoom commands within
// 1/1024..1024; a stored zoom below 0.0001 reads as 1.
double GetVolumeAutomationZoom();
void SetVolumeAutomationZoom(double zoom);
enum class AutomationZoom
{
    In,
    Out,
    Default,
};
void ZoomVolumeAutomation(AutomationZoom step);

// The values at the bottom and the top of a pane for a curve of the id (the curve decides
// whether a volume curve is in fader positions).
void CurveValueRange(int32_t id, const AutomationCurve* curve, float* bottom, float* top);
// A value's row in the pane (values outside the range on the bottom or top row) and back
// (clamped to the range).
int32_t CurveValueToY(const PaneViewState& pane, float value, int32_t id, const AutomationCurve* curve);
float CurveYToValue(const PaneViewState& pane, int32_t y, int32_t id, const AutomationCurve* curve);

// Tempo-curve values and tempo: BPM = int((v + 32768) / 65534 x 300 + 0.5); v = BPM / 300 x
// 65534 - 32768.
int32_t TempoCurveValueToBpm(float value);
float BpmToTempoCurveValue(double bpm);
} // namespace halmora::tracks
