#include "playback/MixBuffer.h"

#include "dsp/EngineFormat.h"
#include "playback/KernelUtil.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace halmora
{
using kernel::FloatBits;
using kernel::IsUnityGain;
using kernel::Saturate16;

namespace
{
enum : uint32_t
{
    kMixMonoSourceBits = MixMonoToBoth,
};

// ---- float shapes of MixSampleBuffer -------------------------------------------------------

void MixMonoSourceFloat(float* dst, const float* src, int32_t frames, uint32_t flags, float g,
                        bool replace)
{
    const uint32_t mono = flags & kMixMonoSourceBits;
    if (mono == MixMonoToBoth)
    {
        if (replace)
            for (int32_t i = 0; i < frames; ++i)
                dst[2 * i] = dst[2 * i + 1] = g * src[i];
        else
            for (int32_t i = 0; i < frames; ++i)
            {
                const float v = g * src[i];
                dst[2 * i] += v;
                dst[2 * i + 1] += v;
            }
        return;
    }
    const int32_t side = mono == MixMonoToLeft ? 0 : 1;
    float* to = dst + side;
    if (replace)
    {
        float* other = dst + (1 - side);
        for (int32_t i = 0; i < frames; ++i)
        {
            to[2 * i] = g * src[i];
            other[2 * i] = 0.0f;
        }
    }
    else
        for (int32_t i = 0; i < frames; ++i)
            to[2 * i] += g * src[i];
}

void MixFoldToMonoFloat(float* dst, const float* src, int32_t frames, bool leftOnly, float g,
                        bool replace)
{
    if (leftOnly)
    {
        if (replace)
            for (int32_t i = 0; i < frames; ++i) dst[i] = g * src[2 * i];
        else
            for (int32_t i = 0; i < frames; ++i) dst[i] += g * src[2 * i];
        return;
    }
    const float h = g * 0.5f;
    if (replace)
        for (int32_t i = 0; i < frames; ++i) dst[i] = (src[2 * i] + src[2 * i + 1]) * h;
    else
        for (int32_t i = 0; i < frames; ++i) dst[i] += (src[2 * i] + src[2 * i + 1]) * h;
}

void MixStereoFloat(float* dst, const float* src, int32_t values, float g, bool replace)
{
    if (replace)
    {
        if (IsUnityGain(g))
            std::memmove(dst, src, static_cast<size_t>(values) * sizeof(float));
        else
            for (int32_t i = 0; i < values; ++i) dst[i] = g * src[i];
    }
    else if (IsUnityGain(g))
        MixBufferAdd(dst, src, values);
    else
        MixBufferAddScaled(dst, src, values, g);
}

// ---- 16-bit shapes ------------------------------------------------------------------------

void MixMonoSource16(int16_t* dst, const int16_t* src, int32_t frames, uint32_t flags, int64_t G,
                     bool replace)
{
    const uint32_t mono = flags & kMixMonoSourceBits;
    for (int32_t i = 0; i < frames; ++i)
    {
        const int64_t v = (G * src[i]) >> 15;
        int16_t* f = dst + 2 * i;
        if (mono == MixMonoToBoth)
        {
            f[0] = Saturate16(replace ? v : f[0] + v);
            f[1] = Saturate16(replace ? v : f[1] + v);
        }
        else
        {
            const int side = mono == MixMonoToLeft ? 0 : 1;
            f[side] = Saturate16(replace ? v : f[side] + v);
            if (replace) f[1 - side] = 0;
        }
    }
}

void MixFoldToMono16(int16_t* dst, const int16_t* src, int32_t frames, bool leftOnly, int64_t G,
                     bool replace)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        const int64_t v = leftOnly ? (G * src[2 * i]) >> 15
                                   : (G * (int64_t{src[2 * i]} + src[2 * i + 1])) >> 16;
        dst[i] = Saturate16(replace ? v : dst[i] + v);
    }
}

