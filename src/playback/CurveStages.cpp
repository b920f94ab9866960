#include "playback/CurveStages.h"

#include "model/records/AutomationCurve.h"
#include "playback/MixerChannel.h"

namespace halmora
{
float CurveValueAt(const AutomationCurve* curve, const CurveEnv& env, int64_t position)
{
    if (!curve)
        return env.startValue;
    return EvaluateCurveAt(curve, position, env.endPosition, env.startValue, env.endValue, nullptr, true);
}

float CurveGainOf(float value, bool faderScale)
{
    const float v = faderScale ? FaderPosToGainValue(value) : value;
    return (v + 32768.0f) / 65535.0f;
}

bool ApplyVolumeCurve(const AutomationCurve* curve, const CurveEnv& env, float* buffer, int32_t frames,
                      int32_t channels, int64_t position, int32_t scale, float* lastValue)
{
    if (!curve)
        return false;
    if (!buffer || frames < 1)
        return true;
    const int32_t c = channels == 1 ? 1 : 2;
    const bool faderScale = (curve->ac_Flags & kCurveFaderLaw) != 0;
    const float factor = static_cast<float>(scale) / 65535.0f;
    float endValue = 0.0f;
    ForEachCurveRun(curve, env, position, frames, [&](int32_t first, int32_t count, auto valueAt) {
        float* b = buffer + static_cast<int64_t>(first) * c;
        for (int32_t i = 0; i < count; ++i)
        {
            const float value = valueAt(position + first + i);
            const float gain = CurveGainOf(value, faderScale) * factor;
            for (int32_t k = 0; k < c; ++k)
                b[i * c + k] *= gain;
            endValue = value;
        }
    });
    if (lastValue)
        *lastValue = endValue;
    return true;
}

bool ApplyPanCurve(const AutomationCurve* curve, const CurveEnv& env, float* buffer, int32_t frames,
                   int64_t position, float minimum, float maximum, float* lastPan)
{
    if (!curve)
        return false;
    if (!buffer || frames < 1)
        return true;
    float last = 0.0f;
    ForEachCurveRun(curve, env, position, frames, [&](int32_t first, int32_t count, auto valueAt) {
        float* b = buffer + static_cast<int64_t>(first) * 2;
        for (int32_t i = 0; i < count; ++i)
        {
            const float v = std::clamp(valueAt(position + first + i), minimum, maximum);
            if (v < 0.0f)
                b[2 * i] *= (v + 32768.0f) / 32768.0f;
            else
                b[2 * i + 1] *= (32767.0f - v) / 32768.0f;
            last = v;
        }
    });
    if (lastPan)
        *lastPan = last;
    return true;
}
} // namespace halmora
