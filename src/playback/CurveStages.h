// Volume and pan curves ("rubber bands") applied to a block: piecewise linear between the
// curve's points, click-free against the value the last block ended with. Render thread of
// the track; float engine.
#pragma once

#include <cstdint>

struct AutomationCurve;

namespace halmora
{
// Curve flag bits.
enum : uint32_t
{
    CurveHoldEndValues = 0x40, // the first and last point values hold outside the points
    CurveFaderLaw = 0x80,      // values are fader positions, converted by the fader law
};

// Converts a fader position to a gain value (both -32768..32767); the track dialogs own it.
using FaderLawFn = float (*)(float faderPosition);

struct CurveEnv
{
    float currentValue = 32767;  // the track's value outside the points (without flag 0x40)
    int32_t sampleRate = 44100;  // fader-law curves ramp in tenths of a second
    FaderLawFn faderLaw = nullptr;
};

// Multiplies frames frames (channels 1 or 2) whose first frame plays at `position` by the
// volume curve at `scale` (65535 = unity). lastValue (may be null) holds the value the last
// block ended with; a jump of more than 1 from it ramps instead. False without a curve.
bool ApplyVolumeCurve(const AutomationCurve* curve, const CurveEnv& env, float* buffer, int32_t frames,
                      int32_t channels, int64_t position, int32_t scale, float* lastValue);

// Pans a stereo block in place by the pan curve: negative values attenuate the left side,
// positive ones the right; a piece that changes sign is split at its zero crossing. Values are
// clamped to minimum..maximum. False without a curve.
bool ApplyPanCurve(const AutomationCurve* curve, const CurveEnv& env, float* buffer, int32_t frames,
                   int64_t position, float minimum, float maximum, float* lastPan);

// The value of the curve at a position (the same pieces as above).
float CurveValueAt(const AutomationCurve* curve, const CurveEnv& env, int64_t position);
} // namespace halmora
