#include "playback/SampleConvert.h"

#include "playback/BounceState.h"
#include "playback/EngineFormat.h"
#include "playback/KernelUtil.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
std::atomic<double> g_SmartDitherLevel{3.1622776601683795e-11}; // -210 dB
thread_local DitherNoise t_ConvertFallbackNoise;

// One output word type: its truncation scale and range, the noise-table formula and storage.
struct Out16
{
    using Dst = int16_t;
    static constexpr double kScale = 32768.0, kLo = -32768.0, kHi = 32767.0;
    static constexpr int32_t kSpread = 40000;
    static double Noisy(float x, float v) { return (x * 8388608.0 + v) * 0.00390625; }
    static Dst* At(Dst* d, int64_t i) { return d + i; }
    static void Store(Dst* d, int64_t i, int32_t w) { d[i] = static_cast<int16_t>(w); }
    static void Powr(CPOWrDither& p, const float* s, Dst* d, int32_t n, int32_t stride)
    {
        p.Dither16(s, d, n, stride);
    }
};
struct Out24
{
    using Dst = uint8_t;
    static constexpr double kScale = 8388608.0, kLo = -8388608.0, kHi = 8388607.0;
    static constexpr int32_t kSpread = 20000;
    static double Noisy(float x, float v) { return x * 8388608.0 + v * 0.00390625; }
    static Dst* At(Dst* d, int64_t i) { return d + 3 * i; }
    static void Store(Dst* d, int64_t i, int32_t w)
    {
        d[3 * i] = static_cast<uint8_t>(w);
        d[3 * i + 1] = static_cast<uint8_t>(w >> 8);
        d[3 * i + 2] = static_cast<uint8_t>(w >> 16);
    }
    static void Powr(CPOWrDither& p, const float* s, Dst* d, int32_t n, int32_t stride)
    {
        p.Dither24(s, d, n, stride);
    }
};
struct Out32
{
    using Dst = int32_t;
    static constexpr double kScale = 1073741824.0, kLo = -1073741824.0, kHi = 1073741823.0;
    static constexpr int32_t kSpread = 40000;
    static double Noisy(float x, float v) { return x * 1073741824.0 + v * 0.00390625; }
    static Dst* At(Dst* d, int64_t i) { return d + i; }
    // 31 significant bits: the lowest bit is always 0.
    static void Store(Dst* d, int64_t i, int32_t w) { d[i] = static_cast<int32_t>(static_cast<uint32_t>(w) << 1); }
    static void Powr(CPOWrDither& p, const float* s, Dst* d, int32_t n, int32_t stride)
    {
        p.Dither32(s, d, n, stride);
    }
};
struct Out8
{
    using Dst = uint8_t;
    static constexpr double kScale = 128.0, kLo = -128.0, kHi = 127.0;
    static constexpr int32_t kSpread = 40000;
    static double Noisy(float x, float v) { return (x * 8388608.0 + v) * 0.0000152587890625; }
    static Dst* At(Dst* d, int64_t i) { return d + i; }
    static void Store(Dst* d, int64_t i, int32_t w) { d[i] = static_cast<uint8_t>(w + 128); }
    static void Powr(CPOWrDither& p, const float* s, Dst* d, int32_t n, int32_t stride)
    {
        p.Dither8(s, d, n, stride);
    }
};

// Truncation toward zero, then clipping (the scales are powers of two, so the products are exact).
template <class F>
void TruncateBlock(typename F::Dst* dst, const float* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        F::Store(dst, i, static_cast<int32_t>(kernel::ClampForInt(src[i] * F::kScale, F::kLo, F::kHi)));
}

// Linear or triangular dither from the noise table, rounded half away from zero.
template <class F>
void NoiseTableBlock(typename F::Dst* dst, const float* src, int32_t count, DitherNoise& noise)
{
    const float* table = GetDitherNoiseTable();
    constexpr int32_t kChunk = 40000;
    for (int32_t start = 0; start < count; start += kChunk)
    {
        const int32_t n = std::min(kChunk, count - start);
        const float* v = table + (noise.Next15() * F::kSpread) / 32767;
        const float* s = src + start;
        typename F::Dst* d = F::At(dst, start);
        for (int32_t i = 0; i < n; ++i)
        {
            const double value = F::Noisy(s[i], v[i]);
            const double rounded = value > 0 ? value + 0.5 : value - 0.5;
            F::Store(d, i, static_cast<int32_t>(kernel::ClampForInt(rounded, F::kLo, F::kHi)));
        }
    }
}

