#include "devices/SampleBlocks.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
// Plain increments on the other platform; here each routine counts its clips and adds them
// once, so that render threads that clip at the same time lose none.
std::atomic<int32_t> g_overloadLeft{0};
std::atomic<int32_t> g_overloadRight{0};

void BlocksAddOverloads(int32_t left, int32_t right)
{
    if (left) g_overloadLeft.fetch_add(left, std::memory_order_relaxed);
    if (right) g_overloadRight.fetch_add(right, std::memory_order_relaxed);
}

// Store or add without saturation (16-bit wrap-around).
inline void BlocksPut(int16_t* t, int32_t v, int32_t overwrite)
{
    *t = static_cast<int16_t>(overwrite ? v : *t + v);
}

// Store, or add with saturation and a clip count.
inline void BlocksPutSaturated(int16_t* t, int32_t v, int32_t overwrite, int32_t* clips)
{
    if (overwrite)
    {
        *t = static_cast<int16_t>(v);
        return;
    }
    const int32_t sum = *t + v;
    if (sum > 32767 || sum < -32768)
    {
        ++*clips;
        *t = static_cast<int16_t>(sum > 32767 ? 32767 : -32768);
    }
    else
        *t = static_cast<int16_t>(sum);
}

inline int16_t BlocksSaturate(int64_t v, int32_t* clips)
{
    if (v > 32767 || v < -32768)
    {
        if (clips) ++*clips;
        return static_cast<int16_t>(v > 32767 ? 32767 : -32768);
    }
    return static_cast<int16_t>(v);
}

inline int32_t BlocksLoad24(const uint8_t* p)
{
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                (static_cast<uint32_t>(p[2]) << 24)) >>
           8;
}
inline void BlocksStore24(uint8_t* p, int32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}
inline int16_t BlocksHigh16Of24(const uint8_t* p)
{
    return static_cast<int16_t>(static_cast<uint16_t>(p[1]) | (static_cast<uint16_t>(p[2]) << 8));
}
inline int16_t BlocksHigh16Of32(int32_t v)
{
    return static_cast<int16_t>(v / 65536);
}

// Q16 gain ramp in place: the gain accumulator in 32.32 fixed point.
template <class Load, class Store>
int64_t BlocksGainRamp(int32_t count, int32_t start, int32_t end, Load load, Store store)
{
    if (count <= 0) return static_cast<int64_t>(start) << 32;
    const double step = static_cast<double>(end - start) / count;
    const int64_t stepFixed = static_cast<int64_t>(std::llround(step * 4294967296.0));
    int64_t acc = static_cast<int64_t>(start) * 4294967296LL;
    for (int32_t i = 0; i < count; ++i)
    {
        store(i, (static_cast<int64_t>(acc >> 32) * load(i)) >> 16);
        acc += stepFixed;
    }
    return acc;
}

template <class Sample, class Load, class Store>
void BlocksVarispeed(VarispeedState* st, int32_t count, int32_t increment, int32_t channels, Load load,
                     Store store)
{
    if (!st || !st->source || !st->target || count <= 0) return;
    auto* src = static_cast<const uint8_t*>(st->source);
    auto* dst = static_cast<uint8_t*>(st->target);
    int32_t f = st->fraction;
    for (int32_t i = 0; i < count; ++i)
    {
        f += increment;
        if (f > 65535)
        {
            const int32_t n = f >> 16;
            for (int32_t c = 0; c < channels; ++c)
                st->previous[c] = load(src, (n - 1) * channels + c);
            src += static_cast<size_t>(n) * channels * sizeof(Sample);
            f &= 0xFFFF;
        }
        for (int32_t c = 0; c < channels; ++c)
        {
            const int64_t prev = st->previous[c];
            const int64_t cur = load(src, c);
            store(dst, i * channels + c, prev + ((static_cast<int64_t>(f) * (cur - prev)) >> 16));
        }
    }
    st->fraction = f;
    st->source = src;
    st->target = dst + static_cast<size_t>(count) * channels * sizeof(Sample);
}

