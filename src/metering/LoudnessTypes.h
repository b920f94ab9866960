// The records of loudness measurement: the analyser's parameters, its results, the 100 ms block
// record, and the conversions of linear loudness values into LUFS, LU and dB. Loudness values
// stay linear in memory (mean-square powers, amplitude ratios); they are converted only for
// display and files. Any thread (plain records).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace halmora
{
// What a conversion of a value that is not above zero gives.
constexpr double kLoudnessMissing = -9999.9999;

// 10·log10(p) − 0.691 for p > 0, else kLoudnessMissing.
double PowerToLufs(double power);
// PowerToLufs(p) − target for p > 0, else kLoudnessMissing.
double PowerToLu(double power, double targetLufs);
// 20·log10(a) for a > 0, else kLoudnessMissing.
double AmplitudeToDb(double amplitude);
// The mean-square power of a loudness in LUFS (the inverse of PowerToLufs).
double LufsToPower(double lufs);

// Parameters of the loudness analyser; the defaults are those of EBU R128.
struct LoudnessAnalyzerParas
{
    std::vector<std::string> names = std::vector<std::string>(3); // copied and compared only
    bool bLRAMeasure = true;
    bool bIMeasure = true;
    bool bMMeasure = true;
    bool bSMeasure = true;
    bool bTruePeakMeasure = true;
    bool keepBlockList = false;
    bool comparedFlag = false;
    int32_t historyMode = 0;           // 0 M, 1 S, 2 I, 3 LRA, 4 M and S; -1 none
    int32_t integrationTimeMode = 0;   // 0 sliding window, 1 exponential average
    float fRelativeGateThres = -10.0f; // LU
    float fAbsoluteGateThres = -70.0f; // LUFS
    float fRelativeGateThresLra = -20.0f;
    float fAbsoluteGateThresLra = -70.0f;
    float fLowerPercentileLra = 10.0f;
    float fUpperPercentileLra = 95.0f;
    float fIntegrationTime = 400.0f;       // ms
    float fShortIntegrationTime = 3000.0f; // ms
    float fHeadRoom = 0.0f;                // dB applied before measuring
    float fClipThresHoldindB = -1.0f;      // true-peak limit of the views and tools
    float luRef = -23.0f;                  // target level, LUFS
    bool isAbsolutScale = false;           // not compared

    // The strings, bools and ints equal and every float within 1e-6 (isAbsolutScale aside).
    bool SameAs(const LoudnessAnalyzerParas& other) const;
};

// One 100 ms step of the block list: the largest powers since the previous entry.
struct LoudnessBlock
{
    int64_t position = 0;
    double momentary = 0.0;
    double oneSecond = 0.0;
    double shortTerm = 0.0;
    double hundredMs = 0.0;
};

struct LoudnessChannelResult
{
    float truePeakMax = 0.0f;   // linear
    float samplePeakMax = 0.0f; // linear
    std::string name;
};

// Powers are channel-weighted mean squares of K-weighted samples; range is 10^(LRA / 20).
struct LoudnessResults
{
    float momentary = 0.0f;
    float shortTerm = 0.0f;
    float integrated = 0.0f;
    float range = 0.0f;
    float truePeakMax = 0.0f;
    float momentaryMax = 0.0f;
    float shortTermMax = 0.0f;
    float integratedMax = 0.0f;
    int64_t gatedBlockMark = 0; // 0 whenever no block has passed the absolute gate
    int64_t framesMeasured = 0;
    int32_t sampleRate = 44100;
    uint8_t belowRelativeGate = 0;
    uint8_t frozen = 0;
    float spare = -1.0f;
    std::vector<LoudnessBlock> blocks;
    std::vector<LoudnessChannelResult> channels;
};
} // namespace halmora
