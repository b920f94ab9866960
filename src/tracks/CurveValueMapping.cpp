#include "tracks/CurveValueMapping.h"

#include "model/records/CurveRecords.h"
#include "model/records/PaneViewState.h"

#include <algorithm>
#include <cmath>

namespace halmora::tracks
{
namespace
{
double g_volumeAutomationZoom = 0.5;

// The equaliser's band frequencies: a logarithmic scale from 1 Hz to 48 kHz.
bool CurveValueMappingIsEqFrequency(int32_t id)
{
    return id == 0x10020001 || id == 0x10020004 || id == 0x10020007 || id == 0x1002000A;
}
} // namespace

double GetVolumeAutomationZoom() { return g_volumeAutomationZoom < 0.0001 ? 1.0 : g_volumeAutomationZoom; }

void SetVolumeAutomationZoom(double zoom) { g_volumeAutomationZoom = zoom; }

void ZoomVolumeAutomation(AutomationZoom step)
{
    double zoom = GetVolumeAutomationZoom();
    switch (step)
    {
    case AutomationZoom::In: zoom *= 2.0; break;
    case AutomationZoom::Out: zoom *= 0.5; break;
    case AutomationZoom::Default: zoom = 0.5; break;
    }
    g_volumeAutomationZoom = std::clamp(zoom, 1.0 / 1024.0, 1024.0);
}

void CurveValueRange(int32_t id, const AutomationCurve* curve, float* bottom, float* top)
{
    float b = -32768.0f, t = 32767.0f;
    if (IsGainCurve(id))
    {
        const double zoom = GetVolumeAutomationZoom();
        const bool large = zoom > 0.0001;
        if (curve && (curve->ac_Flags & kCurveFaderLaw))
            t = GainValueToFaderPos(large ? static_cast<float>(131070.0 / zoom - 32768.0) : 98302.0f);
        else
            t = large ? static_cast<float>(65535.0 / zoom - 32768.0) : 32767.0f;
    }
    else if (CurveValueMappingIsEqFrequency(id))
    {
        const float quotient = static_cast<float>((std::log(10.0) - std::log(1.0)) / (std::log(48000.0) - std::log(1.0)));
        b = static_cast<float>(static_cast<int32_t>(quotient * 65535.0 - 32768.0));
    }
    if (bottom)
        *bottom = b;
    if (top)
        *top = t;
}

int32_t CurveValueToY(const PaneViewState& pane, float value, int32_t id, const AutomationCurve* curve)
{
    float bottom = 0.0f, top = 0.0f;
    CurveValueRange(id, curve, &bottom, &top);
    if (value < bottom || bottom >= top)
        return pane.y + pane.height;
    if (value > top)
        return pane.y;
    return pane.y + static_cast<int32_t>((static_cast<double>(top) - value) * pane.height / (static_cast<double>(top) - bottom));
}

float CurveYToValue(const PaneViewState& pane, int32_t y, int32_t id, const AutomationCurve* curve)
{
    float bottom = 0.0f, top = 0.0f;
    CurveValueRange(id, curve, &bottom, &top);
    if (pane.height <= 0 || bottom >= top)
        return bottom;
    const double v = top - static_cast<double>(y - pane.y) * (static_cast<double>(top) - bottom) / pane.height;
    return std::clamp(static_cast<float>(v), bottom, top);
}

int32_t TempoCurveValueToBpm(float value)
{
    return static_cast<int32_t>((static_cast<double>(value) + 32768.0) / 65534.0 * 300.0 + 0.5);
}

float BpmToTempoCurveValue(double bpm) { return static_cast<float>(bpm / 300.0 * 65534.0 - 32768.0); }
} // namespace halmora::tracks