// 24-bit samples are three bytes: Sample stands in for their size.
struct Blocks24
{
    uint8_t b[3];
};

VarispeedState g_recordVarispeed16;
VarispeedState g_recordVarispeedWide;

int32_t BlocksRecordVarispeed(VarispeedState* st, void* target, const void* source, int32_t count,
                              double ratio, int32_t divisor, int32_t bytes,
                              void (*mono)(VarispeedState*, int32_t, int32_t),
                              void (*stereo)(VarispeedState*, int32_t, int32_t))
{
    if (count < 1) return 0;
    st->source = source;
    st->target = target;
    const int32_t increment = static_cast<int32_t>(ratio * 65536.0);
    (divisor == 2 ? stereo : mono)(st, count, increment);
    const int64_t consumed = static_cast<const uint8_t*>(st->source) - static_cast<const uint8_t*>(source);
    return static_cast<int32_t>(consumed / (divisor == 2 ? 2 : 1) / bytes);
}
} // namespace

void GetOverloadCounts(int32_t* left, int32_t* right)
{
    if (left) *left = g_overloadLeft.load(std::memory_order_relaxed);
    if (right) *right = g_overloadRight.load(std::memory_order_relaxed);
}

void ClearOverloadCounts()
{
    g_overloadLeft.store(0, std::memory_order_relaxed);
    g_overloadRight.store(0, std::memory_order_relaxed);
}

// ---- pan -------------------------------------------------------------------------------------
void PanMono16Centre(const int16_t* s, int16_t* t, int32_t frames, int32_t shift, int32_t overwrite)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        const int32_t v = s[i] >> shift;
        BlocksPut(&t[2 * i], v, overwrite);
        BlocksPut(&t[2 * i + 1], v, overwrite);
    }
}

void PanMono16AttenuateLeft(const int16_t* s, int16_t* t, int32_t frames, int32_t g, int32_t shift,
                            int32_t overwrite)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        const int32_t v = s[i] >> shift;
        BlocksPut(&t[2 * i], (g * v) >> 15, overwrite);
        BlocksPut(&t[2 * i + 1], v, overwrite);
    }
}

void PanMono16AttenuateRight(const int16_t* s, int16_t* t, int32_t frames, int32_t g, int32_t shift,
                             int32_t overwrite)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        const int32_t v = s[i] >> shift;
        BlocksPut(&t[2 * i], v, overwrite);
        BlocksPut(&t[2 * i + 1], (g * v) >> 15, overwrite);
    }
}

void PanMono16OneSide(const int16_t* s, int16_t* t, int32_t frames, int32_t side, int32_t shift,
                      int32_t overwrite)
{
    for (int32_t i = 0; i < frames; ++i)
        BlocksPut(&t[2 * i + (side ? 1 : 0)], s[i] >> shift, overwrite);
}

void PanMono16(const int16_t* s, int16_t* t, int32_t count, int32_t pan, int32_t shift, int32_t overwrite)
{
    if (!s || !t || count <= 0) return;
    const int32_t frames = count / 2;
    if (pan == 0)
        PanMono16Centre(s, t, frames, shift, overwrite);
    else if (pan >= 32767)
        PanMono16OneSide(s, t, frames, 1, shift, overwrite);
    else if (pan <= -32768)
        PanMono16OneSide(s, t, frames, 0, shift, overwrite);
    else if (pan > 0)
        PanMono16AttenuateLeft(s, t, frames, 32768 - pan, shift, overwrite);
    else
        PanMono16AttenuateRight(s, t, frames, 32768 + pan, shift, overwrite);
}

namespace
{
// The attenuated side (0 left, 1 right) ramps from start to end as a Q15 factor.
void BlocksPanRamp(const int16_t* s, int16_t* t, int32_t frames, int32_t start, int32_t end, int32_t shift,
                   int32_t overwrite, int32_t side)
{
    if (!s || !t || frames <= 0) return;
    int64_t acc = static_cast<int64_t>(start) << 16;
    const int64_t step = (static_cast<int64_t>(end - start) * 65536) / frames;
    for (int32_t i = 0; i < frames; ++i, acc += step)
    {
        const int32_t v = s[i] >> shift;
        BlocksPut(&t[2 * i + side], static_cast<int32_t>(((acc >> 16) * v) >> 15), overwrite);
        BlocksPut(&t[2 * i + 1 - side], v, overwrite);
    }
}
} // namespace

