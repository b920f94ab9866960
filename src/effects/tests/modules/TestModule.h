// Shared parts of the test effect modules: the export macro, the live-effect count and the
// version handshake every test module answers.
#pragma once

#include "effects/AudioEffect.h"
#include "effects/DspDllContract.h"

#include <atomic>

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

inline std::atomic<int32_t> testModuleLiveEffects{0};

// Counts itself so the host can tell whether the module may be unloaded.
class TestModuleEffect : public CAudioEffect
{
public:
    TestModuleEffect(int32_t type, const EffectFormat* format)
        : CAudioEffect(0, AE_FLAG_BUFFERED | AE_FLAG_IN_PLACE | AE_FLAG_NEEDS_FLOAT, format)
    {
        SetEffectType(type);
        testModuleLiveEffects.fetch_add(1);
    }
    ~TestModuleEffect() override { testModuleLiveEffects.fetch_sub(1); }
};

inline bool TestModuleHandshake(int32_t* hostMajor, int32_t* hostMinor, int32_t* errorCode)
{
    if (hostMajor == nullptr || hostMinor == nullptr || errorCode == nullptr || *hostMajor != kDspDllHostMajor)
    {
        if (hostMajor != nullptr)
            *hostMajor = kDspDllHostMajor;
        if (errorCode != nullptr)
            *errorCode = DSPDLL_ERR_WRONG_MAJOR;
        return false;
    }
    return true;
}

#define TEST_MODULE_LIVE_COUNT                                                                     \
    TEST_MODULE_EXPORT int32_t DspDllLiveEffects()                                                 \
    {                                                                                              \
        return testModuleLiveEffects.load();                                                       \
    }