int32_t ResolveDitherType(int32_t mode)
{
    int32_t type = GetDitherType();
    const uint64_t bounce = GetActiveBounceFlags(false);
    if (bounce & BounceOptionNoDither)
        type = kDitherNone;
    else if (bounce & BounceOptionTriangularDither)
        type = kDitherTriangular;
    if (mode > 0)
        type = kDitherNone;
    else if (mode < 0 && type >= kDitherPowr1 && type <= kDitherPowr3)
        type = kDitherTriangular;
    return type;
}

template <class F>
void ConvertWithType(int32_t type, typename F::Dst* dst, const float* src, int32_t count,
                     CPOWrDither* left, CPOWrDither* right, DitherNoise& noise)
{
    if (count < 1) return;
    if (type == kDitherNone)
        TruncateBlock<F>(dst, src, count);
    else if (type >= kDitherPowr1 && type <= kDitherPowr3 && left)
    {
        if (right)
        {
            F::Powr(*left, src, dst, (count + 1) / 2, 2);
            F::Powr(*right, src + 1, F::At(dst, 1), count / 2, 2);
        }
        else
            F::Powr(*left, src, dst, count, 1);
    }
    else
        NoiseTableBlock<F>(dst, src, count, noise);
}

bool IsQuietForGate(float x, double level)
{
    const double a = std::fabs(static_cast<double>(x));
    if (a < level) return true;
    const double steps = a * 32768.0;
    return steps - std::floor(steps) < 0.000001; // exactly on the 16-bit grid
}

// The smart-dither gate: dither runs on for 50 stereo frames after the signal turns quiet,
// then stops, so that digital silence stays digital silence.
void GatedFloatTo16(int32_t type, int16_t* dst, const float* src, int32_t count, CPOWrDither* left,
                    CPOWrDither* right, int32_t& state, DitherNoise& noise)
{
    if (state <= -2)
    {
        TruncateBlock<Out16>(dst, src, count);
        return;
    }
    const double level = g_SmartDitherLevel.load(std::memory_order_relaxed);
    int32_t trailing = 0;
    while (trailing < count && IsQuietForGate(src[count - 1 - trailing], level)) ++trailing;

    if (trailing == count)
    {
        if (state >= 50)
        {
            TruncateBlock<Out16>(dst, src, count);
            return;
        }
        const int32_t k = 2 * (50 - state);
        if (k > count)
        {
            state += count / 2;
            ConvertWithType<Out16>(type, dst, src, count, left, right, noise);
            return;
        }
        ConvertWithType<Out16>(type, dst, src, k, left, right, noise);
        TruncateBlock<Out16>(dst + k, src + k, count - k);
        state = 50;
        return;
    }
    if (state >= 50)
    {
        int32_t leading = 0;
        while (leading < count - trailing && IsQuietForGate(src[leading], level)) ++leading;
        if (leading > 2)
        {
            const int32_t n = 2 * (leading / 2);
            TruncateBlock<Out16>(dst, src, n);
            dst += n;
            src += n;
            count -= n;
        }
    }
    if (trailing <= 100)
    {
        state = trailing / 2;
        ConvertWithType<Out16>(type, dst, src, count, left, right, noise);
        return;
    }
    const int32_t dithered = 2 * ((count - trailing) / 2) + 100;
    ConvertWithType<Out16>(type, dst, src, dithered, left, right, noise);
    TruncateBlock<Out16>(dst + dithered, src + dithered, count - dithered);
    state = 50;
}

DitherNoise& NoiseOrFallback(DitherNoise* noise) { return noise ? *noise : t_ConvertFallbackNoise; }
} // namespace

void SetSmartDitherThreshold(float db)
{
    const double t = (db >= 0.0f || db != db) ? -210.0 : std::clamp<double>(db, -210.0, -90.0);
    g_SmartDitherLevel.store(std::pow(10.0, t / 20.0), std::memory_order_relaxed);
}

void FloatTo16BitDithered(int16_t* destination, const float* source, int32_t count,
                          CPOWrDither* left, CPOWrDither* right, int32_t* gateState, int32_t mode,
                          DitherNoise* noise)
{
    if (!destination || !source || count < 1) return;
    const int32_t type = ResolveDitherType(mode);
    if (gateState && type > kDitherNone && *gateState != -1)
        GatedFloatTo16(type, destination, source, count, left, right, *gateState, NoiseOrFallback(noise));
    else
        ConvertWithType<Out16>(type, destination, source, count, left, right, NoiseOrFallback(noise));
}

