#include "playback/ObjectFades.h"

#include "model/base/ExecListOps.h"
#include "model/records/AutomationCurve.h"
#include "model/records/ObjectVolume.h"
#include "model/records/PlayListEntry.h"
#include "model/records/RubberListEntry.h"
#include "playback/GainKernels.h"
#include "playback/KernelUtil.h"
#include "playback/MixBuffer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
// The single-precision pi of the fade formulas, one unit in the last place below the nearest.
const float kFadePi = std::bit_cast<float>(0x40490FDAu);

int32_t ClampBend(int32_t bend) { return std::clamp(bend, -100, 100); }

float ObjectVolume(const PlayListEntry& o) { return halmora::model::ObjectVolumeGainF(o); }

// Frame-wise shape: value index j of the block is at position + j in the fade; the gain of a
// frame is the one of its first value.
template <typename Gain>
void ShapeFrames(float* b, int32_t count, int32_t channels, Gain gain)
{
    const int32_t c = channels == 1 ? 1 : 2;
    for (int32_t j = 0; j < count; j += c)
    {
        const float g = gain(j);
        b[j] *= g;
        if (c == 2 && j + 1 < count)
            b[j + 1] *= g;
    }
}
} // namespace

float FadeGain(float x, float volume, int32_t bend, bool cosine)
{
    bend = ClampBend(bend);
    const float k = static_cast<float>(bend) / 100.0f;
    if (cosine)
        return volume * ((static_cast<float>(bend) / 200.0f) * (1.0f - std::cos(kFadePi * x)) + x * (1.0f - k));
    return volume * x * (1.0f + k - k * x);
}

void BendFadeFloat(float* b, int32_t count, int32_t channels, int32_t length, int32_t position,
                   bool fadeIn, float volume, int32_t bend)
{
    if (!b || count < 1 || length < 1)
        return;
    const float inv = 1.0f / static_cast<float>(length);
    ShapeFrames(b, count, channels, [&](int32_t j) {
        const int32_t p = position + j;
        const float x = static_cast<float>(fadeIn ? p : length - p) * inv;
        return FadeGain(x, volume, bend, false);
    });
}

void CosineFadeInFloat(float* b, int32_t count, int32_t /*channels*/, int32_t length,
                       int32_t position, float volume, int32_t bend)
{
    if (!b || count < 1 || length < 1)
        return;
    const float inv = 1.0f / static_cast<float>(length);
    for (int32_t j = 0; j < count; ++j)
        b[j] *= FadeGain(static_cast<float>(position + j) * inv, volume, bend, true);
}

void CosineFadeOutFloat(float* b, int32_t count, int32_t channels, int32_t length, int32_t position,
                        float volume, int32_t bend)
{
    if (!b || count < 1 || length < 1)
        return;
    const float inv = 1.0f / static_cast<float>(length);
    ShapeFrames(b, count, channels, [&](int32_t j) {
        return FadeGain(static_cast<float>(length - position - j) * inv, volume, bend, true);
    });
}

void FadeInShape(float* buffer, int32_t valueOffset, const PlayListEntry& o, int32_t length,
                 int32_t position, int32_t count, int32_t channels)
{
    if (!buffer)
        return;
    if (o.ple_Flags & ObjectFlagCosineFadeIn)
        CosineFadeInFloat(buffer + valueOffset, count, channels, length, position, ObjectVolume(o),
                          o.ple_FadeInCurve);
    else
        BendFadeFloat(buffer + valueOffset, count, channels, length, position, true, ObjectVolume(o),
                      o.ple_FadeInCurve);
}

void FadeOutShape(float* buffer, int32_t valueOffset, const PlayListEntry& o, int32_t length,
                  int32_t position, int32_t count, int32_t channels)
{
    if (!buffer)
        return;
    if (o.ple_Flags & ObjectFlagCosineFadeOut)
        CosineFadeOutFloat(buffer + valueOffset, count, channels, length, position, ObjectVolume(o),
                           o.ple_FadeOutCurve);
    else
        BendFadeFloat(buffer + valueOffset, count, channels, length, position, false,
                      ObjectVolume(o), o.ple_FadeOutCurve);
}

