// Test module: a gain effect with one parameter (id 0, factor 0..4), float samples in place.
#include "TestModule.h"

namespace
{
class GainEffect : public TestModuleEffect
{
public:
    explicit GainEffect(const EffectFormat* format) : TestModuleEffect(195, format)
    {
        AddParameter(0, "Gain", 0.0f, 4.0f, 1.0f);
    }
    int32_t ProcessInPlace(void* buffer, int32_t length, EffectChannelBuffers* set) override
    {
        const float gain = GetParameterValueById(0);
        const int32_t channels = set != nullptr ? set->GetChannelCount() : 1;
        for (int32_t c = 0; c < channels; ++c)
        {
            auto* s = reinterpret_cast<float*>(set != nullptr ? set->GetChannel(c) : static_cast<uint8_t*>(buffer));
            for (int32_t i = 0; i < length / 4; ++i)
                s[i] *= gain;
        }
        return 0;
    }

protected:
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
