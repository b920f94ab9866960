// Test module: a gain effect with one parameter (id 0, factor 0..4), float samples in place.
#include "TestModule.h"
#include "effects/AudioHost.h"

#include <atomic>

namespace
{
// The thread slot the host reported to the last processing call.
std::atomic<int32_t> gainModuleLastSlot{-1};

class GainEffect : public TestModuleEffect
{
public:
    explicit GainEffect(const EffectFormat* format) : TestModuleEffect(195, "Volume", format)
    {
        AddParameter(0, "Gain", 0.0f, 4.0f, 1.0f);
    }
    void ProcessSamples(int32_t, float* samples, int32_t count) override
    {
        if (IAudioHost* host = GetHost())
            gainModuleLastSlot.store(host->GetThreadSlot());
        const float gain = GetParameterValueById(0);
        for (int32_t i = 0; i < count; ++i)
            samples[i] *= gain;
    }
    IAudioEffect* CloneNew() override { return new GainEffect(&format_); }
};
} // namespace

TEST_MODULE_EXPORT IAudioEffect* DspDllMain(int32_t, EffectFormat* format, int32_t* hostMajor, int32_t* hostMinor,
                                            int32_t, int32_t* errorCode)
{
    if (!TestModuleHandshake(hostMajor, hostMinor, errorCode))
        return nullptr;
    return new GainEffect(format);
}

TEST_MODULE_LIVE_COUNT

TEST_MODULE_EXPORT int32_t TestModuleLastThreadSlot()
{
    return gainModuleLastSlot.load();
}