void PanMono16RampLeft(const int16_t* s, int16_t* t, int32_t frames, int32_t start, int32_t end,
                       int32_t shift, int32_t overwrite)
{
    BlocksPanRamp(s, t, frames, start, end, shift, overwrite, 0);
}

void PanMono16RampRight(const int16_t* s, int16_t* t, int32_t frames, int32_t start, int32_t end,
                        int32_t shift, int32_t overwrite)
{
    BlocksPanRamp(s, t, frames, start, end, shift, overwrite, 1);
}

void PanMonoFloat(const float* s, float* t, int32_t count, int32_t pan)
{
    if (!s || !t || count <= 0) return;
    const int32_t frames = count / 2;
    float gl = 1.0f, gr = 1.0f;
    bool writeLeft = true, writeRight = true;
    if (pan >= 32767)
        writeLeft = false;
    else if (pan <= -32768)
        writeRight = false;
    else if (pan > 0)
        gl = static_cast<float>(32768 - pan) * (1.0f / 32768.0f);
    else if (pan < 0)
        gr = static_cast<float>(32768 + pan) * (1.0f / 32768.0f);
    const float wl = writeLeft ? gl : 0.0f, wr = writeRight ? gr : 0.0f;
    int32_t i = 0;
    for (; i + 4 <= frames; i += 4)
        for (int32_t k = 0; k < 4; ++k)
        {
            t[2 * (i + k)] += wl * s[i + k];
            t[2 * (i + k) + 1] += wr * s[i + k];
        }
    for (; i < frames; ++i)
    {
        t[2 * i] += wl * s[i];
        t[2 * i + 1] += wr * s[i];
    }
}

// ---- balance -----------------------------------------------------------------------------------
void BalanceStereo16Copy(const int16_t* s, int16_t* t, int32_t count, int32_t shift, int32_t overwrite)
{
    int32_t clips[2] = {0, 0};
    for (int32_t i = 0; i < count; ++i)
        BlocksPutSaturated(&t[i], s[i] >> shift, overwrite, &clips[i & 1]);
    BlocksAddOverloads(clips[0], clips[1]);
}

void BalanceStereo16(const int16_t* s, int16_t* t, int32_t count, int32_t pan, int32_t shift,
                     int32_t overwrite)
{
    if (!s || !t || count <= 0) return;
    if (pan == 0)
    {
        BalanceStereo16Copy(s, t, count, shift, overwrite);
        return;
    }
    const int32_t g = pan > 0 ? 32768 - pan : 32768 + pan;
    const int32_t attenuated = pan > 0 ? 0 : 1;
    int32_t clips[2] = {0, 0};
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t v = s[i] >> shift;
        if ((i & 1) == attenuated) v = (g * v) >> 15;
        BlocksPutSaturated(&t[i], v, overwrite, &clips[i & 1]);
    }
    BlocksAddOverloads(clips[0], clips[1]);
}

void BalanceStereo16RampLeft(const int16_t* s, int16_t* t, int32_t frames, int32_t start, int32_t end,
                             int32_t shift, int32_t overwrite)
{
    if (!s || !t || frames <= 0) return;
    int64_t acc = static_cast<int64_t>(start) << 16;
    const int64_t step = (static_cast<int64_t>(end - start) * 65536) / frames;
    for (int32_t i = 0; i < frames; ++i, acc += step)
    {
        BlocksPut(&t[2 * i], static_cast<int32_t>(((acc >> 16) * (s[2 * i] >> shift)) >> 15), overwrite);
        BlocksPut(&t[2 * i + 1], s[2 * i + 1] >> shift, overwrite);
    }
}

