// Parameters beyond the plain accessors, presets and the state blob of the base effect.
#include "effects/AudioEffect.h"

#include <cmath>
#include <cstring>

int32_t CAudioEffect::AddCheckedParameter(int32_t id, const char* name, float minimum, float maximum,
                                          float defaultValue, uint32_t flags)
{
    if (IsReservedParameterId(id) || ((id == 50 || id == 51) && FindParameter(id) != nullptr))
        return AE_ERR_RESERVED_ID;
    if (!(minimum <= defaultValue && defaultValue <= maximum))
        return AE_ERR_RANGE;
    AddParameter(id, name != nullptr ? name : "", minimum, maximum, defaultValue).flags = flags;
    return 0;
}

int32_t CAudioEffect::RemoveParameter(int32_t id)
{
    if (IsReservedParameterId(id))
        return AE_ERR_RESERVED_ID;
    for (auto it = parameters_.begin(); it != parameters_.end(); ++it)
        if ((*it)->id == id)
        {
            if (!((*it)->flags & 0x20))
                return AE_ERR_FAILED;
            parameters_.erase(it);
            return 0;
        }
    return AE_ERR_FAILED;
}

void CAudioEffect::ResetParameters()
{
    for (auto& p : parameters_)
        p->value.store(p->defaultValue);
}

namespace
{
AudioEffectPreset* NewPresetRecord(const char* name, const float* values, const int32_t* ids, int32_t count)
{
    auto* preset = new AudioEffectPreset();
    // The cut follows the name as given, markers included.
    const size_t given = std::strlen(name);
    const char* p = name;
    for (;;)
    {
        if (std::strncmp(p, "__", 2) == 0)
            preset->underscoreFlag = true;
        else if (std::strncmp(p, "--", 2) == 0)
            preset->dashFlag = true;
        else if (std::strncmp(p, "++", 2) == 0)
            preset->plusFlag = true;
        else
            break;
        p += 2;
    }
    if (given > 64)
    {
        std::strncpy(preset->name, p, 61);
        preset->name[61] = '\0';
        std::strcat(preset->name, "...");
    }
    else
    {
        std::strncpy(preset->name, p, 64);
    }
    preset->values.assign(values, values + count);
    if (ids != nullptr)
        preset->ids.assign(ids, ids + count);
    else
        for (int32_t i = 0; i < count; ++i)
            preset->ids.push_back(i);
    return preset;
}

// Presets are walked on the non-audio threads only; the list lock is held for the walk.
template <class F>
void WalkPresets(CMRList<AudioEffectPreset>* list, F&& visit)
{
    if (list == nullptr)
        return;
    list->BeginIteration(false);
    int32_t index = 0;
    for (AudioEffectPreset* p = list->GetFirst(); p != nullptr; p = list->GetNext(), ++index)
        if (visit(*p, index))
            break;
    list->EndIteration(false);
}
} // namespace

int32_t CAudioEffect::AddPreset(const char* name, const float* values, const int32_t* ids, int32_t count,
                                int32_t list)
{
    if (name == nullptr)
        return AE_ERR_NO_PRESET_NAME;
    if (values == nullptr || count < 1 || list < 0 || list > 1)
        return AE_ERR_NO_PRESET_VALUES;
    if (!presets_[list])
        presets_[list] = std::make_unique<CMRList<AudioEffectPreset>>(true, false, true);
    presets_[list]->AddTail(NewPresetRecord(name, values, ids, count));
    return 0;
}

int32_t CAudioEffect::AddPresetForAll(const char* name, const float* values, int32_t count, int32_t list)
{
    return AddPreset(name, values, nullptr, count, list);
}

int32_t CAudioEffect::GetPresetCount(int32_t list)
{
    return list >= 0 && list <= 1 && presets_[list] ? presets_[list]->GetCount() : 0;
}

const AudioEffectPreset* CAudioEffect::GetPreset(int32_t index, int32_t list)
{
    if (list < 0 || list > 1)
        return nullptr;
    const AudioEffectPreset* found = nullptr;
    WalkPresets(presets_[list].get(), [&](AudioEffectPreset& p, int32_t i) {
        if (index == -2 ? p.plusFlag : i == index)
        {
            found = &p;
            return true;
        }
        return false;
    });
    return found;
}

