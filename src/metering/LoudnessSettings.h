// The loudness settings the loudness tools read: the loudness meter part (analyser parameters,
// tolerances, the standard's name), the normalisation parameters with the range control's, and
// the curve points kept with them; their presets as XML files; the current preset's name and the
// remembered name of its standard (LUFS or LKFS labels). Main thread.
#pragma once

#include "metering/LoudnessTypes.h"

#include <cstdint>
#include <map>
#include <string>

namespace halmora
{
struct LoudnessMeterSettings
{
    LoudnessAnalyzerParas analyzer;
    // Integrated, momentary and short-term tolerances (LU relative to the target).
    float integratedUpper = 1.0f;
    float integratedLower = -1.0f;
    float momentaryUpper = 8.0f;
    float momentaryLower = -1.0f;
    float shortTermUpper = 3.0f;
    float shortTermLower = -1.0f;
    std::string standard = "EBU R128";

    LoudnessMeterSettings();
    // Every field, the analyser's floats within 1e-6.
    bool operator==(const LoudnessMeterSettings& other) const;
};

// lnpFlags bits.
constexpr int32_t kLnpShortRulesAlways = 0x001;
constexpr int32_t kLnpShortByMomentary = 0x002;
constexpr int32_t kLnpShortByShortTerm = 0x004;
constexpr int32_t kLnpCommonGain = 0x008;
constexpr int32_t kLnpMeasureOnly = 0x010;
constexpr int32_t kLnpBounceProgress = 0x040;
constexpr int32_t kLnpKeepObjectGain = 0x080;
constexpr int32_t kLnpUseStoredLoudness = 0x400;
constexpr int32_t kLnpAnalyseOnly = 0x800;
constexpr int32_t kLnpSplitLastPair = 0x1000;

struct LoudnessNormalizationParas
{
    double shortProgramDurationInSeconds = 30.0;
    int32_t lnpFlags = kLnpShortByMomentary;
    int32_t truePeakAction = 2; // 0 none, 1 report, 2 lower the gain, 3 master limiter
    int32_t ofxCalculation = 1; // 0 source, 1 and 2 bounced with effects
    double lraTargetValue = 15.0;
    int32_t lraAction = 0;      // 0 none, 1 gain curve, 2 dynamics
    double gainScale = 1.0;     // not stored
    bool operator==(const LoudnessNormalizationParas&) const = default;
};

struct DynamicRangeCompressorParas
{
    int32_t processingMode = 2;
    double maximumGain = 15.0;
    double limiterMaxMomentary = -999.0;
    double releaseTimeInMilliseconds = 0.0;
    bool releaseAdaption = false;
    bool operator==(const DynamicRangeCompressorParas&) const = default;
};

struct LoudnessSettings
{
    LoudnessMeterSettings meter;
    LoudnessNormalizationParas normalization;
    DynamicRangeCompressorParas compressor;
    std::map<int64_t, float> points;
    std::string meterPresetName; // the loudness meter preset a normalisation preset names
    bool operator==(const LoudnessSettings&) const = default;
};

// The values of a standard, chosen by its upper-cased name: "EBU" or "ARIB" the EBU values, "ITU"
// or "ATSC" those of ITU-R BS.1771 (target −24, ceiling −2 dBTP, exponential integration); any
// other name leaves the values alone.
void ApplyLoudnessStandard(const std::string& name, LoudnessMeterSettings* settings);
bool IsItuLoudnessPreset(const std::string& name);

// The XML of a preset (root element "Loudness"): with `normalization` the normalisation parts
// first, then the meter part.
std::string WriteLoudnessSettingsXml(const LoudnessSettings& settings, bool normalization);
// Reads what the text holds over `settings`; false when it is not a loudness preset. The
// normalisation parts are read only when "LoudnessNormalizationParas" is present. A named meter
// preset is loaded by the caller before the analyser parameters stored here are read again.
bool ReadLoudnessSettingsXml(const std::string& text, LoudnessSettings* settings);

// The current loudness preset's name (the meter settings choose it; "EBU R128" at first) and
// the folders of the loudness presets and of their normalisation presets.
std::string GetCurrentLoudnessPresetName();
void SetCurrentLoudnessPresetName(const std::string& name);
std::string LoudnessPresetFolder();
std::string LoudnessNormalizationFolder();

// Defaults, then the current loudness preset's file.
void LoadLoudnessMeterSettings(LoudnessMeterSettings* meter);
// Defaults, the meter part of the current preset, then its normalisation preset over it.
void LoadLoudnessSettings(LoudnessSettings* settings);
// Save the normalisation part, or the meter part, under the current preset name; false when
// the file could not be written.
bool SaveLoudnessNormalizationPreset(LoudnessSettings settings);
bool SaveLoudnessMeterPreset(LoudnessSettings settings);

LoudnessAnalyzerParas GetCurrentLoudnessAnalyserParams();
// The remembered standard's name (asked for when empty).
std::string GetLoudnessPresetName();
void RefreshLoudnessPresetName();
// luRef of the current analyser parameters.
double GetLoudnessTarget();
void ClearKeepObjectGain(LoudnessSettings* settings);
} // namespace halmora
