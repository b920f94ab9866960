#include "dsp/DynamicsParams.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
void DynamicsParams::Prepare(int32_t sampleRate, int32_t channels, int32_t engineFormat, bool resetState)
{
    const float rate = static_cast<float>(sampleRate > 0 ? sampleRate : 44100);
    const float ch = static_cast<float>(channels > 0 ? channels : 2);
    scale = engineFormat == 1 ? 32767.0f : 1.0f;
    // At least one sample each: a zero attack would divide the gain step by zero.
    attackSamples = std::max(1.0f, static_cast<float>(static_cast<double>(rate * attack * ch) / 1000.0));
    releaseSamples = std::max(1.0f, static_cast<float>(static_cast<double>(rate * release * ch) / 1000.0));
    segment = std::max(1, static_cast<int32_t>(std::min(attackSamples, releaseSamples)));
    thresholdLinear = static_cast<float>(std::pow(10.0, threshold / 20.0) * scale);
    const float u = thresholdLinear / scale;
    gateLinear = static_cast<float>(std::pow(10.0, gate / 20.0) * scale);
    const float q = ratio != 0.0f ? ratio : 1.0f;
    k5 = 1.0f;
    switch (mode)
    {
    case 1: law0 = q, law1 = u, law2 = u / q; break;
    case 2: law0 = 1.0f / q, law1 = u / q, law2 = u; break;
    case 3:
    case 7: law0 = 1.0f, law1 = u, law2 = u; break;
    case 5:
        law0 = 1.0f, law1 = u, law2 = u;
        k5 = static_cast<float>(1.0 / std::pow(10.0, (threshold + 0.1) / 20.0));
        break;
    default: law0 = law1 = law2 = 1.0f; break; // types 4 and 6, and unknown types: neutral
    }
    kA = static_cast<float>((1.0 - law1) / (1.00001 - law2));
    kB = 1.0f - kA;
    gainLinear = static_cast<float>(std::pow(10.0, outputGain / 20.0) * scale);
    if (resetState)
        ResetRunState();
    remaining = std::clamp(remaining, 1, segment);
}

void DynamicsParams::ResetRunState()
{
    gain = 1.0f;
    gainStep = 0.0f;
    peak = lastPeak = 0.0f;
    remaining = segment;
    reductionSum = 0.0f;
    reductionCount = 0;
}
} // namespace halmora