void MixStereo16(int16_t* dst, const int16_t* src, int32_t values, float gain, bool replace)
{
    if (IsUnityGain(gain))
    {
        if (replace)
            std::memmove(dst, src, static_cast<size_t>(values) * sizeof(int16_t));
        else
            AddSaturating16(dst, src, values, 0);
        return;
    }
    const int64_t G = kernel::GainQ15(gain);
    int32_t clipped = 0;
    for (int32_t i = 0; i < values; ++i)
    {
        const int64_t sum = (replace ? 0 : dst[i]) + ((G * src[i]) >> 15);
        clipped += (sum > 32767) | (sum < -32768);
        dst[i] = Saturate16(sum);
    }
    if (clipped) GetClipCounters().mix.fetch_add(clipped, std::memory_order_relaxed);
}

bool ExponentsBelow(const float* values, int32_t count, int32_t step, uint32_t exponent)
{
    if (!values || count < 1) return true;
    const uint32_t limit = exponent << 23;
    uint32_t worst = 0;
    if (step <= 1)
    {
        // A block that sounds is told apart in its first values; only silence is read to the
        // end, in short runs that vectorise.
        for (int32_t i = 0; i < count && i < 4; ++i)
            if ((FloatBits(values[i]) & 0x7F800000u) >= limit)
                return false;
        constexpr int32_t kRun = 64;
        for (int32_t at = 0; at < count && worst < limit; at += kRun)
        {
            const int32_t end = std::min(count, at + kRun);
            for (int32_t i = at; i < end; ++i) worst = std::max(worst, FloatBits(values[i]) & 0x7F800000u);
        }
    }
    else
        for (int32_t i = 0; i < count && worst < limit; ++i)
            worst = std::max(worst, FloatBits(values[static_cast<int64_t>(i) * step]) & 0x7F800000u);
    return worst < limit;
}

void ReverseFrames(uint8_t* base, int32_t count, int32_t frameBytes)
{
    uint8_t tmp[16];
    for (int32_t i = 0, j = count - 1; i < j; ++i, --j)
    {
        uint8_t* a = base + static_cast<int64_t>(i) * frameBytes;
        uint8_t* b = base + static_cast<int64_t>(j) * frameBytes;
        std::memcpy(tmp, a, frameBytes);
        std::memcpy(a, b, frameBytes);
        std::memcpy(b, tmp, frameBytes);
    }
}
} // namespace

void MixSampleBuffer(void* dstV, const void* srcV, int32_t offset, int32_t count, int32_t valueIndex,
                     uint32_t flags, float gain)
{
    if (!dstV || !srcV || dstV == srcV || count < 1 || offset < 0) return;
    const bool monoSource = (flags & kMixMonoSourceBits) != 0;
    const bool monoDest = !monoSource && (flags & (MixStereoToMono | MixLeftToMono));
    const int32_t frameOffset = offset; // offset of a mono buffer, in values
    if (flags & MixValueCount)
    {
        if (monoSource) return;
    }
    else
    {
        offset *= 2;
        count *= 2;
    }
    if (flags & MixInvert) gain = -gain;
    const bool replace = (flags & MixReplace) != 0;
    const int32_t srcAdvance = (flags & MixNoSrcOffset) ? 0 : (monoSource ? frameOffset : offset);
    const int32_t dstAdvance = (flags & MixNoDstOffset) ? 0 : (monoDest ? offset / 2 : offset);
    const int32_t frames = count / 2;

    if ((flags & MixForceFloat) || GetEngineSampleFormat() == kEngineFloat)
    {
        float* dst = static_cast<float*>(dstV) + dstAdvance;
        const float* src = static_cast<const float*>(srcV) + srcAdvance;
        if (monoSource)
            MixMonoSourceFloat(dst, src, frames, flags, gain, replace);
        else if (monoDest)
            MixFoldToMonoFloat(dst, src, frames, !(flags & MixStereoToMono), gain, replace);
        else
            MixStereoFloat(dst, src, count, gain, replace);
        return;
    }

    int16_t* dst = static_cast<int16_t*>(dstV) + dstAdvance + valueIndex;
    const int16_t* src = static_cast<const int16_t*>(srcV) + srcAdvance;
    if (monoSource)
        MixMonoSource16(dst, src, frames, flags, kernel::GainQ15(gain), replace);
    else if (monoDest)
        MixFoldToMono16(dst, src, frames, !(flags & MixStereoToMono), kernel::GainQ15(gain), replace);
    else
        MixStereo16(dst, src, count, gain, replace);
}