const char* CAudioEffect::GetPresetName(int32_t index, int32_t list)
{
    const AudioEffectPreset* p = GetPreset(index, list);
    return p != nullptr ? p->name : "";
}

int32_t CAudioEffect::DeletePresets(int32_t list)
{
    for (int32_t l = 0; l < 2; ++l)
        if ((list == -1 || list == l) && presets_[l])
        {
            while (AudioEffectPreset* p = presets_[l]->GetFirst())
            {
                presets_[l]->RemoveCurrent(false);
                delete p;
            }
            presets_[l].reset();
        }
    return 0;
}

float CAudioEffect::SetPresetTolerance(float tolerance)
{
    if (tolerance > 0.0f && tolerance < 1.0f)
        presetTolerance_ = tolerance;
    return presetTolerance_;
}

int32_t CAudioEffect::FindMatchingPresetExcept(const int32_t* ids, int32_t count, int32_t list, bool onlyListed)
{
    if (list < 0 || list > 1)
        return -1;
    const float t = presetTolerance_;
    const auto listed = [&](int32_t id) {
        for (int32_t i = 0; ids != nullptr && i < count; ++i)
            if (ids[i] == id)
                return true;
        return false;
    };
    int32_t match = -1;
    WalkPresets(presets_[list].get(), [&](AudioEffectPreset& p, int32_t index) {
        for (size_t k = 0; k < p.ids.size(); ++k)
        {
            const int32_t id = p.ids[k];
            if (id == 16649 || listed(id) != onlyListed)
                continue;
            const float d = p.values[k];
            const float e = GetParameterValueById(id);
            if ((t > std::fabs(e) && std::fabs(d - e) > t) || (t < std::fabs(e) && std::fabs(1.0f - d / e) > t))
                return false;
        }
        match = index;
        return true;
    });
    return match;
}

int32_t CAudioEffect::FindMatchingPresetIndex(int32_t list)
{
    return FindMatchingPresetExcept(nullptr, 0, list, false);
}

int32_t CAudioEffect::FindPresetByValues(const int32_t* ids, int32_t count, int32_t list)
{
    return FindMatchingPresetExcept(ids, count, list, true);
}

int32_t CAudioEffect::ApplyPreset(int32_t index, int32_t list)
{
    if (index == -1)
        return 0;
    if (index == -2)
    {
        // The flagged preset is applied by its own index.
        const AudioEffectPreset* flagged = GetPreset(-2, list);
        for (int32_t i = 0; flagged != nullptr && i < GetPresetCount(list); ++i)
            if (GetPreset(i, list) == flagged)
                return ApplyPreset(i, list);
        return AE_ERR_FAILED;
    }
    const AudioEffectPreset* p = GetPreset(index, list);
    if (p == nullptr)
        return AE_ERR_FAILED;
    for (size_t k = 0; k < p->ids.size(); ++k)
        SetParameterValueById(p->ids[k], p->values[k], false);
    const int32_t t = GetEffectType();
    const bool groupNotice = (t >= 235 && t <= 239) || t == 400 || t == 401 || t == 200 || t == 350 || t == 360 ||
                             t == 202 || t == 352 || t == 362 || t == 203 || t == 353 || t == 363;
    ParameterChanged(groupNotice ? 253 : 255);
    if (list == 0 && index == 1)
        SetStateFlag(EFFECT_DEFAULT);
    if (list == 0 && index == 0)
    {
        SetStateFlag(EFFECT_WAS_RESETED);
        ClearStateFlag(EFFECT_MODIFIED);
    }
    return 0;
}

