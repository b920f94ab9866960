#include "mixer/model/MixerValueLaws.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace halmora::mixer
{
namespace
{
constexpr int32_t kTableLength = 8;

// The breakpoint tables: scaled position s = position x b against dB; -1 after the last point
// ends a table (it is smaller than the point before it).
struct FaderTable
{
    float s[kTableLength];
    float db[kTableLength];
};
constexpr FaderTable kDefaultTable{{0.0f, 0.5f, 62.0f, 90.0f, 110.0f, 170.0f, -1.0f, 0.0f},
                                   {-100.0f, -70.0f, -8.0f, 0.0f, 6.0f, 24.0f, -1.0f, 0.0f}};
constexpr FaderTable kLowTable{{0.0f, 0.5f, 5.0f, 62.0f, 90.0f, 110.0f, 170.0f, -1.0f},
                               {-100.0f, -90.0f, -70.0f, -8.0f, 0.0f, 6.0f, 24.0f, -1.0f}};
constexpr FaderTable kHighTable{{0.0f, 0.5f, 5.0f, 40.0f, 100.0f, 148.0f, -1.0f, 0.0f},
                                {-100.0f, -90.0f, -70.0f, -30.0f, 0.0f, 24.0f, -1.0f, 0.0f}};
constexpr FaderTable kHighTableKind3{{0.0f, 0.5f, 5.0f, 40.0f, 100.0f, 148.0f, -1.0f, 0.0f},
                                     {-100.0f, -90.0f, -70.0f, -30.0f, 0.0f, 12.0f, -1.0f, 0.0f}};

struct SkinRange
{
    int32_t viewKind;
    float maxDb;
    float minDb;
};
std::mutex g_skinLock;
std::vector<SkinRange> g_skins;

struct FaderLaw
{
    float top = 6.0f;
    float scale = 110.0f; // b
    const FaderTable* table = &kDefaultTable;
};

FaderLaw LawOf(int32_t viewKind)
{
    float maxDb = 6.0f, minDb = -70.0f;
    {
        std::lock_guard<std::mutex> lock(g_skinLock);
        for (const SkinRange& r : g_skins)
            if (r.viewKind == viewKind)
            {
                maxDb = r.maxDb;
                minDb = r.minDb;
            }
    }
    if (viewKind == -2)
        maxDb = 6.0f;
    FaderLaw law;
    law.top = maxDb;
    if (maxDb > 6.0f)
    {
        law.scale = 2.0f * maxDb + 100.0f;
        law.table = viewKind == -3 ? &kHighTableKind3 : &kHighTable;
    }
    else if (minDb == -90.0f)
        law.table = &kLowTable;
    return law;
}

// A typed number beyond this behaves as the end of every law's range and keeps the float
// conversions of the laws defined.
constexpr double kTypedValueLimit = 1.0e6;

// One number typed into a value box; a text without a number, and "nan" or "inf" (which "%lf"
// reads), is 0, as the value boxes take a text that holds no number.
double ParseDouble(const char* text)
{
    double value = 0.0;
    if (!text || std::sscanf(text, "%lf", &value) != 1 || !std::isfinite(value))
        return 0.0;
    return std::clamp(value, -kTypedValueLimit, kTypedValueLimit);
}
} // namespace

float Interpolate(float x, const float* xs, const float* ys)
{
    if (!xs || !ys)
        return x;
    int32_t i = 0;
    for (; i < kTableLength; ++i)
    {
        if (i > 0 && xs[i] < xs[i - 1])
            return ys[i - 1];
        if (x <= xs[i])
            break;
    }
    if (i >= kTableLength)
        return ys[kTableLength - 1];
    if (i == 0)
        return ys[0];
    return ys[i - 1] + (x - xs[i - 1]) / (xs[i] - xs[i - 1]) * (ys[i] - ys[i - 1]);
}

void SetMixerSkinRange(int32_t viewKind, float maxDb, float minDb)
{
    std::lock_guard<std::mutex> lock(g_skinLock);
    const SkinRange range{viewKind, std::max(maxDb, 6.0f), minDb == -90.0f ? -90.0f : -70.0f};
    for (SkinRange& r : g_skins)
        if (r.viewKind == viewKind)
        {
            r = range;
            return;
        }
    g_skins.push_back(range);
}

void ResetMixerSkinRanges()
{
    std::lock_guard<std::mutex> lock(g_skinLock);
    g_skins.clear();
}

float MixerFaderTopDb(int32_t viewKind)
{
    return LawOf(viewKind).top;
}

float FaderPosToDb(float position, int32_t viewKind)
{
    const FaderLaw law = LawOf(viewKind);
    const float d = Interpolate(position * law.scale, law.table->s, law.table->db);
    const float n = std::clamp((d + 100.0f) / (law.top + 100.0f), 0.0f, 1.0f);
    return n * (law.top + 100.0f) - 100.0f;
}

float FaderDbToPos(float db, int32_t viewKind)
{
    const FaderLaw law = LawOf(viewKind);
    const float n = (db + 100.0f) / (law.top + 100.0f);
    const float e = n * (law.top + 100.0f) - 100.0f;
    return std::clamp(Interpolate(e, law.table->db, law.table->s) / law.scale, 0.0f, 1.0f);
}

float VolumeWordToFaderPos(float word, int32_t viewKind)
{
    if (word > -32768.0f)
        return FaderDbToPos(static_cast<float>(-20.0 * std::log10(65535.0 / (static_cast<double>(word) + 32768.0))),
                            viewKind);
    return FaderDbToPos(-100.0f, viewKind);
}

float DbToVolumeWord(double db)
{
    const double p = std::pow(10.0, db / 20.0) * 65535.0;
    return static_cast<float>(std::max(std::trunc(p) - 32768.0, -32768.0));
}

double VolumeWordToDb(float word)
{
    if (word <= -32768.0f)
        return -96.0;
    return -20.0 * std::log10(65535.0 / (static_cast<double>(word) + 32768.0));
}

float FaderDbToVolumeWord(double db)
{
    if (db < -99.999999)
        return -32768.0f;
    return static_cast<float>(std::pow(10.0, db / 20.0) * 65535.0) - 32768.0f;
}

float FaderPosToVolumeWord(float position, int32_t viewKind)
{
    return FaderDbToVolumeWord(FaderPosToDb(position, viewKind));
}

float GainWordToGainFaderPos(float word)
{
    const float r = static_cast<float>((static_cast<double>(word) + 32768.0) / 65535.0);
    double d = r > 1e-6f ? 20.0 * std::log10(static_cast<double>(r)) : -90.0;
    d = std::max(d, -90.0);
    return static_cast<float>(d / 12.0 * 0.5 + 0.5);
}

float PanPosToDisplay(float position, bool altMode)
{
    const double v = 200.0 * position;
    if (v == 100.0)
        return 0.0f;
    if (altMode)
    {
        if (std::fabs(v - 100.0) < 0.0001)
            return 0.0f;
        if (v < 0.0001)
            return -90.0f;
        return static_cast<float>(20.0 * std::log10(v / 100.0));
    }
    if (v < 0.002)
        return -91.0f;
    if (v < 100.0)
        return static_cast<float>(20.0 * std::log10(v / 100.0));
    if (v > 199.998)
        return 91.0f;
    return static_cast<float>(-20.0 * std::log10((200.0 - v) / 100.0));
}

float PanDisplayToPos(float display, bool altMode)
{
    const double d = display;
    if (d <= -91.0)
        return 0.0f;
    if (d >= 91.0)
        return 1.0f;
    if (altMode)
    {
        if (d <= -90.0)
            return 0.0f;
        const double c = std::pow(10.0, d / 20.0) * 100.0;
        if (c < 0.0)
            return 0.0f;
        return c <= 200.0 ? static_cast<float>(c / 200.0) : 1.0f;
    }
    if (d <= 0.0)
        return static_cast<float>(std::pow(10.0, d / 20.0) * 100.0 / 200.0);
    return static_cast<float>((200.0 - std::pow(10.0, -d / 20.0) * 100.0) / 200.0);
}

float SoloMonitorPosToDb(float position)
{
    return (position - 0.5f) * 2.0f * 24.0f;
}

float SoloMonitorDbToPos(float db)
{
    return db / 24.0f * 0.5f + 0.5f;
}

float SoloMonitorGainToPos(float gain)
{
    const float db = gain <= 0.001f ? -90.0f : static_cast<float>(20.0 * std::log10(gain));
    return SoloMonitorDbToPos(db);
}

float LimiterPosToDisplay(float position) { return 10.0f * position + 1.0f; }
float LimiterDisplayToPos(float display) { return (display - 1.0f) / 10.0f; }
float StereoPosToDisplay(float position) { return 200.0f * position; }
float StereoDisplayToPos(float display) { return display / 200.0f; }

VolumeTextResult ParseVolumeFaderText(const char* text, int32_t viewKind)
{
    VolumeTextResult r;
    const double value = ParseDouble(text);
    const double lo = std::max(6.0f, MixerFaderTopDb(viewKind));
    if (value < lo - 0.000001 || value > 40.0)
    {
        const float p = FaderDbToPos(static_cast<float>(value), viewKind);
        if (p >= 0.0f && p <= 1.0f)
        {
            r.kind = VolumeTextResult::MoveFader;
            r.position = p;
        }
        return r;
    }
    const double g = std::pow(10.0, value / 20.0);
    r.kind = VolumeTextResult::StoreWord;
    r.word = static_cast<float>(-static_cast<int32_t>(g * -65535.0) - 32768);
    r.position = 1.0f;
    return r;
}

SoloTextResult ParseSoloMonitorText(const char* text)
{
    SoloTextResult r;
    const double db = ParseDouble(text);
    const float p = static_cast<float>(db / 24.0 * 0.5 + 0.5);
    if (p >= 0.0f && p <= 1.0f)
    {
        r.kind = SoloTextResult::MoveKnob;
        r.position = p;
        return r;
    }
    if (db >= 90.0)
        return r;
    r.kind = SoloTextResult::StoreGain;
    r.position = p < 0.0f ? 0.0f : 1.0f;
    r.gain = static_cast<float>(std::pow(10.0, db / 20.0));
    return r;
}
} // namespace halmora::mixer
