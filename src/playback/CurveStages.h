// Volume and pan curves ("rubber bands") applied to a block. Every frame takes the curve's value
// at its position by the curve evaluation of model/records/CurveRecords.h (the same segments,
// the same rounding), so a block cut anywhere renders what the evaluation gives. Render thread
// of the track, on curves no other thread changes (the track's playback snapshot); float engine.
#pragma once

#include "model/records/CurveRecords.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace halmora
{
// What a curve runs to outside its points (without the hold-ends flag): from startValue at
// position 0, to endValue at endPosition (negative: open).
struct CurveEnv
{
    float startValue = 32767;
    float endValue = 32767;
    int64_t endPosition = -1;
};

// The curve's value at a position (lock not taken: the caller's curve is private to it).
float CurveValueAt(const AutomationCurve* curve, const CurveEnv& env, int64_t position);

// Calls fn(first frame, frame count, value of frame i) over runs of the block that share a
// segment of the curve. Used by the stages below and by the tests' reference.
template <typename Fn>
void ForEachCurveRun(const AutomationCurve* curve, const CurveEnv& env, int64_t position, int32_t frames, Fn fn);

// Multiplies frames frames (channels 1 or 2) whose first frame plays at `position` by the
// volume curve's gain at `scale` (65535 = unity): gain = (value + 32768) / 65535, the value taken
// through the fader law first on a fader-scale curve. lastValue (may be null) receives the value
// at the block's last frame. False without a curve.
bool ApplyVolumeCurve(const AutomationCurve* curve, const CurveEnv& env, float* buffer, int32_t frames,
                      int32_t channels, int64_t position, int32_t scale, float* lastValue);

// Pans a stereo block in place by the pan curve, each value clamped to minimum..maximum: a
// negative value v scales the left side by (v + 32768) / 32768, a positive one the right side by
// (32767 - v) / 32768. lastPan receives the value at the block's last frame. False without a
// curve.
bool ApplyPanCurve(const AutomationCurve* curve, const CurveEnv& env, float* buffer, int32_t frames,
                   int64_t position, float minimum, float maximum, float* lastPan);

// The gain factor of a volume-curve value (fader-scale curves through the fader law).
float CurveGainOf(float value, bool faderScale);
} // namespace halmora


namespace halmora
{
template <typename Fn>
void ForEachCurveRun(const AutomationCurve* curve, const CurveEnv& env, int64_t position, int32_t frames, Fn fn)
{
    int32_t done = 0;
    while (done < frames)
    {
        const int64_t at = position + done;
        const int32_t left = frames - done;
        CurveSegment s;
        if (!FindCurveSegment(curve, at, env.endPosition, env.startValue, env.endValue, &s, true))
        {
            const float constant = EvaluateCurveAt(curve, at, env.endPosition, env.startValue, env.endValue,
                                                   nullptr, true);
            fn(done, left, [constant](int64_t) { return constant; });
            return;
        }
        int32_t run = 1;
        if (s.leftPosition < at)
        {
            // The segment holds up to and including its right end (to the end when there is none).
            const int64_t last = s.rightPosition < 0 ? std::numeric_limits<int64_t>::max() : s.rightPosition;
            run = static_cast<int32_t>(std::min<int64_t>(left, last - at + 1));
        }
        fn(done, run, [&s](int64_t x) { return CurveSegmentValue(s, x); });
        done += run;
    }
}
} // namespace halmora