void BalanceStereo16RampRight(const int16_t* s, int16_t* t, int32_t frames, int32_t start, int32_t end,
                              int32_t shift, int32_t overwrite)
{
    if (!s || !t || frames <= 0) return;
    int64_t acc = static_cast<int64_t>(start) << 16;
    const int64_t step = (static_cast<int64_t>(end - start) * 65536) / frames;
    int32_t clips = 0;
    for (int32_t i = 0; i < frames; ++i, acc += step)
    {
        BlocksPutSaturated(&t[2 * i], s[2 * i] >> shift, overwrite, &clips);
        BlocksPut(&t[2 * i + 1], static_cast<int32_t>(((acc >> 16) * (s[2 * i + 1] >> shift)) >> 15),
                  overwrite);
    }
    BlocksAddOverloads(clips, 0);
}

void CopyOrAddStereoFloat(const float* s, float* t, int32_t count, int32_t overwrite)
{
    if (!s || !t || count <= 0) return;
    if (overwrite)
        std::memmove(t, s, static_cast<size_t>(count) * sizeof(float));
    else
        for (int32_t i = 0; i < count; ++i)
            t[i] += s[i];
}

void BalanceStereoFloat(const float* s, float* t, int32_t count, float pan, int32_t overwrite)
{
    if (!s || !t || count <= 0) return;
    if (std::fabs(pan) < 1e-6f)
    {
        if (s != t) CopyOrAddStereoFloat(s, t, count, overwrite);
        return;
    }
    const float g = (pan > 0 ? 32768.0f - pan : 32768.0f + pan) * (1.0f / 32768.0f);
    const int32_t attenuated = pan > 0 ? 0 : 1;
    if (s == t)
    {
        for (int32_t i = attenuated; i < count; i += 2)
            t[i] *= g;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const float v = (i & 1) == attenuated ? s[i] * g : s[i];
        t[i] = overwrite ? v : t[i] + v;
    }
}

void StereoGain16(const int16_t* s, int16_t* t, int32_t count, int32_t leftGain, int32_t rightGain,
                  int32_t overwrite)
{
    if (!s || !t || count <= 0) return;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t g = (i & 1) ? rightGain : leftGain;
        const int32_t v = static_cast<int32_t>((static_cast<int64_t>(g) * s[i]) >> 15);
        BlocksPut(&t[i], v, overwrite || s == t);
    }
}

void StereoGainFloat(const float* s, float* t, int32_t count, int32_t leftGain, int32_t rightGain,
                     int32_t overwrite)
{
    if (!s || !t || count <= 0) return;
    const float gl = leftGain * (1.0f / 32768.0f), gr = rightGain * (1.0f / 32768.0f);
    for (int32_t i = 0; i < count; ++i)
    {
        const float v = s[i] * ((i & 1) ? gr : gl);
        t[i] = overwrite || s == t ? v : t[i] + v;
    }
}

void StereoToDualMono16(int16_t* b, int32_t count)
{
    if (!b) return;
    for (int32_t i = 0; i + 1 < count; i += 2)
        b[i] = b[i + 1] = static_cast<int16_t>((b[i] >> 1) + (b[i + 1] >> 1));
}

// ---- gains ---------------------------------------------------------------------------------------
int64_t GainRamp16(int16_t* b, int32_t count, int32_t start, int32_t end)
{
    if (!b) return 0;
    int32_t clips[2] = {0, 0};
    const bool count_clips = end >= start;
    const int64_t r = BlocksGainRamp(
        count, start, end, [&](int32_t i) { return static_cast<int64_t>(b[i]); },
        [&](int32_t i, int64_t v) { b[i] = BlocksSaturate(v, count_clips ? &clips[i & 1] : nullptr); });
    BlocksAddOverloads(clips[0], clips[1]);
    return r;
}

int64_t GainRamp24(uint8_t* b, int32_t count, int32_t start, int32_t end)
{
    if (!b) return 0;
    return BlocksGainRamp(
        count, start, end, [&](int32_t i) { return static_cast<int64_t>(BlocksLoad24(b + 3 * i)); },
        [&](int32_t i, int64_t v) { BlocksStore24(b + 3 * i, static_cast<int32_t>(v)); });
}

