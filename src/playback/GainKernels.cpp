#include "playback/GainKernels.h"

#include "dsp/EngineFormat.h"
#include "playback/KernelUtil.h"
#include "playback/MixBuffer.h"

#include <cmath>
#include <cstring>

namespace halmora
{
using kernel::Saturate16;

namespace
{
constexpr float kQ15 = 1.0f / 32768.0f;

float VolumeFactor(int32_t value, int32_t scale)
{
    return static_cast<float>(static_cast<double>(value) * (1.0 / 16384.0) * scale * (1.0 / 65536.0));
}

bool IsFloatEngine() { return GetEngineSampleFormat() == kEngineFloat; }

// Frame i of a ramp is start + i * step: computed from i, not accumulated, so that the loops
// vectorise; the difference to an accumulated ramp is below float rounding.
template <typename Op>
void ForRamp(int32_t count, float start, float end, Op op)
{
    const float step = (end - start) / static_cast<float>(count);
    for (int32_t i = 0; i < count; ++i) op(i, start + static_cast<float>(i) * step);
}

void RampStereoGains16Shifted(const int16_t* src, int16_t* dst, int32_t count, float l0, float l1,
                              float r0, float r1, bool replace, int32_t shift)
{
    if (!src || !dst || count < 1) return;
    shift = shift < 0 ? 0 : (shift > 15 ? 15 : shift);
    const float ls = (l1 - l0) / count, rs = (r1 - r0) / count;
    for (int32_t i = 0; i < count; ++i)
    {
        const float gl = (l0 + i * ls) * kQ15, gr = (r0 + i * rs) * kQ15;
        const int64_t yl = static_cast<int64_t>(kernel::ClampForInt((src[2 * i] >> shift) * gl, -65536.f, 65536.f));
        const int64_t yr = static_cast<int64_t>(kernel::ClampForInt((src[2 * i + 1] >> shift) * gr, -65536.f, 65536.f));
        dst[2 * i] = Saturate16(replace ? yl : dst[2 * i] + yl);
        dst[2 * i + 1] = Saturate16(replace ? yr : dst[2 * i + 1] + yr);
    }
}

// Balance law of the dispatchers: t >= 0 attenuates the left side. The 16-bit source shift
// belongs to the plain balance kernels only; the law path scales the values as they are.
void BalanceWithLaw(const void* src, void* dst, int32_t count, float t, float u, int32_t law,
                    int32_t replace)
{
    float l0, r0, l1, r1;
    PanLawGains(t, law, &l0, &r0);
    PanLawGains(u, law, &l1, &r1);
    if (IsFloatEngine())
        RampStereoGains(static_cast<const float*>(src), static_cast<float*>(dst), count, l0, l1, r0, r1, replace);
    else
        RampStereoGains16Shifted(static_cast<const int16_t*>(src), static_cast<int16_t*>(dst), count,
                                 l0, l1, r0, r1, replace != 0, 0);
}
} // namespace

void RampGainFloat(float* buffer, int32_t count, int32_t start, int32_t end, int32_t scale,
                   int32_t kind)
{
    if (!buffer || count < 1) return;
    const float f0 = VolumeFactor(start, scale), f1 = VolumeFactor(end, scale);
    if (kind == 1)
    {
        ForRamp(count, f0, f1, [buffer](int32_t i, float g) { buffer[i] *= g; });
        return;
    }
    if (kind != 2) return;
    const int32_t frames = count / 2;
    if (frames > 0)
        ForRamp(frames, f0, f1, [buffer](int32_t i, float g) {
            buffer[2 * i] *= g;
            buffer[2 * i + 1] *= g;
        });
    if (count & 1) buffer[count - 1] *= f1;
}

void RampGain(void* buffer, int32_t valueOffset, int32_t count, int32_t start, int32_t end,
              int32_t scale, int32_t kind)
{
    if (!buffer || count < 1) return;
    if (IsFloatEngine())
    {
        RampGainFloat(static_cast<float*>(buffer) + valueOffset, count, start, end, scale, kind);
        return;
    }
    int16_t* v = static_cast<int16_t*>(buffer) + valueOffset;
    const float f0 = VolumeFactor(start, scale), f1 = VolumeFactor(end, scale);
    auto apply = [](int16_t& s, float g) {
        s = Saturate16(static_cast<int64_t>(kernel::ClampForInt(s * g, -65536.f, 65536.f)));
    };
    if (kind == 1)
        ForRamp(count, f0, f1, [&](int32_t i, float g) { apply(v[i], g); });
    else if (kind == 2)
    {
        if (count / 2 > 0)
            ForRamp(count / 2, f0, f1, [&](int32_t i, float g) {
                apply(v[2 * i], g);
                apply(v[2 * i + 1], g);
            });
        if (count & 1) apply(v[count - 1], f1);
    }
}

void RampGainQuadratic16(int16_t* buffer, int32_t count, float a, float b, float c)
{
    if (!buffer || count < 1) return;
    float g = a;
    for (int32_t i = 0; i < count; ++i)
    {
        buffer[i] = Saturate16(static_cast<int64_t>(kernel::ClampForInt(buffer[i] * g, -65536.f, 65536.f)));
        g += b;
        b += c;
    }
}

void PanMonoLeftFloat(const float* source, float* destination, int32_t count, float start, float end)
{
    if (!source || !destination || count < 1) return;
    ForRamp(count, start * kQ15, end * kQ15, [&](int32_t i, float g) {
        const float s = source[i];
        destination[2 * i] += s * g;
        destination[2 * i + 1] += s;
    });
}

void PanMonoRightFloat(const float* source, float* destination, int32_t count, float start, float end)
{
    if (!source || !destination || count < 1) return;
    ForRamp(count, start * kQ15, end * kQ15, [&](int32_t i, float g) {
        const float s = source[i];
        destination[2 * i] += s;
        destination[2 * i + 1] += s * g;
    });
}

void PanLawGains(float t, int32_t depth, float* left, float* right)
{
    t = t == t ? (t > 1.0f ? 1.0f : (t < -1.0f ? -1.0f : t)) : 0.0f;
    const float e = static_cast<float>(depth < 0 ? 0 : (depth > 32768 ? 32768 : depth));
    const float base = 32768.0f - e;
    if (t >= 0)
    {
        *left = base * (1.0f - t);
        *right = base + e * t;
    }
    else
    {
        *left = base + e * -t;
        *right = base * (1.0f + t);
    }
}

namespace gainkernels_body
{
HALMORA_KERNEL_BODY void RampStereo(const float* source, float* destination, int32_t count, float l0,
                                    float l1, float r0, float r1, int32_t replace)
{
    if (!source || !destination || count < 1) return;
    const float ls = (l1 - l0) * kQ15 / count, rs = (r1 - r0) * kQ15 / count;
    l0 *= kQ15;
    r0 *= kQ15;
    if (ls == 0.0f && rs == 0.0f)
    {
        // Steady gains (a fixed pan): i * ls is the same zero for every frame, so one gain per
        // side gives the bits of the ramp below, in a loop that vectorises better.
        const float gl = l0 + 0.0f * ls, gr = r0 + 0.0f * rs;
        const int64_t values = 2 * static_cast<int64_t>(count);
        int64_t k = 0;
        // Pan runs in place: the vectoriser's overlap check refuses a source that is the
        // destination, so whole chunks are read before they are written here. Buffers that
        // overlap otherwise keep the frame-by-frame order.
        const uintptr_t s = reinterpret_cast<uintptr_t>(source), d = reinterpret_cast<uintptr_t>(destination);
        const uintptr_t bytes = static_cast<uintptr_t>(values) * sizeof(float);
        if (s == d || s + bytes <= d || d + bytes <= s)
        {
            constexpr int32_t kChunk = 16;
            float g[kChunk];
            for (int32_t j = 0; j < kChunk; ++j)
                g[j] = (j & 1) ? gr : gl;
            for (; k + kChunk <= values; k += kChunk)
            {
                float t[kChunk];
                for (int32_t j = 0; j < kChunk; ++j)
                    t[j] = source[k + j] * g[j];
                if (replace)
                    for (int32_t j = 0; j < kChunk; ++j)
                        destination[k + j] = t[j];
                else
                    for (int32_t j = 0; j < kChunk; ++j)
                        destination[k + j] += t[j];
            }
        }
        if (replace)
            for (; k < values; k += 2)
            {
                destination[k] = source[k] * gl;
                destination[k + 1] = source[k + 1] * gr;
            }
        else
            for (; k < values; k += 2)
            {
                destination[k] += source[k] * gl;
                destination[k + 1] += source[k + 1] * gr;
            }
        return;
    }
    if (replace)
        for (int32_t i = 0; i < count; ++i)
        {
            destination[2 * i] = source[2 * i] * (l0 + i * ls);
            destination[2 * i + 1] = source[2 * i + 1] * (r0 + i * rs);
        }
    else
        for (int32_t i = 0; i < count; ++i)
        {
            destination[2 * i] += source[2 * i] * (l0 + i * ls);
            destination[2 * i + 1] += source[2 * i + 1] * (r0 + i * rs);
        }
}

HALMORA_TARGET_AVX2 void RampStereoAvx2(const float* source, float* destination, int32_t count, float l0,
                                        float l1, float r0, float r1, int32_t replace)
{
    RampStereo(source, destination, count, l0, l1, r0, r1, replace);
}
} // namespace gainkernels_body

void RampStereoGains(const float* source, float* destination, int32_t count, float l0, float l1,
                     float r0, float r1, int32_t replace)
{
    if (kernel::CpuHasAvx2())
        gainkernels_body::RampStereoAvx2(source, destination, count, l0, l1, r0, r1, replace);
    else
        gainkernels_body::RampStereo(source, destination, count, l0, l1, r0, r1, replace);
}

void RampStereoGainsPlain(const float* source, float* destination, int32_t count, float l0, float l1,
                          float r0, float r1, int32_t replace)
{
    gainkernels_body::RampStereo(source, destination, count, l0, l1, r0, r1, replace);
}

void RampStereoGains16(const int16_t* source, int16_t* destination, int32_t count, float l0,
                       float l1, float r0, float r1, int32_t replace)
{
    RampStereoGains16Shifted(source, destination, count, l0, l1, r0, r1, replace != 0, 0);
}

void BalanceLeftFloat(const float* source, float* destination, int32_t count, float start,
                      float end, int32_t replace)
{
    RampStereoGains(source, destination, count, start, end, 32768.0f, 32768.0f, replace);
}

void BalanceRightFloat(const float* source, float* destination, int32_t count, float start,
                       float end, int32_t replace)
{
    RampStereoGains(source, destination, count, 32768.0f, 32768.0f, start, end, replace);
}

void BalanceLeft(const void* source, int32_t valueOffset, void* destination, int32_t valueIndex,
                 int32_t count, int32_t a, int32_t b, int32_t shift, int32_t replace, int32_t law)
{
    if (!source || !destination || count < 1) return;
    const bool fl = IsFloatEngine();
    const void* src = fl ? static_cast<const void*>(static_cast<const float*>(source) + valueOffset)
                         : static_cast<const void*>(static_cast<const int16_t*>(source) + valueOffset);
    void* dst = fl ? static_cast<void*>(static_cast<float*>(destination) + valueIndex)
                   : static_cast<void*>(static_cast<int16_t*>(destination) + valueIndex);
    if (law != 0)
    {
        BalanceWithLaw(src, dst, count, (32768 - a) * kQ15, (32768 - b) * kQ15, law, replace);
        return;
    }
    if (fl)
        BalanceLeftFloat(static_cast<const float*>(src), static_cast<float*>(dst), count,
                         static_cast<float>(a), static_cast<float>(b), replace);
    else
        RampStereoGains16Shifted(static_cast<const int16_t*>(src), static_cast<int16_t*>(dst), count,
                                 static_cast<float>(a), static_cast<float>(b), 32768.f, 32768.f,
                                 replace != 0, shift);
}

void BalanceRight(const void* source, int32_t valueOffset, void* destination, int32_t valueIndex,
                  int32_t count, int32_t a, int32_t b, int32_t shift, int32_t replace, int32_t law)
{
    if (!source || !destination || count < 1) return;
    const bool fl = IsFloatEngine();
    const void* src = fl ? static_cast<const void*>(static_cast<const float*>(source) + valueOffset)
                         : static_cast<const void*>(static_cast<const int16_t*>(source) + valueOffset);
    void* dst = fl ? static_cast<void*>(static_cast<float*>(destination) + valueIndex)
                   : static_cast<void*>(static_cast<int16_t*>(destination) + valueIndex);
    if (law != 0)
    {
        // The right-hand balance is centred on 32767.
        BalanceWithLaw(src, dst, count, (a - 32767) * kQ15, (b - 32767) * kQ15, law, replace);
        return;
    }
    if (fl)
        BalanceRightFloat(static_cast<const float*>(src), static_cast<float*>(dst), count,
                          static_cast<float>(a), static_cast<float>(b), replace);
    else
        RampStereoGains16Shifted(static_cast<const int16_t*>(src), static_cast<int16_t*>(dst), count,
                                 32768.f, 32768.f, static_cast<float>(a), static_cast<float>(b),
                                 replace != 0, shift);
}

void PanStereo(const void* source, int32_t valueOffset, void* destination, int32_t valueIndex,
               int32_t count, int32_t pan, int32_t shift, int32_t replace, int32_t law)
{
    if (!source || !destination || count < 1) return;
    const bool fl = IsFloatEngine();
    if (law != 0)
    {
        const void* src = fl ? static_cast<const void*>(static_cast<const float*>(source) + valueOffset)
                             : static_cast<const void*>(static_cast<const int16_t*>(source) + valueOffset);
        void* dst = fl ? static_cast<void*>(static_cast<float*>(destination) + valueIndex)
                       : static_cast<void*>(static_cast<int16_t*>(destination) + valueIndex);
        const float t = pan * kQ15;
        BalanceWithLaw(src, dst, count, t, t, law, replace);
        return;
    }
    if (pan < 0)
        BalanceRight(source, valueOffset, destination, valueIndex, count, 32768 + pan, 32768 + pan,
                     shift, replace, 0);
    else if (pan > 0)
        BalanceLeft(source, valueOffset, destination, valueIndex, count, 32768 - pan, 32768 - pan,
                    shift, replace, 0);
    else
    {
        const size_t value = fl ? 4 : 2;
        const uint8_t* src = static_cast<const uint8_t*>(source) + valueOffset * value;
        uint8_t* dst = static_cast<uint8_t*>(destination) + valueIndex * value;
        if (src == dst) return;
        uint32_t flags = MixNoSrcOffset | MixNoDstOffset | (replace ? MixReplace : 0u);
        if (fl) flags |= MixForceFloat;
        MixSampleBuffer(dst, src, 0, count, 0, flags, 1.0f);
    }
}

void PanPositionSegment(const float* source, int32_t valueOffset, float* destination,
                        int32_t valueIndex, int32_t count, float startPosition, float endPosition,
                        int32_t law, bool leftSource)
{
    if (!source || !destination || count < 1 || !IsFloatEngine()) return;
    float l0, r0, l1, r1;
    PanLawGains(startPosition, law, &l0, &r0);
    PanLawGains(endPosition, law, &l1, &r1);
    const float* src = source + valueOffset + (leftSource ? 0 : 1);
    float* dst = destination + valueIndex;
    const float ls = (l1 - l0) * kQ15 / count, rs = (r1 - r0) * kQ15 / count;
    l0 *= kQ15;
    r0 *= kQ15;
    for (int32_t i = 0; i < count; ++i)
    {
        const float s = src[2 * i];
        dst[2 * i] += s * (l0 + i * ls);
        dst[2 * i + 1] += s * (r0 + i * rs);
    }
}

void GainSegment(const float* source, int32_t valueOffset, float* destination, int32_t valueIndex,
                 int32_t count, float startFactor, float endFactor, bool replace)
{
    if (!source || !destination || count < 1) return;
    const float* src = source + valueOffset;
    float* dst = destination + valueIndex;
    if (replace)
        ForRamp(count, startFactor, endFactor, [&](int32_t i, float g) { dst[2 * i] = src[2 * i] * g; });
    else
        ForRamp(count, startFactor, endFactor, [&](int32_t i, float g) { dst[2 * i] += src[2 * i] * g; });
}
} // namespace halmora