void FloatTo24BitDithered(uint8_t* destination, const float* source, int32_t destinationOffset,
                          int32_t sourceOffset, int32_t count, CPOWrDither* left,
                          CPOWrDither* right, int32_t mode, DitherNoise* noise)
{
    if (!destination || !source || count < 1) return;
    ConvertWithType<Out24>(ResolveDitherType(mode), Out24::At(destination, destinationOffset),
                           source + sourceOffset, count, left, right, NoiseOrFallback(noise));
}

void FloatTo32BitDithered(int32_t* destination, const float* source, int32_t destinationOffset,
                          int32_t sourceOffset, int32_t count, CPOWrDither* left,
                          CPOWrDither* right, int32_t mode, DitherNoise* noise)
{
    if (!destination || !source || count < 1) return;
    ConvertWithType<Out32>(ResolveDitherType(mode), destination + destinationOffset,
                           source + sourceOffset, count, left, right, NoiseOrFallback(noise));
}

void FloatTo8BitDithered(uint8_t* destination, const float* source, int32_t count,
                         CPOWrDither* left, CPOWrDither* right, DitherNoise* noise)
{
    if (!destination || !source || count < 1) return;
    ConvertWithType<Out8>(ResolveDitherType(0), destination, source, count, left, right,
                          NoiseOrFallback(noise));
}

namespace
{
void ConvertFloatByType(OutputDither& out, int32_t outputType, void* destination, const float* src,
                        int32_t frames, int32_t* gate, int32_t mode)
{
    const int32_t count = 2 * frames;
    switch (outputType)
    {
    case kOutput16Bit:
        FloatTo16BitDithered(static_cast<int16_t*>(destination), src, count, out.left.get(),
                             out.right.get(), gate, mode, &out.noise);
        break;
    case kOutput24Bit:
        FloatTo24BitDithered(static_cast<uint8_t*>(destination), src, 0, 0, count, out.left.get(),
                             out.right.get(), mode, &out.noise);
        break;
    case kOutput32Bit:
        FloatTo32BitDithered(static_cast<int32_t*>(destination), src, 0, 0, count, out.left.get(),
                             out.right.get(), mode, &out.noise);
        break;
    case kOutputFloat: std::memcpy(destination, src, static_cast<size_t>(frames) * 8); break;
    default: break;
    }
}
} // namespace

void ConvertEngineBlockForDevice(OutputDither* output, int32_t outputType, void* destination,
                                 const void* engineBlock, int32_t frames)
{
    if (!output || !destination || !engineBlock || frames < 1) return;
    if (GetEngineSampleFormat() == kEngine16Bit)
    {
        std::memcpy(destination, engineBlock, static_cast<size_t>(frames) * 4);
        return;
    }
    const int32_t mode =
        GetBounceStateWord() == 0 && GetPowrForMasterOutputsOnly() && !output->masterOutput ? -1 : 0;
    ConvertFloatByType(*output, outputType, destination, static_cast<const float*>(engineBlock), frames,
                       &output->gateState, mode);
}

void ConvertFloatBlockForOutput(OutputDither* output, int32_t outputType, void* destination,
                                const float* block, int32_t frames)
{
    if (!output || !destination || !block || frames < 1) return;
    ConvertFloatByType(*output, outputType, destination, block, frames, nullptr, 0);
}

namespace
{
// One loop per mode, so that each vectorises.
template <typename Pick>
void ExtractWith(float* dst, const float* src, int32_t frames, bool both, Pick pick)
{
    if (both)
        for (int32_t i = 0; i < frames; ++i) dst[2 * i] = dst[2 * i + 1] = pick(src[2 * i], src[2 * i + 1]);
    else
        for (int32_t i = 0; i < frames; ++i) dst[i] = pick(src[2 * i], src[2 * i + 1]);
}
} // namespace

