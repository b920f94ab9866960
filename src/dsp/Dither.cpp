#include "dsp/Dither.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace halmora
{
namespace
{
std::atomic<int32_t> g_DitherType{kDitherTriangular};
std::atomic<float> g_DitherBits{0.5f};
std::atomic<bool> g_PowrMasterOnly{true};

// Two tables: a rebuild fills the one not in use and then publishes it.
float g_DitherTables[2][kDitherNoiseTableSize];
std::atomic<const float*> g_DitherTableInUse{g_DitherTables[0]};
std::atomic<uint32_t> g_DitherTableSeed{0x1234567u};
std::atomic<uint32_t> g_PowrSeedState{0x9E3779B9u};

int32_t Clip32(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                     std::numeric_limits<int32_t>::max()));
}
// Fixed-point product of two 32-bit values shifted right, wrapped to 32 bits.
int32_t MulShift(int32_t a, int32_t b, int32_t shift)
{
    return static_cast<int32_t>((int64_t{a} * b) >> shift);
}
int32_t Wrap(int64_t v) { return static_cast<int32_t>(v); }
int32_t LcgStep(int32_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) * 1664525u + 32767u);
}

struct PowrSet
{
    int32_t order;
    double c[9];
};

// Error-filter coefficients of types 2 and 3, sets A (below 60000 Hz) and B.
constexpr PowrSet kPowrShaping[2][2] = {
    {{4, {1.45, -1.25, 0.67, -0.2, 0.06}}, {2, {2.065, -1.597, 0.445}}},
    {{8, {2.202739, -3.209792, 3.970114, -4.403745, 3.667517, -2.65633, 1.644083, -0.767123, 0.117737}},
     {4, {2.84847, -3.81317, 2.86369, -1.17808, 0.20538}}},
};
// Type 1: c0, c1, a1, a2, k.
constexpr double kPowrShapedNoise[2][5] = {
    {1.564645, 0.7301, -0.411287, -0.25, 0.0233},
    {2.234, 0.553, 0.528, -0.273, 0.0233},
};

int32_t ScaledCoefficient(double c, double scale) { return static_cast<int32_t>(c * scale); }
} // namespace

int32_t GetDitherType() { return g_DitherType.load(std::memory_order_relaxed); }
float GetDitherBits() { return g_DitherBits.load(std::memory_order_relaxed); }
bool GetPowrForMasterOutputsOnly() { return g_PowrMasterOnly.load(std::memory_order_relaxed); }
void SetPowrForMasterOutputsOnly(bool on) { g_PowrMasterOnly.store(on, std::memory_order_relaxed); }

void SetDitherSettings(int32_t type, float bits)
{
    g_DitherType.store(type >= kDitherNone && type <= kDitherPowr3 ? type : kDitherTriangular,
                       std::memory_order_relaxed);
    g_DitherBits.store(bits == bits ? std::clamp(bits, 0.0f, 16.0f) : 0.5f, std::memory_order_relaxed);
    BuildDitherNoiseTable();
}

int32_t NormaliseStoredDitherType(int32_t stored, bool powrFeatureOn)
{
    if (stored < kDitherNone || stored > kDitherPowr3) return kDitherTriangular;
    if (stored > kDitherTriangular && !powrFeatureOn) return kDitherTriangular;
    return stored;
}

void BuildDitherNoiseTable()
{
    const float* current = g_DitherTableInUse.load(std::memory_order_acquire);
    float* table = current == g_DitherTables[0] ? g_DitherTables[1] : g_DitherTables[0];
    const int32_t type = GetDitherType();
    if (type == kDitherNone)
        std::fill(table, table + kDitherNoiseTableSize, 0.0f);
    else
    {
        DitherNoise gen{g_DitherTableSeed.fetch_add(0x9E3779B9u, std::memory_order_relaxed)};
        const float a = static_cast<float>(std::pow(2.0, GetDitherBits()) * 0.0078125);
        double sum = 0;
        for (int32_t i = 0; i < kDitherNoiseTableSize; ++i)
        {
            float v;
            if (type == kDitherLinear)
                v = static_cast<float>(gen.Next15() - 16384) * a;
            else
            {
                const int32_t r1 = gen.Next15(), r2 = gen.Next15();
                v = static_cast<float>(r1 + r2 - 32768) * a * 0.5f;
            }
            table[i] = v;
            sum += v;
        }
        const float mean = static_cast<float>(sum / kDitherNoiseTableSize);
        for (int32_t i = 0; i < kDitherNoiseTableSize; ++i) table[i] -= mean;
    }
    g_DitherTableInUse.store(table, std::memory_order_release);
}

