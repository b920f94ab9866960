#include "effects/EffectSettingsUpgrades.h"

#include "effects/AudioEffect.h"
#include "effects/EffectSettings.h"

#include <cmath>
#include <vector>

namespace fxupgrade_detail
{
bool UpgradeNear(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f;
}

bool IsOneOf(int32_t v, std::initializer_list<int32_t> values)
{
    for (int32_t x : values)
        if (x == v)
            return true;
    return false;
}

// The values the rules set on other parameters are clamped to their ranges.
void SetClamped(IAudioEffect& e, int32_t id, float value, bool notify)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    if (e.GetParameterRangeById(id, &minimum, &maximum, nullptr) == 0)
        return;
    e.SetParameterValueById(id, std::fmin(std::fmax(value, minimum), maximum), notify);
}

float DefaultOf(CAudioEffect& e, int32_t id, float otherwise)
{
    float minimum = 0.0f;
    float maximum = 0.0f;
    float def = otherwise;
    return e.GetParameterRangeById(id, &minimum, &maximum, &def) != 0 ? def : otherwise;
}
} // namespace fxupgrade_detail

using fxupgrade_detail::DefaultOf;
using fxupgrade_detail::IsOneOf;
using fxupgrade_detail::UpgradeNear;
using fxupgrade_detail::SetClamped;

bool IsDenoiserType(int32_t type)
{
    return type == 200 || type == 350 || type == 360;
}

bool IsDehisserType(int32_t type)
{
    return type == 201 || type == 351 || type == 361;
}

bool IsFftFilterType(int32_t type)
{
    return type == 202 || type == 352 || type == 362;
}

ParameterUpgrade UpgradeParameterRecord(CAudioEffect& e, const EffectParameterRecord& r)
{
    const int32_t type = e.GetEffectType();
    const int32_t v = e.GetSettingsVersion();
    ParameterUpgrade u;
    u.target = r.id;
    u.value = r.value;
    const int32_t id = r.id;

    // Parameters 50 and 51 of the restoration and simulation effects moved to 55 and 56.
    if ((IsFftFilterType(type) || IsDehisserType(type) || type == 240 || type == 242) &&
        v < kSettingsVersion192009010 && (id == 50 || id == 51))
        u.target = id + 5;
    const bool defaultRange = id >= 16 && id <= 23 && v < kSettingsVersion192008903;

    switch (type)
    {
    case 148:
        if (id == 1 && v < kSettingsVersion186126336)
            u.value = std::fmin(std::fmax(u.value, -12.0f), 12.0f);
        break;
    case 150: u.notify = false; break;
    case 234:
        if (v <= kSettingsVersion186122239 && IsOneOf(id, {23, 31, 39, 47}) &&
            !UpgradeNear(e.GetParameterValueById(id - 1), 7.0f))
            u.value = 0.0f;
        break;
    case 238:
        if (IsOneOf(id, {76, 86, 96, 106}) && UpgradeNear(u.value, 3.0f))
            u.value = 2.0f;
        break;
    case 236: case 237: case 400: case 401:
        if (id == 17 || id == 25)
            u.target = -1;
        else if (id == 15 && UpgradeNear(u.value, 3.0f))
            u.value = 4.0f;
        break;
    case 202: case 352: case 362:
        if (defaultRange)
            u.value = DefaultOf(e, u.target, u.value);
        if (v == kSettingsVersion186130432)
            if (IAudioEffect* combined = e.GetInnerEffect())
            {
                combined->BeginEffectWalk();
                IAudioEffect* dehisser = combined->FindEffect(201, 0);
                if (dehisser == nullptr)
                    dehisser = combined->FindEffect(351, 0);
                if (dehisser == nullptr)
                    dehisser = combined->FindEffect(361, 0);
                combined->EndEffectWalk();
                if (dehisser != nullptr && !UpgradeNear(dehisser->GetParameterValueById(15), 2.0f))
                    SetClamped(*dehisser, 15, 2.0f, true);
                combined->Release();
            }
        break;
    case 200: case 350: case 360:
        if (defaultRange)
            u.value = DefaultOf(e, u.target, u.value);
        if (id == 31 && !UpgradeNear(u.value, -1.0f))
        {
            e.SetExtendedValue(25, std::round(u.value));
            u.value = -1.0f;
            u.notify = false;
        }
        break;
    case 201: case 351: case 361:
        if (defaultRange)
            u.value = DefaultOf(e, u.target, u.value);
        break;
    case 240:
        if (defaultRange)
            u.value = DefaultOf(e, u.target, u.value);
        if (id == 1013 && v < kSettingsVersion192009008)
            SetClamped(e, 1030, 0.0f, false);
        if (id == 1019 && v < kSettingsVersion192009009)
            e.SetParameterValueById(1031,
                                    e.GetParameterValueById(1017) > 0.5f ? e.GetParameterValueById(1018) : u.value,
                                    true);
        break;
    case 241:
        if (id == 1013 && v < kSettingsVersion192009008)
            SetClamped(e, 1030, 0.0f, false);
        break;
    case 242:
        if (defaultRange)
            u.value = DefaultOf(e, u.target, u.value);
        break;
    case 239:
        if (id == 7 && v < kSettingsVersion192009001)
        {
            float minimum = 0.0f;
            float maximum = 0.0f;
            float def = 0.0f;
            if (e.GetParameterRangeById(7, &minimum, &maximum, &def) != 0 &&
                (!UpgradeNear(minimum, r.minimum) || !UpgradeNear(maximum, r.maximum) || !UpgradeNear(def, r.defaultValue)))
                u.value = UpgradeNear(u.value, 8.0f) ? 19.0f : 18.0f;
        }
        else if (id == 8)
        {
            const float window = UpgradeNear(u.value, 1.0f) ? 512.0f : UpgradeNear(u.value, 2.0f) ? 1024.0f
                                 : UpgradeNear(u.value, 3.0f) ? 2048.0f : u.value;
            SetClamped(e, 27, window, false);
            u.target = 26;
        }
        break;
    default: break;
    }
    return u;
}

