#include "effects/SurroundBusEffects.h"

#include "dsp/DynamicsParams.h"
#include "effects/EffectSetup.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/records/SampleInfo.h"

#include <algorithm>

namespace
{
constexpr int32_t kDynamics = 236;
constexpr int32_t kContainerClass = 4;

// Written without notification, clamped to the parameter's range.
void SetClamped(IAudioEffect* effect, int32_t id, float value)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (effect->GetParameterRangeById(id, &minimum, &maximum, nullptr) == 0)
        return;
    effect->SetParameterValueById(id, std::clamp(value, minimum, maximum), false);
}
} // namespace

IAudioEffect* FindTrackModuleEffect(ProjektInfo* project, SampleInfo* track, int32_t type, bool create)
{
    if (track == nullptr || track->si_ExtraChannelCount < 1)
        return nullptr;
    IAudioEffect* found = nullptr;
    for (int32_t i = 0; track->si_EffectChains != nullptr && i < track->si_EffectChainCount && !found; ++i)
        if (IAudioEffect* chain = track->si_EffectChains[i])
        {
            chain->BeginEffectWalk();
            found = chain->FindEffect(type, 0x40);
            chain->EndEffectWalk();
        }
    if (found == nullptr && create)
    {
        if (track->si_EffectChains == nullptr || track->si_EffectChainCount < 1 || track->si_EffectChains[0] == nullptr)
            InitTrackChannelChains(project, track, nullptr, 0);
        IAudioEffect* chain = track->si_EffectChains != nullptr ? track->si_EffectChains[0] : nullptr;
        if (chain != nullptr && chain->AddEffectByType(type) >= 0)
        {
            chain->BeginEffectWalk();
            found = chain->FindEffect(type, 0x40);
            chain->EndEffectWalk();
        }
    }
    return found != nullptr && found->GetEffectClass() == kContainerClass ? found : nullptr;
}

bool ApplyDynamicsSettings(IAudioEffect* effect, const halmora::DynamicsParams* settings, int32_t active,
                           int32_t bypass, float switchValue)
{
    if (effect == nullptr || settings == nullptr || effect->GetEffectType() != kDynamics)
        return false;
    SetClamped(effect, 0, settings->attack);
    SetClamped(effect, 1, settings->release);
    SetClamped(effect, 2, settings->threshold);
    SetClamped(effect, 4, settings->ratio);
    SetClamped(effect, 5, settings->gate);
    SetClamped(effect, 6, static_cast<float>(settings->mode));
    SetClamped(effect, 7, settings->outputGain);
    if (switchValue > -0.5f)
        effect->SetParameterValueById(16, switchValue > 0.5f ? 1.0f : 0.0f, false);
    if (active >= 0)
        effect->SetActive(active > 0);
    if (bypass >= 0)
        effect->SetBypass(bypass > 0);
    return true;
}

bool ApplyChannelDynamicsToSurroundBus(ProjektInfo* project, SampleInfo* track,
                                       const std::function<const halmora::DynamicsParams*(int32_t)>& channelSettings)
{
    IAudioEffect* container = FindTrackModuleEffect(project, track, kDynamics, true);
    if (container == nullptr)
        return false;
    container->SetActive(true);
    container->SetBypass(false);
    bool any = false;
    container->BeginEffectWalk();
    for (int32_t i = 0, n = container->GetEffectCount(); i < n; ++i)
    {
        IAudioEffect* member = container->GetEffectAt(i);
        const halmora::DynamicsParams* settings = channelSettings ? channelSettings(i + 1) : nullptr;
        if (member == nullptr || settings == nullptr || member->GetEffectType() != kDynamics)
            continue;
        member->SetActive(true);
        member->SetBypass(false);
        any = ApplyDynamicsSettings(member, settings, -1, -1, 1.0f) || any;
    }
    container->EndEffectWalk();
    return any;
}