void BendFade16(int16_t* b, int32_t count, int32_t length, int32_t position, bool fadeIn, int32_t volume,
                int32_t bend)
{
    if (!b || count < 1 || length < 1)
        return;
    bend = ClampBend(bend);
    if (bend == 0)
    {
        // Linear ramp in 16.16 fixed point, each gain from its index: an accumulated truncated
        // step would end almost 1 % short over a long fade.
        const int64_t full = volume; // V = volume / 65536
        for (int32_t i = 0; i < count; ++i)
        {
            const int64_t j = position + i;
            const int64_t g = fadeIn ? full * j / length : full * (length - j) / length;
            b[i] = kernel::Saturate16((static_cast<int64_t>(b[i]) * g) >> 16);
        }
        return;
    }
    // g(j) = V X (1 + k - k X), X = j / L (fade-in) or (L - j) / L (fade-out): a quadratic in
    // the value index with constant second difference -2 k V / L^2.
    const double v = volume / 65536.0, k = bend / 100.0, l = length;
    auto gain = [&](double j) {
        const double x = fadeIn ? j / l : (l - j) / l;
        return v * x * (1.0 + k - k * x);
    };
    const double g0 = gain(position);
    const double c = -2.0 * k * v / (l * l);
    const double d0 = gain(position + 1.0) - g0;
    RampGainQuadratic16(b, count, static_cast<float>(g0), static_cast<float>(d0), static_cast<float>(c));
}

void CosineFadeIn16(int16_t* b, int32_t count, int32_t /*channels*/, int32_t length, int32_t position,
                    int32_t volume, int32_t bend)
{
    if (!b || count < 1 || length < 1)
        return;
    const float v = static_cast<float>(volume) / 65535.0f, inv = 1.0f / static_cast<float>(length);
    for (int32_t j = 0; j < count; ++j)
    {
        const float g = FadeGain(static_cast<float>(position + j) * inv, v, bend, true);
        b[j] = kernel::Saturate16(static_cast<int64_t>(std::trunc(kernel::ClampForInt(b[j] * g, -65536.f, 65536.f))));
    }
}

void CosineFadeOut16(int16_t* b, int32_t count, int32_t channels, int32_t length, int32_t position,
                     int32_t volume, int32_t bend)
{
    if (!b || count < 1 || length < 1)
        return;
    const int32_t c = channels == 1 ? 1 : 2;
    const float v = static_cast<float>(volume) / 65535.0f, inv = 1.0f / static_cast<float>(length);
    for (int32_t j = 0; j < count; j += c)
    {
        const float g = FadeGain(static_cast<float>(length - position - j) * inv, v, bend, true);
        for (int32_t k = j; k < j + c && k < count; ++k)
            b[k] = kernel::Saturate16(static_cast<int64_t>(std::trunc(kernel::ClampForInt(b[k] * g, -65536.f, 65536.f))));
    }
}

void FadeInShape16(int16_t* buffer, int32_t valueOffset, const PlayListEntry& o, int32_t length,
                   int32_t position, int32_t count, int32_t channels)
{
    if (!buffer)
        return;
    if (o.ple_Flags & ObjectFlagCosineFadeIn)
        CosineFadeIn16(buffer + valueOffset, count, channels, length, position,
                       halmora::model::ObjectVolumeWord(o), o.ple_FadeInCurve);
    else
        BendFade16(buffer + valueOffset, count, length, position, true, halmora::model::ObjectVolumeWord(o),
                   o.ple_FadeInCurve);
}

void FadeOutShape16(int16_t* buffer, int32_t valueOffset, const PlayListEntry& o, int32_t length,
                    int32_t position, int32_t count, int32_t channels)
{
    if (!buffer)
        return;
    if (o.ple_Flags & ObjectFlagCosineFadeOut)
        CosineFadeOut16(buffer + valueOffset, count, channels, length, position,
                        halmora::model::ObjectVolumeWord(o), o.ple_FadeOutCurve);
    else
        BendFade16(buffer + valueOffset, count, length, position, false, halmora::model::ObjectVolumeWord(o),
                   o.ple_FadeOutCurve);
}

