#include "metering/LoudnessTypes.h"

#include <cmath>

namespace halmora
{
double PowerToLufs(double power) { return power > 0.0 ? 10.0 * std::log10(power) - 0.691 : kLoudnessMissing; }

double PowerToLu(double power, double targetLufs)
{
    return power > 0.0 ? PowerToLufs(power) - targetLufs : kLoudnessMissing;
}

double AmplitudeToDb(double amplitude) { return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : kLoudnessMissing; }

double LufsToPower(double lufs) { return std::pow(10.0, (lufs + 0.691) / 10.0); }

bool LoudnessAnalyzerParas::SameAs(const LoudnessAnalyzerParas& o) const
{
    const auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-6f; };
    return names == o.names && bLRAMeasure == o.bLRAMeasure && bIMeasure == o.bIMeasure &&
           bMMeasure == o.bMMeasure && bSMeasure == o.bSMeasure && bTruePeakMeasure == o.bTruePeakMeasure &&
           keepBlockList == o.keepBlockList && comparedFlag == o.comparedFlag && historyMode == o.historyMode &&
           integrationTimeMode == o.integrationTimeMode && near(fRelativeGateThres, o.fRelativeGateThres) &&
           near(fAbsoluteGateThres, o.fAbsoluteGateThres) && near(fRelativeGateThresLra, o.fRelativeGateThresLra) &&
           near(fAbsoluteGateThresLra, o.fAbsoluteGateThresLra) &&
           near(fLowerPercentileLra, o.fLowerPercentileLra) && near(fUpperPercentileLra, o.fUpperPercentileLra) &&
           near(fIntegrationTime, o.fIntegrationTime) && near(fShortIntegrationTime, o.fShortIntegrationTime) &&
           near(fHeadRoom, o.fHeadRoom) && near(fClipThresHoldindB, o.fClipThresHoldindB) && near(luRef, o.luRef);
}
} // namespace halmora