const int32_t* CAudioEffect::GetStateBlob(int32_t* count)
{
    const int32_t c = GetParameterCount();
    int32_t extraSize = 0;
    const void* extra = GetExtraChunk(&extraSize);
    const int32_t extraWords = extra != nullptr && extraSize > 0 ? 1 + (extraSize + 3) / 4 : 0;
    const int32_t n = 5 + 2 * c + extraWords;
    stateBlob_.assign(static_cast<size_t>(n), 0);
    stateBlob_[0] = n;
    stateBlob_[1] = GetEffectType();
    stateBlob_[2] = static_cast<int32_t>(GetMode());
    stateBlob_[3] = c;
    stateBlob_[4] = 2 * c;
    for (int32_t i = 0; i < c; ++i)
    {
        // The index serves as the id, as the stored blobs expect.
        const EffectParameter* p = FindParameter(i);
        int64_t normalised = 0;
        if (p != nullptr && p->maximum > p->minimum)
        {
            const double v = std::min<double>(std::max<double>(p->value.load(), p->minimum), p->maximum);
            const float scaled =
                static_cast<float>((v - p->minimum) / (static_cast<double>(p->maximum) - p->minimum) * 2147483648.0);
            normalised = static_cast<int64_t>(scaled);
        }
        stateBlob_[static_cast<size_t>(5 + 2 * i)] = i;
        stateBlob_[static_cast<size_t>(6 + 2 * i)] = static_cast<int32_t>(static_cast<uint32_t>(normalised));
    }
    if (extraWords > 0)
    {
        stateBlob_[static_cast<size_t>(5 + 2 * c)] = extraSize;
        std::memcpy(&stateBlob_[static_cast<size_t>(6 + 2 * c)], extra, static_cast<size_t>(extraSize));
    }
    if (count != nullptr)
        *count = n;
    return stateBlob_.data();
}

// Blobs come from settings files and copies: every word is checked against count before it is
// read, and a blob whose words do not add up is refused before anything is applied.
int32_t CAudioEffect::SetStateBlob(const int32_t* blob, int32_t count)
{
    if (blob == nullptr)
        return AE_ERR_NULL;
    if (count < 5 || blob[0] < 5 || blob[0] > count)
        return AE_ERR_FAILED;
    const int32_t n = blob[0];
    const int32_t c = blob[3];
    if (c < 0 || static_cast<int64_t>(blob[4]) != 2 * static_cast<int64_t>(c) || 5 + static_cast<int64_t>(blob[4]) > n)
        return AE_ERR_FAILED;
    const int32_t extraAt = 5 + 2 * c;
    int32_t extraSize = 0;
    if (extraAt < n)
    {
        extraSize = blob[extraAt];
        if (extraSize < 0 || n - extraAt - 1 != (static_cast<int64_t>(extraSize) + 3) / 4)
            return AE_ERR_FAILED;
    }
    for (int32_t i = 0; i < c; ++i)
        if (blob[5 + 2 * i] != i)
            return AE_ERR_FAILED; // pairs out of order
    // A blob of another effect type (or parameter count) applies nothing.
    if (blob[1] != GetEffectType() || c != GetParameterCount())
        return 0;
    SetMode(static_cast<uint32_t>(blob[2]), true);
    for (int32_t i = 0; i < c; ++i)
    {
        const EffectParameter* p = FindParameter(i);
        if (p == nullptr)
            continue;
        const double word = static_cast<double>(static_cast<uint32_t>(blob[6 + 2 * i]));
        const double fraction = std::min(word, 2147483648.0) / 2147483648.0;
        SetParameterValue(i, static_cast<float>(p->minimum + (p->maximum - p->minimum) * fraction), true);
    }
    return extraSize > 0 ? SetExtraChunk(blob + extraAt + 1, extraSize) : 0;
}

AudioEffectPreset* CAudioEffect::CreatePreset(const char* name, const float* values, const int32_t* ids,
                                              int32_t count)
{
    if (name == nullptr || values == nullptr || count < 1)
        return nullptr;
    return NewPresetRecord(name, values, ids, count);
}

int32_t CAudioEffect::InsertPreset(int32_t position, const char* name, const float* values, const int32_t* ids,
                                   int32_t count, int32_t list)
{
    if (name == nullptr)
        return AE_ERR_NO_PRESET_NAME;
    if (values == nullptr || count < 1 || list < 0 || list > 1)
        return AE_ERR_NO_PRESET_VALUES;
    if (!presets_[list] || position < 0 || position >= presets_[list]->GetCount())
        return AddPreset(name, values, ids, count, list);
    AudioEffectPreset* preset = CreatePreset(name, values, ids, count);
    if (preset == nullptr)
        return AE_ERR_FAILED;
    CMRList<AudioEffectPreset>& presets = *presets_[list];
    presets.BeginIteration(false);
    presets.GetFirst();
    for (int32_t i = 0; i < position; ++i)
        presets.GetNext();
    presets.InsertAfterCurrent(preset);
    presets.EndIteration(false);
    return 0;
}

int32_t CAudioEffect::InsertPresetForAll(int32_t position, const char* name, const float* values, int32_t count,
                                         int32_t list)
{
    return InsertPreset(position, name, values, nullptr, count, list);
}