void ExtractStereoChannel(float* destination, const float* source, int32_t frames, int32_t mode)
{
    if (!destination || !source || frames < 1) return;
    const bool both = mode > 65536;
    switch (both ? mode - 65536 : mode)
    {
    case 1: ExtractWith(destination, source, frames, both, [](float l, float) { return l; }); break;
    case 2: ExtractWith(destination, source, frames, both, [](float, float r) { return r; }); break;
    case 3: ExtractWith(destination, source, frames, both, [](float l, float r) { return (l + r) * 0.5f; }); break;
    case 6: ExtractWith(destination, source, frames, both, [](float l, float r) { return l + r; }); break;
    case 7: ExtractWith(destination, source, frames, both, [](float l, float r) { return (l - r) * 0.5f; }); break;
    default: break;
    }
}

void ConvertSampleDataToEngine(int32_t storedBytes, void* destination, const void* stored,
                               int32_t count, int32_t destinationIndex, int32_t sourceIndex,
                               bool unsigned8, bool force16, bool forceFloat)
{
    if (!destination || !stored || count < 1) return;
    bool toFloat = GetEngineSampleFormat() == kEngineFloat;
    if (force16) toFloat = false;
    if (forceFloat) toFloat = true;
    float* f = static_cast<float*>(destination) + destinationIndex;
    int16_t* p = static_cast<int16_t*>(destination) + destinationIndex;
    switch (storedBytes)
    {
    case 1: {
        const uint8_t* s = static_cast<const uint8_t*>(stored) + sourceIndex;
        if (toFloat)
            Pcm8ToFloat(f, s, count, unsigned8);
        else
            Pcm8ToPcm16(p, s, count, 8, unsigned8);
        break;
    }
    case 2: {
        const int16_t* s = static_cast<const int16_t*>(stored) + sourceIndex;
        if (toFloat)
            Pcm16ToFloat(f, s, count);
        else
            CopyPcm16Samples(p, s, count);
        break;
    }
    case 4: {
        const float* s = static_cast<const float*>(stored) + sourceIndex;
        if (toFloat)
            CopyFloatSamples(f, s, count);
        else
            FloatTo16BitDithered(p, s, count, nullptr, nullptr, nullptr, 0, nullptr);
        break;
    }
    default: break;
    }
}

void Pcm8ToFloat(float* destination, const uint8_t* source, int32_t count, bool unsignedData)
{
    if (!destination || !source) return;
    for (int32_t i = count - 1; i >= 0; --i)
    {
        const int32_t x = unsignedData ? source[i] - 128 : static_cast<int8_t>(source[i]);
        destination[i] = static_cast<float>(x) / 128.0f;
    }
}

void Pcm8ToPcm16(int16_t* destination, const uint8_t* source, int32_t count, int32_t shift,
                 bool unsignedData)
{
    if (!destination || !source) return;
    shift = std::clamp(shift, 0, 8);
    for (int32_t i = count - 1; i >= 0; --i)
    {
        const int32_t x = unsignedData ? source[i] - 128 : static_cast<int8_t>(source[i]);
        destination[i] = static_cast<int16_t>(x * (1 << shift));
    }
}

void Pcm16ToFloat(float* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source) return;
    for (int32_t i = count - 1; i >= 0; --i) destination[i] = source[i] / 32768.0f;
}

void Pcm16StereoToFloatPlanes(float* left, float* right, const int16_t* source, int32_t frames)
{
    if (!left || !right || !source) return;
    for (int32_t i = 0; i < frames; ++i)
    {
        left[i] = source[2 * i] / 32768.0f;
        right[i] = source[2 * i + 1] / 32768.0f;
    }
}

void Pcm16ToPcm24(uint8_t* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source) return;
    for (int32_t i = 0; i < count; ++i)
    {
        destination[3 * i] = 0;
        destination[3 * i + 1] = static_cast<uint8_t>(source[i]);
        destination[3 * i + 2] = static_cast<uint8_t>(source[i] >> 8);
    }
}

void Pcm16ToPcm32(int32_t* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source) return;
    for (int32_t i = 0; i < count; ++i) destination[i] = int32_t{source[i]} * 65536;
}

void Pcm16ToUnsigned8(uint8_t* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source) return;
    for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<uint8_t>((source[i] >> 8) + 128);
}

void CopyFloatSamples(float* destination, const float* source, int32_t count)
{
    if (!destination || !source || destination == source || count < 1) return;
    std::memmove(destination, source, static_cast<size_t>(count) * sizeof(float));
}

void CopyPcm16Samples(int16_t* destination, const int16_t* source, int32_t count)
{
    if (!destination || !source || destination == source || count < 1) return;
    std::memmove(destination, source, static_cast<size_t>(count) * sizeof(int16_t));
}
} // namespace halmora
