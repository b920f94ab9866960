#include "playback/CurveStages.h"

#include "model/base/ExecListOps.h"
#include "model/records/AutomationCurve.h"
#include "playback/GainKernels.h"
#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
namespace
{
// One linear piece of a curve: [p0, p1) from v0 to v1.
struct CurvePiece
{
    int64_t p0, p1;
    float v0, v1;
};

// Calls fn for every piece of the curve that overlaps [from, to), in order: the span before
// the first point, between points, and after the last point up to the project length.
template <typename Fn>
void ForEachPiece(const AutomationCurve& curve, const CurveEnv& env, Fn fn)
{
    constexpr int64_t kFar = INT64_MAX / 4;
    const bool hold = (curve.ac_Flags & CurveHoldEndValues) != 0;
    const ListNode* node = GetHead(&curve.ac_Points);
    if (!node)
    {
        fn(CurvePiece{-kFar, kFar, env.currentValue, env.currentValue});
        return;
    }
    const auto* prev = reinterpret_cast<const RubberListEntry*>(node);
    const float before = hold ? prev->rle_Value : env.currentValue;
    fn(CurvePiece{-kFar, prev->rle_Position, before, before});
    for (node = GetSucc(node); node; node = GetSucc(node))
    {
        const auto* e = reinterpret_cast<const RubberListEntry*>(node);
        fn(CurvePiece{prev->rle_Position, e->rle_Position, prev->rle_Value, e->rle_Value});
        prev = e;
    }
    const float after = hold ? prev->rle_Value : env.currentValue;
    fn(CurvePiece{prev->rle_Position, kFar, after, after});
}

float ValueIn(const CurvePiece& piece, int64_t x)
{
    if (std::fabs(piece.v1 - piece.v0) < 0.5f || piece.p1 <= piece.p0)
        return piece.v0;
    const double t = static_cast<double>(x - piece.p0) / static_cast<double>(piece.p1 - piece.p0);
    return static_cast<float>(piece.v0 + (piece.v1 - piece.v0) * t);
}

int32_t RampValue(float v) { return static_cast<int32_t>((v + 32768.0f) * 0.25f); }
} // namespace

float CurveValueAt(const AutomationCurve* curve, const CurveEnv& env, int64_t position)
{
    if (!curve)
        return env.currentValue;
    float value = env.currentValue;
    ForEachPiece(*curve, env, [&](const CurvePiece& piece) {
        if (position >= piece.p0 && position < piece.p1)
            value = ValueIn(piece, position);
    });
    return value;
}

bool ApplyVolumeCurve(const AutomationCurve* curve, const CurveEnv& env, float* buffer, int32_t frames,
                      int32_t channels, int64_t position, int32_t scale, float* lastValue)
{
    if (!curve)
        return false;
    if (!buffer || frames < 1)
        return true;
    const int32_t c = channels == 1 ? 1 : 2;
    const int32_t kind = c == 1 ? 1 : 2;
    const bool faderLaw = (curve->ac_Flags & CurveFaderLaw) && env.faderLaw;
    const int64_t from = position, to = position + frames;
    bool firstPiece = true;
    float endValue = 0.0f;
    ForEachPiece(*curve, env, [&](const CurvePiece& piece) {
        const int64_t a = std::max(piece.p0, from), b = std::min(piece.p1, to);
        if (b <= a)
            return;
        float* block = buffer + (a - from) * c;
        const int32_t n = static_cast<int32_t>(b - a);
        const float startPos = std::trunc(ValueIn(piece, a));
        const float endPos = std::trunc(ValueIn(piece, b));
        float start = faderLaw ? env.faderLaw(startPos) : startPos;
        const float end = faderLaw ? env.faderLaw(endPos) : endPos;
        bool jump = false;
        if (firstPiece && lastValue && *lastValue != kUnsetValue && std::fabs(*lastValue - std::round(start)) > 1.0f)
        {
            start = *lastValue;
            jump = true;
        }
        firstPiece = false;
        if (start == end && !jump)
            ScaleBlockFloat(block, n * c, static_cast<float>(scale) * ((start + 32768.0f) * 0.25f) / 16384.0f / 65535.0f);
        else if (faderLaw && !jump)
        {
            // Fader positions move linearly; the gain between them follows the law, in ramps of
            // a tenth of a second.
            const int32_t step = std::max(1, env.sampleRate / 10);
            for (int32_t at = 0; at < n; at += step)
            {
                const int32_t m = std::min(step, n - at);
                const float g0 = env.faderLaw(startPos + (endPos - startPos) * at / n);
                const float g1 = env.faderLaw(startPos + (endPos - startPos) * (at + m) / n);
                RampGainFloat(block + static_cast<int64_t>(at) * c, m * c, RampValue(g0), RampValue(g1), scale, kind);
            }
        }
        else
            RampGainFloat(block, n * c, RampValue(start), RampValue(end), scale, kind);
        endValue = end;
    });
    if (lastValue)
        *lastValue = std::round(endValue);
    return true;
}

bool ApplyPanCurve(const AutomationCurve* curve, const CurveEnv& env, float* buffer, int32_t frames,
                   int64_t position, float minimum, float maximum, float* lastPan)
{
    if (!curve)
        return false;
    if (!buffer || frames < 1)
        return true;
    const int64_t from = position, to = position + frames;
    float last = 0.0f;
    auto side = [&](float* block, int32_t n, float v0, float v1) {
        if (n < 1)
            return;
        if (v0 < 0.0f || (v0 == 0.0f && v1 < 0.0f))
            BalanceLeftFloat(block, block, n, v0 + 32768.0f, v1 + 32768.0f, 1);
        else
            BalanceRightFloat(block, block, n, 32767.0f - v0, 32767.0f - v1, 1);
    };
    ForEachPiece(*curve, env, [&](const CurvePiece& piece) {
        const int64_t a = std::max(piece.p0, from), b = std::min(piece.p1, to);
        if (b <= a)
            return;
        const int32_t n = static_cast<int32_t>(b - a);
        float* block = buffer + (a - from) * 2;
        const float v0 = std::clamp(std::trunc(ValueIn(piece, a)), minimum, maximum);
        const float v1 = std::clamp(std::trunc(ValueIn(piece, b)), minimum, maximum);
        if ((v0 < 0.0f) == (v1 < 0.0f) || v0 == 0.0f || v1 == 0.0f)
            side(block, n, v0, v1);
        else
        {
            // Split at the zero crossing: each part ramps to (or from) the centre.
            const int32_t cross = static_cast<int32_t>(static_cast<double>(n) * v0 / (v0 - v1));
            side(block, cross, v0, v0 < 0.0f ? -0.0f : 0.0f);
            if (v0 < 0.0f)
                BalanceRightFloat(block + 2 * cross, block + 2 * cross, n - cross, 32767.0f, 32767.0f - v1, 1);
            else
                BalanceLeftFloat(block + 2 * cross, block + 2 * cross, n - cross, 32768.0f, v1 + 32768.0f, 1);
        }
        last = v1;
    });
    if (lastPan)
        *lastPan = last;
    return true;
}
} // namespace halmora