void ApplyObjectFades(const PlayListEntry& o, float* buffer, int64_t sourcePosition, int32_t frames,
                      int32_t channels, int32_t segment)
{
    if (!buffer || frames < 1)
        return;
    const int32_t c = channels == 1 ? 1 : 2;
    // Block [a, b) in source positions; the object covers [s, e).
    const int64_t a = sourcePosition, b = sourcePosition + frames;
    const int64_t s = o.ple_SourceStart;
    const int64_t e = s + (o.ple_EndZeit - o.ple_StartZeit);
    const int64_t fadeIn = std::max<int64_t>(o.ple_FadeInLen, 0);
    const int64_t fadeOut = std::max<int64_t>(o.ple_FadeOutLen, 0);
    const float volume = ObjectVolume(o);
    auto run = [&](int32_t which) { return segment <= 0 || segment == which; };
    auto span = [&](int64_t from, int64_t to, int64_t* first, int32_t* count) {
        *first = std::max(from, a);
        const int64_t last = std::min(to, b);
        *count = last > *first ? static_cast<int32_t>(last - *first) : 0;
        return *count > 0;
    };
    int64_t first;
    int32_t n;
    if (run(FadeSegmentIn) && span(s, std::min(s + fadeIn, e), &first, &n))
    {
        float* p = buffer + (first - a) * c;
        if (o.ple_Handles & ObjectEngineNoFadeInShape)
            ScaleBlockFloat(p, n * c, volume);
        else
            FadeInShape(p, 0, o, static_cast<int32_t>(fadeIn * c), static_cast<int32_t>((first - s) * c),
                        n * c, c);
    }
    if (run(FadeSegmentBody) && span(s + fadeIn, e - fadeOut, &first, &n))
        ScaleBlockFloat(buffer + (first - a) * c, n * c, volume);
    if (run(FadeSegmentOut) && fadeOut > 0 && span(std::max(e - fadeOut, s), e, &first, &n))
    {
        float* p = buffer + (first - a) * c;
        if (o.ple_Handles & ObjectEngineNoFadeOutShape)
            ScaleBlockFloat(p, n * c, volume);
        else
            FadeOutShape(p, 0, o, static_cast<int32_t>(fadeOut * c),
                         static_cast<int32_t>((first - (e - fadeOut)) * c), n * c, c);
    }
    if (run(FadeSegmentAfterEnd) && span(e, INT64_MAX, &first, &n))
        std::memset(buffer + (first - a) * c, 0, sizeof(float) * static_cast<size_t>(n) * c);
}
void ApplyObjectFadeCurve(float* buffer, int32_t countLimit, int64_t from, int64_t to, int64_t fadeLength,
                          const PlayListEntry& o, const AutomationCurve* curve, int32_t kind, int32_t channels)
{
    if (!buffer || !curve || fadeLength <= 0 || to <= from || countLimit < 1)
        return;
    const int32_t c = channels == 1 ? 1 : 2;
    const bool fadeIn = kind == kFadeInCurve;
    const int32_t volume = static_cast<int32_t>(halmora::model::ObjectVolumeWord(o));
    // One piece [p0, p1) from v0 to v1 applied where it overlaps the requested range.
    auto apply = [&](int64_t p0, int64_t p1, float v0, float v1) {
        const int64_t a = std::max(p0, from), b = std::min(p1, to);
        if (b <= a)
            return;
        auto at = [&](int64_t x) {
            return p1 > p0 ? v0 + (v1 - v0) * static_cast<float>(static_cast<double>(x - p0) / static_cast<double>(p1 - p0))
                           : v0;
        };
        const float va = at(a), vb = at(b);
        const int64_t first = (a - from) * c;
        const int64_t count = std::min<int64_t>((b - a) * c, countLimit - first);
        if (count < 1)
            return;
        const int32_t qa = static_cast<int32_t>((va + 32768.0f) / 4.0f);
        const int32_t qb = static_cast<int32_t>((vb + 32768.0f) / 4.0f);
        if (qa == qb)
            ScaleBlockFloat(buffer + first, static_cast<int32_t>(count),
                            static_cast<float>(static_cast<double>(volume) * qa / 16384.0 / 65535.0));
        else
            RampGainFloat(buffer + first, static_cast<int32_t>(count), qa, qb, volume, c == 1 ? 1 : 2);
    };
    const float before = fadeIn ? -32768.0f : 32767.0f;
    // The fade-out's far end is silence: a curve that ends above it must not jump back to unity
    // at the object's end.
    const float farEnd = fadeIn ? 32767.0f : -32768.0f;
    const RubberListEntry* prev = nullptr;
    int64_t prevPos = 0;
    // Fade-in points in list order; fade-out points from the far end, mirrored into the fade.
    const ListNode* node = fadeIn ? GetHead(&curve->ac_Points) : GetTail(&curve->ac_Points);
    for (; node; node = fadeIn ? GetSucc(node) : GetPred(node))
    {
        const auto* e = reinterpret_cast<const RubberListEntry*>(node);
        const int64_t pos = fadeIn ? e->rle_Position : fadeLength - e->rle_Position;
        if (!prev)
            apply(INT64_MIN / 4, pos, before, before);
        else
            apply(prevPos, pos, prev->rle_Value, e->rle_Value);
        prev = e;
        prevPos = pos;
    }
    if (!prev)
        return;
    apply(prevPos, fadeLength, prev->rle_Value, farEnd);
}
} // namespace halmora
