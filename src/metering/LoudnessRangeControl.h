// Loudness-range control of normalised objects: the gain curve (100 ms steps) that brings an
// object's loudness range toward the target, and the compressor set-up of the dynamics action.
// The numbers are computed here; writing them into the objects' effects is the effects' side.
// Main thread (the normalisation's applying pass).
#pragma once

#include "metering/LoudnessNormalization.h"

#include <cstdint>
#include <vector>

namespace halmora
{
// Vector steps of the curve; each returns a new vector.
// (G[i]^(1 − a))² × P[i] where G[i] ≥ 0, else P[i]; length min of the two.
std::vector<double> ApplyGainExponent(const std::vector<double>& p, const std::vector<double>& g, double a);
// Sum of the up to `a` entries ending at i, divided by a (also for the first a − 1 entries).
std::vector<double> MovingAverage(const std::vector<double>& v, int32_t a);
// Negative runs: leading ones take the first valid value, trailing ones the last, inner ones
// are interpolated; a vector without a valid entry is returned as it is.
std::vector<double> FillGaps(const std::vector<double>& g);
// Where L(V[i]) > level + margin: G[i] × 10^((level − L(V[i])) / 20).
std::vector<double> LimitAboveLevel(const std::vector<double>& v, const std::vector<double>& g, double level,
                                    double margin);

// The initial gains of the object's blocks (linear; −1 where a block gets no gain).
std::vector<double> ComputeRangeGainCurve(const LoudnessResults& results, const LoudnessSettings& settings);
// The final gains; sets the result's rangeGainOffset and rangeCompensation.
std::vector<double> BuildLraGainCurve(ObjectLoudnessResult* result, const LoudnessSettings& settings,
                                      std::vector<double> gains);

struct LraCompressorSettings
{
    double threshold = -55.0;
    double ratio = 1.0;
    double expanderThreshold = -75.0;
    double expanderRatio = 1.0; // the effect takes its reciprocal
    double compressorGain = 0.0;
    double limiterThreshold = 0.0;
};
void ComputeCompressorSettings(LraCompressorSettings* out, double targetLra, double measuredLra, double level,
                               double integrated);

// The effect side (range-control effect 247 with its "LRA Control Curve", dynamics effect 237).
// lraRange, lraTarget, integrated are parameters 41, 42, 43; outputGain parameter 7 (written
// when writeOutputGain). Each returns whether it wrote into the object.
bool WriteLraControlEffect(PlayListEntry* object, const std::vector<double>& gains, PlayListEntry* previous,
                           double lraRange, double lraTarget, double integrated, double outputGain,
                           bool writeOutputGain);
bool WriteLraCompressorEffect(PlayListEntry* object, const LraCompressorSettings& record);
} // namespace halmora
