#include "dsp/DitherConvert.h"

#include "dsp/BounceState.h"
#include "dsp/SampleClamp.h"

#include <algorithm>
#include <atomic>
#include <cmath>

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

// The file's dither pair: the right one only for more than one channel.
std::unique_ptr<FileDither> MakeFileDither(int32_t bits, int32_t sampleRate, int32_t channels)
{
    auto d = std::make_unique<FileDither>();
    PrepareDitherPair(bits, sampleRate, &d->left, channels > 1 ? &d->right : nullptr);
    return d;
}

FileDither::~FileDither() { FreeDitherPair(&left, &right); }

void FileFloatTo16(FileDither* dither, int16_t* destination, const float* source, int32_t count)
{
    FloatTo16BitDithered(destination, source, count, dither ? dither->left.get() : nullptr,
                         dither ? dither->right.get() : nullptr, nullptr, 0, nullptr);
}

void FileFloatTo24(FileDither* dither, uint8_t* destination, const float* source, int32_t count)
{
    FloatTo24BitDithered(destination, source, 0, 0, count, dither ? dither->left.get() : nullptr,
                         dither ? dither->right.get() : nullptr, 0, nullptr);
}

void FileFloatTo32(FileDither* dither, int32_t* destination, const float* source, int32_t count)
{
    FloatTo32BitDithered(destination, source, 0, 0, count, dither ? dither->left.get() : nullptr,
                         dither ? dither->right.get() : nullptr, 0, nullptr);
}
} // namespace halmora
