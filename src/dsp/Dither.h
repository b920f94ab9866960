// Dither settings, the global noise table of linear and triangular dither, and the POW-r
// ditherer that one output channel owns.
#pragma once

#include <cstdint>
#include <memory>

namespace halmora
{
// `DitherType`: 1 none, 2 linear, 3 triangular, 4..6 POW-r #1..#3.
enum : int32_t
{
    kDitherNone = 1,
    kDitherLinear = 2,
    kDitherTriangular = 3,
    kDitherPowr1 = 4,
    kDitherPowr2 = 5,
    kDitherPowr3 = 6,
};

constexpr int32_t kDitherNoiseTableSize = 80000;

// Settings, read by render threads without a lock. Defaults: triangular, 0.5 bits, POW-r only
// for master outputs on. The settings loader maps a stored type with NormaliseStoredDitherType.
int32_t GetDitherType();
float GetDitherBits();
bool GetPowrForMasterOutputsOnly();
// Main thread. Stores the settings (type outside 1..6 becomes 3, bits clamped to 0..16) and
// rebuilds the noise table.
void SetDitherSettings(int32_t type, float bits);
void SetPowrForMasterOutputsOnly(bool on);
// A stored "DitherFlags" value as loaded: above 3 becomes 3 unless the POW-r feature is on;
// values outside 1..6 become 3.
int32_t NormaliseStoredDitherType(int32_t stored, bool powrFeatureOn);

// Main thread. Rebuilds the noise table for the current type and bits: zeros for no dither,
// (r - 16384) * a for linear, (r1 + r2 - 32768) * a / 2 otherwise, with r uniform in 0..32767,
// a = 2^bits / 128, then the mean removed. The new table is published whole; render threads
// see either the old or the new one.
void BuildDitherNoiseTable();
// Any thread: the current table of kDitherNoiseTableSize values.
const float* GetDitherNoiseTable();

// Main thread. Lower-cases the text; when it begins with "none", "lin", "tri", "powr1",
// "powr2" or "powr3" selects type 1..6 and rebuilds the table; returns whether it did.
bool SetDitherTypeFromText(const char* text);

// A small generator that picks where in the noise table a block starts; each output owns one,
// so outputs are independent and a given seed repeats its output exactly.
struct DitherNoise
{
    uint32_t state = 0x2545F491u;
    // Uniform in 0..32767.
    int32_t Next15()
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<int32_t>(state >> 17);
    }
};

// Noise-shaping ditherer of one output channel (the POW-r types). Owned by its output from
// PrepareDitherPair to FreeDitherPair; used by the one thread that converts that output.
class CPOWrDither
{
public:
    explicit CPOWrDither(int32_t seed);

    // 0 on success; 1 bits outside 8..24; 2 type outside 1..6; 3 rate outside 44000..98000.
    // Types 1..3 load their coefficient set (set A below 60000 Hz, set B from 60000 Hz).
    int32_t Configure(int32_t bits, int32_t type, int32_t sampleRate);
    // Clears the filter history and restarts the generator from the seed.
    void Reset();

    // Convert count samples, stepping source and destination by stride samples (1 mono,
    // 2 one side of interleaved stereo). A type other than 1..3 writes nothing.
    void Dither16(const float* source, int16_t* destination, int32_t count, int32_t stride);
    void Dither24(const float* source, uint8_t* destination, int32_t count, int32_t stride);
    void Dither32(const float* source, int32_t* destination, int32_t count, int32_t stride);
    void Dither8(const float* source, uint8_t* destination, int32_t count, int32_t stride);

    int32_t Type() const { return type_; }
    int32_t Bits() const { return bits_; }
    int32_t Mask() const { return mask_; }
    int32_t Half() const { return half_; }
    int32_t Order() const { return order_; }
    int32_t Coefficient(int32_t i) const { return i >= 0 && i < 9 ? c_[i] : 0; }

private:
    bool Runs() const { return type_ >= 1 && type_ <= 3 && bits_ >= 8; }
    int32_t Quantise(float x); // the masked output word at the 2^31 scale

    int32_t seed_;
    int32_t mask_ = -1;
    int32_t type_ = 1;
    int32_t bits_ = 0;
    int32_t half_ = 0;
    int32_t shift_ = 0;
    int32_t k_ = 0;
    int32_t c_[9] = {};
    int32_t a1_ = 0, a2_ = 0;
    int32_t order_ = 0;
    int32_t p_ = 0;
    int32_t e_[9] = {}; // e_[1..8]
    int32_t rng_ = 0;
    int32_t lastNoise_ = 0;
};

// Set-up thread (allocates). Does nothing unless the type is POW-r; for each pointer given,
// creates the object when missing, configures it for the bits, rate and type - 3 and resets it;
// an object whose configuration fails is destroyed and the pointer cleared.
void PrepareDitherPair(int32_t bits, int32_t sampleRate, std::unique_ptr<CPOWrDither>* left,
                       std::unique_ptr<CPOWrDither>* right);
void FreeDitherPair(std::unique_ptr<CPOWrDither>* left, std::unique_ptr<CPOWrDither>* right);
} // namespace halmora
