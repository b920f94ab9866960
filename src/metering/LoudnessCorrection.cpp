#include "metering/LoudnessCorrection.h"

#include "model/program/Notifications.h"
#include "playback/ChannelRecords.h"

#include <cmath>

namespace halmora
{
namespace loudnesscorrection
{
// The deviation from the target in LU, kLoudnessMissing for silence.
double Deviation(double power, double targetLufs)
{
    return power > 0 ? 10.0 * std::log10(power) - 0.691 - targetLufs : kLoudnessMissing;
}
} // namespace loudnesscorrection

float MasterCorrectionGain(double integratedPower, double targetLufs)
{
    const auto deviation = static_cast<float>(loudnesscorrection::Deviation(integratedPower, targetLufs));
    return deviation > -70.0f ? static_cast<float>(std::pow(10.0, -deviation / 20.0)) : 1.0f;
}

bool CorrectLoudnessWithMasterVolume(ProjektInfo* project, SampleInfo*, double integrated, double targetLufs,
                                     double secondIntegrated)
{
    if (!project)
        return false;
    bool changed = false;
    MixerChannel* master = GetMasterChannel(project, 0, false);
    float gain = MasterCorrectionGain(integrated, targetLufs);
    bool panFlag10 = false;
    if (ScaleSurroundMasterBus(project, gain, &panFlag10))
    {
        changed = true;
        if (panFlag10)
        {
            const auto l2 = static_cast<float>(loudnesscorrection::Deviation(gain * secondIntegrated, targetLufs));
            if (l2 > -70.0f)
                gain = static_cast<float>(std::pow(10.0, -l2 / 20.0));
        }
        else if (secondIntegrated > 0)
        {
            const auto l2 = static_cast<float>(loudnesscorrection::Deviation(secondIntegrated, targetLufs));
            if (l2 > -70.0f)
                gain = static_cast<float>(std::pow(10.0, -l2 / 20.0));
        }
    }
    if (master && ScaleMasterVolume(master, gain, gain, project))
        changed = true;
    NotifyProjectChanged(project, nullptr, NotifyType::Tracks, -1);
    return changed;
}

bool CorrectProjectLoudnessFromProtocol(ProjektInfo* project, const LoudnessProtocolList& list)
{
    const double target = GetProtocolParameters(list, 0, 0).luRef;
    const double i0 = GetProtocolResults(list, 0, 0).integrated;
    double i1 = GetProtocolResults(list, 0, 1).integrated;
    if (!(i1 > 0))
        i1 = 0;
    return CorrectLoudnessWithMasterVolume(project, nullptr, i0, target, i1);
}
} // namespace halmora