const float* GetDitherNoiseTable() { return g_DitherTableInUse.load(std::memory_order_acquire); }

bool SetDitherTypeFromText(const char* text)
{
    if (!text) return false;
    char lower[8] = {};
    for (size_t i = 0; i + 1 < sizeof lower && text[i]; ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    static const char* const kNames[] = {"none", "lin", "tri", "powr1", "powr2", "powr3"};
    for (int32_t i = 0; i < 6; ++i)
        if (std::strncmp(lower, kNames[i], std::strlen(kNames[i])) == 0)
        {
            g_DitherType.store(kDitherNone + i, std::memory_order_relaxed);
            BuildDitherNoiseTable();
            return true;
        }
    return false;
}

// ---- CPOWrDither ----------------------------------------------------------------------------

CPOWrDither::CPOWrDither(int32_t seed) : seed_(seed) { Reset(); }

int32_t CPOWrDither::Configure(int32_t bits, int32_t type, int32_t sampleRate)
{
    if (bits < 8 || bits > 24) return 1;
    if (type < 1 || type > 6) return 2;
    if (sampleRate < 44000 || sampleRate > 98000) return 3;
    type_ = type;
    bits_ = bits;
    shift_ = 32 - bits;
    mask_ = static_cast<int32_t>(0xFFFFFFFFu << shift_);
    half_ = (1 << 30) >> (bits - 1);
    const int32_t set = sampleRate < 60000 ? 0 : 1;
    if (type == 1)
    {
        const double scale = 536870911.0;
        const double* k = kPowrShapedNoise[set];
        std::fill(std::begin(c_), std::end(c_), 0);
        c_[0] = ScaledCoefficient(k[0], scale);
        c_[1] = ScaledCoefficient(k[1], scale);
        a1_ = ScaledCoefficient(k[2], scale);
        a2_ = ScaledCoefficient(k[3], scale);
        k_ = ScaledCoefficient(k[4], scale);
        order_ = 0;
    }
    else if (type <= 3)
    {
        const PowrSet& s = kPowrShaping[type - 2][set];
        for (int32_t i = 0; i < 9; ++i) c_[i] = ScaledCoefficient(s.c[i], 268435455.0);
        order_ = s.order;
        a1_ = a2_ = k_ = 0;
    }
    return 0;
}

void CPOWrDither::Reset()
{
    p_ = 0;
    std::fill(std::begin(e_), std::end(e_), 0);
    lastNoise_ = 0;
    rng_ = seed_;
}

int32_t CPOWrDither::Quantise(float x)
{
    // x at the 2^31 scale, rounded up with a small tolerance.
    double v = static_cast<double>(x * 2147483648.0f);
    v = v == v ? std::clamp(v, -1099511627776.0, 1099511627776.0) : 0.0;
    const int64_t vi = static_cast<int64_t>(v >= 0 ? v + 0.999999 : v - 0.000001);

    if (type_ == 1)
    {
        rng_ = LcgStep(rng_);
        const int32_t r = Wrap(int64_t{rng_ >> bits_} - p_);
        const int32_t y = Clip32(vi + r + half_);
        const int32_t e = Wrap(int64_t{r} + MulShift(a1_, e_[1], 29) + MulShift(a2_, e_[2], 29));
        const int32_t t = Wrap(int64_t{MulShift(c_[0], e, 29)} + MulShift(c_[1], e_[1], 29));
        e_[2] = e_[1];
        e_[1] = e;
        const int64_t magnitude = t < 0 ? -int64_t{t} : int64_t{t};
        const int32_t cubic = static_cast<int32_t>((magnitude * t) >> shift_);
        p_ = Wrap(int64_t{t} - MulShift(k_, cubic, 29));
        return y & mask_;
    }

    const int32_t d = Clip32(vi - p_);
    const int32_t rng1 = LcgStep(rng_);
    rng_ = LcgStep(rng1);
    const int32_t noise = Wrap(int64_t{rng1 >> bits_} + (rng_ >> bits_));
    const int32_t q = Clip32(int64_t{d} + half_ + noise) & mask_;
    const int32_t s = Wrap(int64_t{q} - d);
    uint64_t n = 0; // the sum may pass 64 bits; it wraps like the fixed-point original
    if (order_ <= 8)
    {
        n = static_cast<uint64_t>(int64_t{c_[0]} * s);
        for (int32_t j = 1; j <= order_; ++j) n += static_cast<uint64_t>(int64_t{c_[j]} * e_[j]);
    }
    if (order_ >= 1)
    {
        for (int32_t j = std::min(order_, 8); j >= 2; --j) e_[j] = e_[j - 1];
        e_[1] = s;
    }
    p_ = static_cast<int32_t>(static_cast<int64_t>(n) >> 28);
    lastNoise_ = noise;
    return q;
}

void CPOWrDither::Dither16(const float* source, int16_t* destination, int32_t count, int32_t stride)
{
    if (!source || !destination || count < 1 || !Runs()) return;
    const int64_t step = stride < 1 ? 1 : stride;
    for (int32_t i = 0; i < count; ++i)
        destination[i * step] = static_cast<int16_t>(Quantise(source[i * step]) >> 16);
}

void CPOWrDither::Dither24(const float* source, uint8_t* destination, int32_t count, int32_t stride)
{
    if (!source || !destination || count < 1 || !Runs()) return;
    const int64_t step = stride < 1 ? 1 : stride;
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t w = Quantise(source[i * step]) >> 8;
        uint8_t* d = destination + 3 * i * step;
        d[0] = static_cast<uint8_t>(w);
        d[1] = static_cast<uint8_t>(w >> 8);
        d[2] = static_cast<uint8_t>(w >> 16);
    }
}