int64_t GainRamp32(int32_t* b, int32_t count, int32_t start, int32_t end)
{
    if (!b) return 0;
    return BlocksGainRamp(
        count, start, end, [&](int32_t i) { return static_cast<int64_t>(b[i]); },
        [&](int32_t i, int64_t v) { b[i] = static_cast<int32_t>(v); });
}

int64_t GainRampScaled16(int16_t* b, int32_t count, int32_t start, int32_t end, int32_t factor)
{
    return GainRamp16(b, count, static_cast<int32_t>(static_cast<int64_t>(start) * factor / 16384),
                      static_cast<int32_t>(static_cast<int64_t>(end) * factor / 16384));
}
int64_t GainRampScaled24(uint8_t* b, int32_t count, int32_t start, int32_t end, int32_t factor)
{
    return GainRamp24(b, count, static_cast<int32_t>(static_cast<int64_t>(start) * factor / 16384),
                      static_cast<int32_t>(static_cast<int64_t>(end) * factor / 16384));
}
int64_t GainRampScaled32(int32_t* b, int32_t count, int32_t start, int32_t end, int32_t factor)
{
    return GainRamp32(b, count, static_cast<int32_t>(static_cast<int64_t>(start) * factor / 16384),
                      static_cast<int32_t>(static_cast<int64_t>(end) * factor / 16384));
}

void ApplyGain16(int16_t* b, int32_t count, int32_t gain)
{
    if (!b || count <= 0) return;
    int32_t clips[2] = {0, 0};
    for (int32_t i = 0; i < count; ++i)
        b[i] = BlocksSaturate((static_cast<int64_t>(gain) * b[i]) >> 16, &clips[i & 1]);
    BlocksAddOverloads(clips[0], clips[1]);
}

void InvertPhase16(int16_t* b, int32_t count)
{
    for (int32_t i = 0; b && i < count; ++i)
        b[i] = static_cast<int16_t>(-b[i]);
}
void InvertPhaseLeft16(int16_t* b, int32_t count)
{
    for (int32_t i = 0; b && i < count; i += 2)
        b[i] = static_cast<int16_t>(-b[i]);
}
void InvertPhase16Block(int16_t* b, int32_t count)
{
    if (count != 0) InvertPhase16(b, count);
}
void InvertPhaseLeft16Block(int16_t* b, int32_t count)
{
    if (count != 0) InvertPhaseLeft16(b, count);
}

// ---- interleaving -----------------------------------------------------------------------------
void Interleave16(const int16_t* l, const int16_t* r, int16_t* st, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        st[2 * i] = l[i];
        st[2 * i + 1] = r[i];
    }
}
void Deinterleave16(const int16_t* st, int16_t* l, int16_t* r, int32_t frames)
{
    for (int32_t i = 0; i < frames; ++i)
    {
        l[i] = st[2 * i];
        r[i] = st[2 * i + 1];
    }
}
void InterleaveStereo16(const int16_t* l, const int16_t* r, int16_t* st, int32_t count)
{
    if (count >= 1) Interleave16(l, r, st, count / 2);
}
void DeinterleaveStereo16(const int16_t* st, int16_t* l, int16_t* r, int32_t count)
{
    if (count >= 1) Deinterleave16(st, l, r, count / 2);
}
void InterleaveBigEndian16(const uint8_t* l, const uint8_t* r, int16_t* st, int32_t count)
{
    for (int32_t i = 0; i < count / 2; ++i)
    {
        st[2 * i] = static_cast<int16_t>((l[2 * i] << 8) | l[2 * i + 1]);
        st[2 * i + 1] = static_cast<int16_t>((r[2 * i] << 8) | r[2 * i + 1]);
    }
}
void Interleave32(const int32_t* l, const int32_t* r, int32_t* st, int32_t count)
{
    for (int32_t i = 0; i < count / 2; ++i)
    {
        st[2 * i] = l[i];
        st[2 * i + 1] = r[i];
    }
}
void Deinterleave32(const int32_t* st, int32_t* l, int32_t* r, int32_t count)
{
    for (int32_t i = 0; i < count / 2; ++i)
    {
        l[i] = st[2 * i];
        r[i] = st[2 * i + 1];
    }
}

