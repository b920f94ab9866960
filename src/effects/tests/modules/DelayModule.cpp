// Test module: a mono delay of a fixed 64 frames that reports them as its latency.
#include "TestModule.h"

#include <vector>

namespace
{
constexpr int32_t kDelayFrames = 64;

class DelayEffect : public TestModuleEffect
{
public:
    explicit DelayEffect(const EffectFormat* format)
        : TestModuleEffect(41, "Delay", format), ring_(kDelayFrames, 0.0f)
    {
    }
    int32_t ModuleLatencyFrames() override { return kDelayFrames; }
    void ProcessSamples(int32_t channel, float* s, int32_t count) override
    {
        if (channel != 0)
            return;
        for (int32_t i = 0; i < count; ++i)
        {
            const float out = ring_[static_cast<size_t>(pos_)];
            ring_[static_cast<size_t>(pos_)] = s[i];
            s[i] = out;
            pos_ = (pos_ + 1) % kDelayFrames;
        }
    }
    IAudioEffect* CloneNew() override { return new DelayEffect(&format_); }

private:
    std::vector<float> ring_;
    int32_t pos_ = 0;
};
} // namespace

TEST_MODULE_EXPORT IAudioEffect* DspDllMain(int32_t, EffectFormat* format, int32_t* hostMajor, int32_t* hostMinor,
                                            int32_t, int32_t* errorCode)
{
    if (!TestModuleHandshake(hostMajor, hostMinor, errorCode))
        return nullptr;
    return new DelayEffect(format);
}

TEST_MODULE_LIVE_COUNT