void CPOWrDither::Dither32(const float* source, int32_t* destination, int32_t count, int32_t stride)
{
    if (!source || !destination || count < 1 || !Runs()) return;
    const int64_t step = stride < 1 ? 1 : stride;
    for (int32_t i = 0; i < count; ++i) destination[i * step] = Quantise(source[i * step]);
}

void CPOWrDither::Dither8(const float* source, uint8_t* destination, int32_t count, int32_t stride)
{
    if (!source || !destination || count < 1 || !Runs()) return;
    const int64_t step = stride < 1 ? 1 : stride;
    for (int32_t i = 0; i < count; ++i)
        destination[i * step] = static_cast<uint8_t>((Quantise(source[i * step]) >> 24) + 128);
}

void PrepareDitherPair(int32_t bits, int32_t sampleRate, std::unique_ptr<CPOWrDither>* left,
                       std::unique_ptr<CPOWrDither>* right)
{
    const int32_t type = GetDitherType();
    if (type < kDitherPowr1 || type > kDitherPowr3) return;
    for (std::unique_ptr<CPOWrDither>* slot : {left, right})
    {
        if (!slot) continue;
        if (!*slot)
        {
            // Each object gets its own seed in 0..32767 from a process-wide sequence.
            const uint32_t s = g_PowrSeedState.fetch_add(0x6D2B79F5u, std::memory_order_relaxed) * 2654435761u;
            slot->reset(new (std::nothrow) CPOWrDither(static_cast<int32_t>(s >> 17)));
            if (!*slot) continue;
        }
        if ((*slot)->Configure(bits, type - 3, sampleRate) != 0)
        {
            slot->reset();
            continue;
        }
        (*slot)->Reset();
    }
}

void FreeDitherPair(std::unique_ptr<CPOWrDither>* left, std::unique_ptr<CPOWrDither>* right)
{
    if (left) left->reset();
    if (right) right->reset();
}
} // namespace halmora