// ---- widening and peaks ------------------------------------------------------------------------
void Signed8To16(const int8_t* s, int16_t* t, int32_t count, int32_t bits)
{
    for (int32_t i = 0; i < count; ++i)
        t[i] = static_cast<int16_t>(s[i] * (1 << (16 - bits)));
}
void Unsigned8To16(const uint8_t* s, int16_t* t, int32_t count, int32_t bits)
{
    for (int32_t i = 0; i < count; ++i)
        t[i] = static_cast<int16_t>((s[i] - 128) * (1 << (16 - bits)));
}
void PackedBitsTo16(const int16_t* s, int16_t* t, int32_t count, int32_t bits)
{
    if (bits == 16)
    {
        std::memmove(t, s, static_cast<size_t>(count) * 2);
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        t[i] = static_cast<int16_t>(s[i] * (1 << (16 - bits)));
}

namespace
{
template <class Value> int16_t BlocksPeak(int32_t count, Value value, int16_t* maximum, int16_t* minimum)
{
    int32_t hi = -32768, lo = 32767;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t v = value(i);
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    if (maximum) *maximum = static_cast<int16_t>(hi);
    if (minimum) *minimum = static_cast<int16_t>(lo);
    if (count <= 0) return 0;
    return static_cast<int16_t>(lo == -32768 ? 32767 : (hi > -lo ? hi : -lo));
}
} // namespace

int16_t Peak16(const int16_t* b, int32_t count, int16_t* maximum, int16_t* minimum)
{
    return BlocksPeak(
        count, [&](int32_t i) { return static_cast<int32_t>(b[i]); }, maximum, minimum);
}
int16_t Peak24(const uint8_t* b, int32_t count, int16_t* maximum, int16_t* minimum)
{
    return BlocksPeak(
        count, [&](int32_t i) { return static_cast<int32_t>(BlocksHigh16Of24(b + 3 * i)); }, maximum,
        minimum);
}
int16_t Peak32(const int32_t* b, int32_t count, int16_t* maximum, int16_t* minimum)
{
    return BlocksPeak(
        count, [&](int32_t i) { return static_cast<int32_t>(BlocksHigh16Of32(b[i])); }, maximum, minimum);
}
void StereoPeaks24(const uint8_t* b, int32_t frames, int16_t* lmax, int16_t* lmin, int16_t* rmax,
                   int16_t* rmin)
{
    BlocksPeak(
        frames, [&](int32_t i) { return static_cast<int32_t>(BlocksHigh16Of24(b + 6 * i)); }, lmax, lmin);
    BlocksPeak(
        frames, [&](int32_t i) { return static_cast<int32_t>(BlocksHigh16Of24(b + 6 * i + 3)); }, rmax, rmin);
}
void StereoPeaks32(const int32_t* b, int32_t frames, int16_t* lmax, int16_t* lmin, int16_t* rmax,
                   int16_t* rmin)
{
    BlocksPeak(
        frames, [&](int32_t i) { return static_cast<int32_t>(BlocksHigh16Of32(b[2 * i])); }, lmax, lmin);
    BlocksPeak(
        frames, [&](int32_t i) { return static_cast<int32_t>(BlocksHigh16Of32(b[2 * i + 1])); }, rmax, rmin);
}

// ---- varispeed ------------------------------------------------------------------------------------
namespace
{
template <typename T> int32_t BlocksLoadAt(const uint8_t* p, int32_t i)
{
    T v;
    std::memcpy(&v, p + sizeof(T) * i, sizeof(T));
    return v;
}
template <typename T> void BlocksStoreAt(uint8_t* p, int32_t i, int64_t v)
{
    const T s = static_cast<T>(v);
    std::memcpy(p + sizeof(T) * i, &s, sizeof(T));
}
int32_t BlocksLoad24At(const uint8_t* p, int32_t i)
{
    return BlocksLoad24(p + 3 * i);
}
void BlocksStore24At(uint8_t* p, int32_t i, int64_t v)
{
    BlocksStore24(p + 3 * i, static_cast<int32_t>(v));
}

void BlocksVarispeedFloat(VarispeedState* st, int32_t count, int32_t increment, int32_t channels)
{
    if (!st || !st->source || !st->target || count <= 0) return;
    const auto* src = static_cast<const float*>(st->source);
    auto* dst = static_cast<float*>(st->target);
    int32_t f = st->fraction;
    for (int32_t i = 0; i < count; ++i)
    {
        f += increment;
        if (f > 65535)
        {
            const int32_t n = f >> 16;
            for (int32_t c = 0; c < channels; ++c)
                st->previousFloat[c] = src[(n - 1) * channels + c];
            src += static_cast<size_t>(n) * channels;
            f &= 0xFFFF;
        }
        for (int32_t c = 0; c < channels; ++c)
        {
            const float prev = st->previousFloat[c];
            dst[i * channels + c] = prev + (src[c] - prev) * static_cast<float>(f) * (1.0f / 65536.0f);
        }
    }
    st->fraction = f;
    st->source = src;
    st->target = dst + static_cast<size_t>(count) * channels;
}
} // namespace

void Varispeed16Mono(VarispeedState* s, int32_t n, int32_t inc)
{
    BlocksVarispeed<int16_t>(s, n, inc, 1, BlocksLoadAt<int16_t>, BlocksStoreAt<int16_t>);
}
void Varispeed16Stereo(VarispeedState* s, int32_t n, int32_t inc)
{
    BlocksVarispeed<int16_t>(s, n, inc, 2, BlocksLoadAt<int16_t>, BlocksStoreAt<int16_t>);
}
void Varispeed24Mono(VarispeedState* s, int32_t n, int32_t inc)
{
    BlocksVarispeed<Blocks24>(s, n, inc, 1, BlocksLoad24At, BlocksStore24At);
}
void Varispeed24Stereo(VarispeedState* s, int32_t n, int32_t inc)
{
    BlocksVarispeed<Blocks24>(s, n, inc, 2, BlocksLoad24At, BlocksStore24At);
}
void Varispeed32Mono(VarispeedState* s, int32_t n, int32_t inc)
{
    BlocksVarispeed<int32_t>(s, n, inc, 1, BlocksLoadAt<int32_t>, BlocksStoreAt<int32_t>);
}
void Varispeed32Stereo(VarispeedState* s, int32_t n, int32_t inc)
{
    BlocksVarispeed<int32_t>(s, n, inc, 2, BlocksLoadAt<int32_t>, BlocksStoreAt<int32_t>);
}
void VarispeedFloatMono(VarispeedState* s, int32_t n, int32_t inc)
{
    BlocksVarispeedFloat(s, n, inc, 1);
}
void VarispeedFloatStereo(VarispeedState* s, int32_t n, int32_t inc)
{
    BlocksVarispeedFloat(s, n, inc, 2);
}

int32_t RecordVarispeed16(void* target, const void* source, int32_t count, double ratio, int32_t divisor)
{
    return BlocksRecordVarispeed(&g_recordVarispeed16, target, source, count, ratio, divisor, 2,
                                 Varispeed16Mono, Varispeed16Stereo);
}
int32_t RecordVarispeed24(void* target, const void* source, int32_t count, double ratio, int32_t divisor)
{
    return BlocksRecordVarispeed(&g_recordVarispeedWide, target, source, count, ratio, divisor, 3,
                                 Varispeed24Mono, Varispeed24Stereo);
}
int32_t RecordVarispeed32(void* target, const void* source, int32_t count, double ratio, int32_t divisor)
{
    return BlocksRecordVarispeed(&g_recordVarispeedWide, target, source, count, ratio, divisor, 4,
                                 Varispeed32Mono, Varispeed32Stereo);
}
} // namespace halmora
