#include "model/base/ProgramState.h"

#include "model/base/SettingsTable.h"
#include "osal/ProgramPaths.h"
#include "platform/profile/PrivateProfile.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace halmora::model
{
namespace
{
constexpr int32_t kSettingEnableTesthostDsp = 233;
constexpr int32_t kSettingPatcher = 307;

std::atomic<int32_t> g_testHostMode{-1}; // -1: not set at run time, the setting decides
std::atomic<bool (*)(int32_t)> g_featuresForTesting{nullptr};

// installation.ini of the program folder: its switches, read once (and on request).
struct FeatureState
{
    std::mutex mutex;
    bool read = false;
    bool ambisonics = false;
    std::map<int32_t, bool> switched;
};

FeatureState& Features()
{
    static FeatureState state;
    return state;
}

void ReadFeatureFile(FeatureState& state)
{
    const std::string file = osal::ProgramFolder() + "installation.ini";
    state.ambisonics = GetPrivateProfileIntA("Install", "EnableAmbisonics", 0, file.c_str()) != 0;
    state.switched.clear();
    for (int32_t n = 1; n <= 180; ++n)
    {
        char key[32];
        std::snprintf(key, sizeof key, "Feature%d", static_cast<int>(n));
        const UINT value = GetPrivateProfileIntA("Features", key, -1, file.c_str());
        if (value != static_cast<UINT>(-1))
            state.switched[n] = value != 0;
    }
    state.read = true;
}
} // namespace

bool IsFeatureEnabled(int32_t feature)
{
    if (bool (*switches)(int32_t) = g_featuresForTesting.load(std::memory_order_acquire))
        return switches(feature);
    if (feature < 1 || feature > 180)
        return false;
    switch (feature)
    {
    case 2: case 4: case 5: return true;
    case 140: return false;
    case 141: return GetFactorSetting(321) != 0;
    case 46: return GetFactorSetting(295) != 0;
    case 88: return GetFactorSetting(261) != 0;
    default: break;
    }
    FeatureState& state = Features();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.read)
        ReadFeatureFile(state);
    if (feature == 177)
        return state.ambisonics;
    const auto it = state.switched.find(feature);
    return it == state.switched.end() ? true : it->second;
}

void ReloadFeatureSwitches()
{
    FeatureState& state = Features();
    std::lock_guard<std::mutex> lock(state.mutex);
    ReadFeatureFile(state);
}

void SetFeatureSwitchesForTesting(bool (*switches)(int32_t feature))
{
    g_featuresForTesting.store(switches, std::memory_order_release);
}

bool ProgramStateFlag(int32_t which)
{
    switch (which)
    {
    case 1: return GetFactorSetting(kSettingPatcher) != 0;
    case 2: return TestHostMode();
    default: return false;
    }
}

bool TestHostMode()
{
    const int32_t set = g_testHostMode.load();
    return set >= 0 ? set != 0 : GetFactorSetting(kSettingEnableTesthostDsp) != 0;
}

bool SetTestHostMode(bool on)
{
    if (TestHostMode() == on)
        return false;
    g_testHostMode.store(on ? 1 : 0);
    return true;
}
} // namespace halmora::model