namespace mixbuffer_body
{
HALMORA_KERNEL_BODY void Add(float* dst, const float* src, int32_t count)
{
    if (!dst || !src) return;
    for (int32_t i = 0; i < count; ++i) dst[i] += src[i];
}

HALMORA_KERNEL_BODY void AddScaled(float* dst, const float* src, int32_t count, float gain)
{
    if (!dst || !src) return;
    for (int32_t i = 0; i < count; ++i) dst[i] += gain * src[i];
}

HALMORA_KERNEL_BODY void AddToZero(float* dst, const float* src, int32_t count)
{
    if (!dst || !src) return;
    for (int32_t i = 0; i < count; ++i) dst[i] = 0.0f + src[i];
}

HALMORA_KERNEL_BODY void AddScaledToZero(float* dst, const float* src, int32_t count, float gain)
{
    if (!dst || !src) return;
    for (int32_t i = 0; i < count; ++i) dst[i] = 0.0f + gain * src[i];
}

HALMORA_KERNEL_BODY void Scale(float* buffer, int32_t count, float gain)
{
    if (!buffer || count < 1 || IsUnityGain(gain)) return;
    if (gain == 0.0f)
    {
        std::memset(buffer, 0, static_cast<size_t>(count) * sizeof(float));
        return;
    }
    for (int32_t i = 0; i < count; ++i) buffer[i] *= gain;
}

// Bit operations only, so that the contiguous loop vectorises.
HALMORA_KERNEL_BODY uint32_t CleanBits(uint32_t bits, int32_t& zeros)
{
    const uint32_t e = bits & 0x7F800000u;
    const bool bad = e < (80u << 23) || e == 0x7F800000u;
    const uint32_t out = bad ? 0u : bits;
    zeros += (out & 0x7FFFFFFFu) == 0;
    return out;
}

HALMORA_KERNEL_BODY int32_t Clean(float* values, int32_t count, int32_t stride)
{
    if (!values || count < 1) return 0;
    // Every value is looked at: NaN or infinity anywhere in the block would otherwise reach
    // the filters and the device.
    int32_t zeros = 0;
    if (stride <= 1)
    {
        uint32_t* v = reinterpret_cast<uint32_t*>(values);
        for (int32_t i = 0; i < count; ++i) v[i] = CleanBits(v[i], zeros);
        return zeros;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        float& v = values[static_cast<int64_t>(i) * stride];
        v = std::bit_cast<float>(CleanBits(FloatBits(v), zeros));
    }
    return zeros;
}

HALMORA_KERNEL_BODY uint32_t CleanedValue(uint32_t v)
{
    const uint32_t e = v & 0x7F800000u;
    return e < (80u << 23) || e == 0x7F800000u ? 0u : v;
}

HALMORA_KERNEL_BODY void CleanValues(float* values, int32_t count)
{
    if (!values || count < 1) return;
    uint32_t* v = reinterpret_cast<uint32_t*>(values);
    // Blocks are clean almost always: each run of values is only read, and written only when it
    // holds a value to clean (a tiny one, a NaN or an infinity). A zero is left as it is,
    // whatever its sign, unless its run is written anyway.
    constexpr int32_t kRun = 64;
    int32_t i = 0;
    for (; i + kRun <= count; i += kRun)
    {
        uint32_t dirty = 0;
        for (int32_t k = 0; k < kRun; ++k)
        {
            const uint32_t a = v[i + k] & 0x7FFFFFFFu;
            dirty |= static_cast<uint32_t>(a - 1u < (80u << 23) - 1u) | static_cast<uint32_t>(a >= 0x7F800000u);
        }
        if (dirty)
            for (int32_t k = 0; k < kRun; ++k) v[i + k] = CleanedValue(v[i + k]);
    }
    for (; i < count; ++i) v[i] = CleanedValue(v[i]);
}

HALMORA_TARGET_AVX2 void CleanValuesAvx2(float* values, int32_t count) { CleanValues(values, count); }
HALMORA_TARGET_AVX2 void AddAvx2(float* dst, const float* src, int32_t count) { Add(dst, src, count); }
HALMORA_TARGET_AVX2 void AddScaledAvx2(float* dst, const float* src, int32_t count, float gain)
{
    AddScaled(dst, src, count, gain);
}
HALMORA_TARGET_AVX2 void AddToZeroAvx2(float* dst, const float* src, int32_t count) { AddToZero(dst, src, count); }
HALMORA_TARGET_AVX2 void AddScaledToZeroAvx2(float* dst, const float* src, int32_t count, float gain)
{
    AddScaledToZero(dst, src, count, gain);
}
HALMORA_TARGET_AVX2 void ScaleAvx2(float* buffer, int32_t count, float gain) { Scale(buffer, count, gain); }
HALMORA_TARGET_AVX2 int32_t CleanAvx2(float* values, int32_t count, int32_t stride)
{
    return Clean(values, count, stride);
}

bool DetectCpuAvx2()
{
#if HALMORA_KERNEL_AVX2
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

const bool gMixBufferCpuAvx2 = DetectCpuAvx2();
} // namespace mixbuffer_body

bool kernel::CpuHasAvx2() { return mixbuffer_body::gMixBufferCpuAvx2; }

void MixBufferAdd(float* dst, const float* src, int32_t count)
{
    if (kernel::CpuHasAvx2())
        mixbuffer_body::AddAvx2(dst, src, count);
    else
        mixbuffer_body::Add(dst, src, count);
}

void MixBufferAddScaled(float* dst, const float* src, int32_t count, float gain)
{
    if (kernel::CpuHasAvx2())
        mixbuffer_body::AddScaledAvx2(dst, src, count, gain);
    else
        mixbuffer_body::AddScaled(dst, src, count, gain);
}

void MixBufferAddToZero(float* dst, const float* src, int32_t count)
{
    if (kernel::CpuHasAvx2())
        mixbuffer_body::AddToZeroAvx2(dst, src, count);
    else
        mixbuffer_body::AddToZero(dst, src, count);
}

void MixBufferAddScaledToZero(float* dst, const float* src, int32_t count, float gain)
{
    if (kernel::CpuHasAvx2())
        mixbuffer_body::AddScaledToZeroAvx2(dst, src, count, gain);
    else
        mixbuffer_body::AddScaledToZero(dst, src, count, gain);
}

void MixBufferAddToZeroPlain(float* dst, const float* src, int32_t count)
{
    mixbuffer_body::AddToZero(dst, src, count);
}

void MixBufferAddScaledToZeroPlain(float* dst, const float* src, int32_t count, float gain)
{
    mixbuffer_body::AddScaledToZero(dst, src, count, gain);
}

void MixBufferAddPlain(float* dst, const float* src, int32_t count) { mixbuffer_body::Add(dst, src, count); }

void MixBufferAddScaledPlain(float* dst, const float* src, int32_t count, float gain)
{
    mixbuffer_body::AddScaled(dst, src, count, gain);
}

int32_t MixChannelBufferInto(bool monoTrack, void* dst, int32_t offset, int32_t count,
                             int32_t* filled, const void* channelData, int32_t validFrames)
{
    if (!dst || !filled || !channelData || validFrames < 1 || count < 1 || offset < 0) return 0;
    const int32_t n = std::min(count, validFrames);
    const bool first = *filled == 0;
    uint32_t flags = MixNoSrcOffset | (first ? MixReplace : 0u);
    if (monoTrack) flags |= MixStereoToMono;
    MixSampleBuffer(dst, channelData, offset, n, 0, flags, 1.0f);
    if (first)
    {
        *filled = n;
        if (n < count)
        {
            const size_t value = GetEngineSampleFormat() == kEngineFloat ? 4 : 2;
            const size_t frameBytes = value * (monoTrack ? 1 : 2);
            std::memset(static_cast<uint8_t*>(dst) + (static_cast<size_t>(offset) + n) * frameBytes, 0,
                        static_cast<size_t>(count - n) * frameBytes);
            *filled = count;
        }
    }
    return n;
}

bool IsBlockSilent(const float* buffer, int32_t count, int32_t stride)
{
    return ExponentsBelow(buffer, count, stride + 1, 112);
}

bool IsBufferSilentEngine(const float* buffer, int32_t count, int32_t stride)
{
    return ExponentsBelow(buffer, count, stride + 1, GetEngineSilenceExponent());
}

bool IsBlockSilentEngine(const void* buffer, int32_t kind, int32_t count, int32_t offset)
{
    if (kind != 2 || !buffer || offset < 0) return false;
    if (count < 1) return true;
    if (GetEngineSampleFormat() == kEngineFloat)
        return ExponentsBelow(static_cast<const float*>(buffer) + 2 * static_cast<int64_t>(offset),
                              2 * count, 1, GetEngineSilenceExponent());
    const int16_t* v = static_cast<const int16_t*>(buffer) + 2 * static_cast<int64_t>(offset);
    int32_t any = 0;
    for (int32_t i = 0; i < 2 * count; ++i) any |= v[i];
    return any == 0;
}

bool AreTrackInputsSilent(const ChannelBufferView* channels, int32_t channelCount, int32_t count)
{
    if (!channels) return true;
    for (int32_t c = 0; c < channelCount; ++c)
    {
        if (!channels[c].data || channels[c].validFrames < 1) continue;
        count = std::min(count, channels[c].validFrames);
        if (!IsBufferSilentEngine(channels[c].data, count, 0)) return false;
    }
    return true;
}

void ScaleBlockFloat(float* buffer, int32_t count, float gain)
{
    if (kernel::CpuHasAvx2())
        mixbuffer_body::ScaleAvx2(buffer, count, gain);
    else
        mixbuffer_body::Scale(buffer, count, gain);
}

void ScaleBlockFloatPlain(float* buffer, int32_t count, float gain) { mixbuffer_body::Scale(buffer, count, gain); }

void ScaleBlock(void* buffer, int32_t valueOffset, int32_t count, int32_t gain)
{
    if (!buffer || count < 1 || gain == 65535) return;
    if (GetEngineSampleFormat() == kEngineFloat)
    {
        ScaleBlockFloat(static_cast<float*>(buffer) + valueOffset, count, gain / 65535.0f);
        return;
    }
    int16_t* v = static_cast<int16_t*>(buffer) + valueOffset;
    for (int32_t i = 0; i < count; ++i) v[i] = Saturate16(int64_t{v[i]} * gain / 65535);
}

void InvertBlock(void* buffer, int32_t valueOffset, int32_t count)
{
    if (!buffer || count < 1) return;
    if (GetEngineSampleFormat() == kEngineFloat)
    {
        float* v = static_cast<float*>(buffer) + valueOffset;
        for (int32_t i = 0; i < count; ++i) v[i] = -v[i];
        return;
    }
    int16_t* v = static_cast<int16_t*>(buffer) + valueOffset;
    for (int32_t i = 0; i < count; ++i) v[i] = Saturate16(-int32_t{v[i]});
}

void InvertLeftChannel(float* buffer, int32_t count)
{
    if (!buffer) return;
    for (int32_t i = 0; i < count; ++i) buffer[2 * i] = -buffer[2 * i];
}

void SwapStereoChannels(float* buffer, int32_t count)
{
    if (!buffer) return;
    for (int32_t i = 0; i < count; ++i) std::swap(buffer[2 * i], buffer[2 * i + 1]);
}

void SwapStereoChannels16(int16_t* buffer, int32_t count)
{
    if (!buffer) return;
    for (int32_t i = 0; i < count; ++i) std::swap(buffer[2 * i], buffer[2 * i + 1]);
}

void ApplyBalance16(int16_t* buffer, int32_t count, float balance)
{
    if (!buffer || count < 1) return;
    const float x = std::clamp(balance == balance ? balance : 0.0f, -1.0f, 1.0f);
    const float left = x < 0 ? (-0.4f * x + 0.6f) : (1.0f - x) * 0.6f;
    const float right = x < 0 ? (x + 1.0f) * 0.6f : (0.4f * x + 0.6f);
    const int32_t fl = static_cast<int32_t>(left * 32767.0f);
    const int32_t fr = static_cast<int32_t>(right * 32767.0f);
    for (int32_t i = 0; i < count; ++i)
    {
        buffer[2 * i] = static_cast<int16_t>((fl * buffer[2 * i]) >> 15);
        buffer[2 * i + 1] = static_cast<int16_t>((fr * buffer[2 * i + 1]) >> 15);
    }
}

void AddSaturating16(int16_t* dst, const int16_t* src, int32_t count, int32_t stride)
{
    if (!dst || !src || count < 2) return;
    const int64_t step = 2 * (static_cast<int64_t>(std::max(stride, 0)) / 2 + 1);
    const int32_t pairs = count / 2;
    if (step == 2)
    {
        for (int32_t i = 0; i < 2 * pairs; ++i) dst[i] = Saturate16(int32_t{dst[i]} + src[i]);
        return;
    }
    for (int32_t i = 0; i < pairs; ++i)
    {
        int16_t* d = dst + i * step;
        d[0] = Saturate16(int32_t{d[0]} + src[2 * i]);
        d[1] = Saturate16(int32_t{d[1]} + src[2 * i + 1]);
    }
}

int32_t CountClips16(const int16_t* dst, const int16_t* src, int32_t count, float gain)
{
    if (!dst || !src || count < 1) return 0;
    const int64_t G = kernel::GainQ15(gain);
    int32_t clipped = 0;
    for (int32_t i = 0; i < 2 * count; ++i)
    {
        const int64_t sum = dst[i] + ((G * src[i]) >> 15);
        clipped += (sum > 32767) | (sum < -32768);
    }
    if (clipped) GetClipCounters().mix.fetch_add(clipped, std::memory_order_relaxed);
    return clipped;
}

void ReverseSamples(int32_t sampleFormat, void* buffer, int32_t count, int32_t kind)
{
    if (!buffer || count < 2 || (kind != 1 && kind != 2)) return;
    int32_t bytes = 0;
    switch (sampleFormat)
    {
    case 0: bytes = 2; break;
    case 4: bytes = 3; break;
    case 5:
    case 16: bytes = 4; break;
    default: return;
    }
    ReverseFrames(static_cast<uint8_t*>(buffer), count, bytes * kind);
}

void ReverseRenderedSpan(void* buffer, int32_t first, int32_t count, int32_t channels)
{
    if (!buffer || count < 2 || first < 0) return;
    const int32_t frameBytes = channels * (GetEngineSampleFormat() == kEngineFloat ? 4 : 2);
    if (frameBytes != 2 && frameBytes != 4 && frameBytes != 8) return;
    ReverseFrames(static_cast<uint8_t*>(buffer) + static_cast<int64_t>(first) * frameBytes, count,
                  frameBytes);
}

int32_t CleanFloatBlock(float* values, int32_t count, int32_t stride)
{
    return kernel::CpuHasAvx2() ? mixbuffer_body::CleanAvx2(values, count, stride)
                                : mixbuffer_body::Clean(values, count, stride);
}

void CleanFloatValues(float* values, int32_t count)
{
    if (kernel::CpuHasAvx2())
        mixbuffer_body::CleanValuesAvx2(values, count);
    else
        mixbuffer_body::CleanValues(values, count);
}

void CleanFloatValuesPlain(float* values, int32_t count) { mixbuffer_body::CleanValues(values, count); }

int32_t CleanFloatBlockPlain(float* values, int32_t count, int32_t stride)
{
    return mixbuffer_body::Clean(values, count, stride);
}
} // namespace halmora