IAudioEffect* UpgradeWholeEffect(IAudioEffect* effect, int32_t version)
{
    if (effect == nullptr)
        return nullptr;
    const int32_t type = effect->GetEffectType();
    if (type == 235 && version <= kSettingsVersion192010013)
        SetClamped(*effect, 45, 0.0f, true);
    if (type != 171 || version >= kSettingsVersion192009009)
        return effect;
    // The stereo enhancer became the multiband one: its band settings move over.
    IAudioEffect* fresh = CreateAudioEffect(235, nullptr, 34);
    if (fresh == nullptr)
        return effect;
    fresh->SetSettingsVersion(version);
    static constexpr int32_t kTargets[] = {13, 27, 30, 33, 36, 39};
    for (int32_t i = 0; i < 6; ++i)
        SetClamped(*fresh, kTargets[i], effect->GetParameterValueById(i), true);
    SetClamped(*fresh, 7, 0.0f, true);
    SetClamped(*fresh, 9, 0.0f, true);
    if (fresh->IsBypassed() != effect->IsBypassed())
        fresh->SetBypass(effect->IsBypassed());
    if (fresh->IsActive() != effect->IsActive())
        fresh->SetActive(effect->IsActive());
    effect->Release();
    return fresh;
}

void FixRestorationMember(IAudioEffect* chain, IAudioEffect* member)
{
    if (chain == nullptr || member == nullptr)
        return;
    const int32_t type = member->GetEffectType();
    if (IsDehisserType(type) && member->GetParameterRangeById(15, nullptr, nullptr, nullptr) != 0)
    {
        const float mode = std::trunc(member->GetParameterValueById(15));
        if (mode > 0.0f)
            chain->SetParameterValueById(15, mode, false);
        member->RemoveParameter(15);
    }
    if (IsDenoiserType(type))
    {
        // FFT-size related buffers longer than 2 x 16384 elements are cut.
        static constexpr int32_t kIds[] = {11, 12, 13, 14, 15, 16, 50, 51};
        constexpr int32_t kMaxElements = 32768;
        for (int32_t id : kIds)
        {
            const int32_t elements = member->GetDataBufferElementCount(id);
            const int32_t bytes = member->GetDataBufferSize(id);
            if (elements <= kMaxElements || bytes <= 0)
                continue;
            const int32_t keep = static_cast<int32_t>(static_cast<int64_t>(bytes) / elements * kMaxElements);
            int32_t size = 0;
            void* data = member->GetDataBuffer(id, &size, 0, nullptr, nullptr, 0);
            if (data == nullptr)
                continue;
            std::vector<uint8_t> head(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + keep);
            member->ReleaseDataBuffer(id);
            member->WriteDataBufferEx(id, head.data(), keep, 0, 1, true, false);
        }
    }
}
