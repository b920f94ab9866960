#include "model/effectchains/ObjectStretchReads.h"

#include "model/base/ExecListOps.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/base/ProgramState.h"

#include <cmath>
#include <iterator>

namespace objfx_detail
{
bool ObjNear(float a, float b)
{
    return std::fabs(a - b) <= 1e-6f;
}

// Parameter 3 of 148 read back as a mode code.
int32_t ModeOfParameter3(float value)
{
    static constexpr int32_t kCodes[] = {0, 8, 4, 32, 16, 512, 1024, 128, 2048, 4096, 65536, 131072, 262144, 524288};
    const int64_t index = std::llround(value);
    return index >= 0 && index < static_cast<int64_t>(std::size(kCodes)) ? kCodes[index] : 0;
}

IAudioEffect* Chain0(IAudioEffect** chains)
{
    return chains != nullptr ? chains[0] : nullptr;
}

IAudioEffect** ChainsOf(PlayListEntry* object)
{
    return object != nullptr && object->ple_EffectChain != nullptr && object->ple_EffectCount > 0
               ? object->ple_EffectChain
               : nullptr;
}

bool HasParameter(IAudioEffect* e, int32_t id)
{
    return e->GetParameterRangeById(id, nullptr, nullptr, nullptr) != 0;
}

// A top-level member of a type (a walk of its own; no member is made).
IAudioEffect* MemberOfType(IAudioEffect* chain, int32_t type, uint32_t flags)
{
    if (chain == nullptr)
        return nullptr;
    IAudioEffect* found = nullptr;
    chain->BeginEffectWalk();
    for (IAudioEffect* e = chain->FindEffect(4, 0x40); e != nullptr && found == nullptr; e = chain->FindNextEffect(4, 0x40))
        if (e->GetEffectType() == type && (!(flags & 0x20) || e->IsProcessingEnabled()))
            found = e;
    chain->EndEffectWalk();
    return found;
}

// The working effect of a 150 container: 149 when its parameter 5 is set, else 148.
IAudioEffect* WorkingEffect(IAudioEffect* container)
{
    if (container == nullptr)
        return nullptr;
    const bool resample = !ObjNear(container->GetParameterValueById(5), 0.0f);
    return MemberOfType(container, resample ? 149 : 148);
}

// Reads one carrier into the running factor and offset; true when it is active and counted.
bool ReadCarrier(IAudioEffect* e, float& volume, float& pan, uint32_t flags, bool selected)
{
    if (e == nullptr || e->TestEffectFlags(AE_FLAG_NO_STRETCH))
        return false;
    if (!(flags & kObjFxAllMembers) && !selected && e->IsBypassed())
        return false;
    if (HasParameter(e, 0))
        volume *= e->GetParameterValueById(0);
    if (HasParameter(e, 1))
        pan += e->GetParameterValueById(1);
    return e->IsProcessingEnabled() && !e->IsBypassed();
}

const StretchModeRow* RowOfCode(int32_t code)
{
    for (const StretchModeRow& row : kModes)
        if (row.code == code)
            return &row;
    return nullptr;
}
} // namespace objfx_detail

using namespace objfx_detail;

bool IsAudioObject(const PlayListEntry* object)
{
    return object != nullptr && object->ple_SI != nullptr && (object->ple_SI->si_Flags & 0x8003) != 0;
}

ProjektInfo* FindProjectOfObject(const PlayListEntry* object)
{
    if (object == nullptr || g_ProjectStore == nullptr)
        return nullptr;
    for (ListNode* p = GetHead(&g_ProjectStore->sb_PLProjekts.cl_List); p != nullptr; p = GetSucc(p))
    {
        auto* project = static_cast<ProjektInfo*>(p);
        for (ListNode* t = GetHead(&project->pi_Tracks); t != nullptr; t = GetSucc(t))
            for (ListNode* o = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); o != nullptr; o = GetSucc(o))
                if (o == object)
                    return project;
    }
    return nullptr;
}

int32_t StretchModeFromFlags(uint32_t word)
{
    if ((word & kModeMask) == 0)
        return 8;
    int32_t mode = 8;
    for (const StretchModeRow& row : kModes)
        if (row.bits != 0 && (word & row.bits) == row.bits && !(row.code == 1 && (word & 0x80)))
            mode = row.code;
    return mode;
}

uint32_t GetStretchModeSearchFlag()
{
    return halmora::model::IsFeatureEnabled(106) ? kObjFxModeAllMembers : 0;
}

// ---- reading -----------------------------------------------------------------------------

bool GetChainVolumePan(IAudioEffect** chains, float* volumeOut, float* panOut, uint32_t flags)
{
    float volume = 1.0f;
    float pan = 0.0f;
    bool active = false;
    IAudioEffect* chain = Chain0(chains);
    if (chain != nullptr)
    {
        int32_t carrier = 140;
        if (flags & kObjFxFamily140)
            flags &= ~(kObjFxContainer150 | kObjFxInvisible156);
        else if (flags & kObjFxContainer150)
            carrier = 150, flags &= ~kObjFxInvisible156;
        else if (flags & kObjFxInvisible156)
            carrier = 156;
        else
            flags |= kObjFxFamily140;
        const bool enabledOnly = !(flags & kObjFxAllMembers);
        const bool first = (flags & (kObjFxContainer150 | kObjFxInvisible156)) != 0;
        chain->BeginEffectWalk();
        for (IAudioEffect* e = chain->FindEffect(4, 0x40); e != nullptr; e = chain->FindNextEffect(4, 0x40))
        {
            if (enabledOnly && !e->IsProcessingEnabled())
                continue;
            const int32_t type = e->GetEffectType();
            if (type == 150 && e->GetEffectCount() > 0 && (carrier == 140 || carrier == 150))
            {
                // A container counts with its working effect only.
                active = ReadCarrier(WorkingEffect(e), volume, pan, flags, true) || active;
            }
            else if (carrier == 140 ? IsEffectOfFamily(type, 140) && type != 150 : type == carrier)
                active = ReadCarrier(e, volume, pan, flags, false) || active;
            else
                continue;
            if (first)
                break;
        }
        chain->EndEffectWalk();
    }
    if (volumeOut != nullptr)
        *volumeOut = volume;
    if (panOut != nullptr)
        *panOut = pan;
    return active;
}

bool GetObjectVolumePan(PlayListEntry* object, float* volume, float* pan, uint32_t flags)
{
    float v = 1.0f;
    float p = 0.0f;
    bool active = false;
    if (object != nullptr)
    {
        if (IsAudioObject(object))
        {
            v = object->ple_StretchFactor;
            if (IAudioEffect** chains = ChainsOf(object); Chain0(chains) != nullptr)
                active = GetChainVolumePan(chains, &v, &p, flags);
        }
        else if (flags & (kObjFxFamily140 | kObjFxContainer150))
            v = object->ple_StretchFactor;
    }
    if (volume != nullptr)
        *volume = v;
    if (pan != nullptr)
        *pan = p;
    return active;
}

float GetObjectVolume(PlayListEntry* object, uint32_t flags)
{
    float v = 1.0f;
    GetObjectVolumePan(object, &v, nullptr, flags);
    return v;
}

float GetObjectPan(PlayListEntry* object, uint32_t flags)
{
    float p = 0.0f;
    GetObjectVolumePan(object, nullptr, &p, flags);
    return p;
}

int32_t GetChainStretchMode(IAudioEffect** chains, uint32_t flags)
{
    IAudioEffect* chain = Chain0(chains);
    if (chain == nullptr)
        return 0;
    const bool enabledOnly = !(flags & kObjFxModeAllMembers);
    int32_t mode = 0;
    const auto modeOf = [](IAudioEffect* e) -> int32_t {
        if (e->GetEffectType() == 148)
            return ModeOfParameter3(e->GetParameterValueById(3));
        if (e->GetEffectType() == 149)
            return ObjNear(e->GetParameterValueById(3), 1.0f) ? 256 : 1;
        return 0;
    };
    chain->BeginEffectWalk();
    for (IAudioEffect* e = chain->FindEffect(4, 0x40); e != nullptr; e = chain->FindNextEffect(4, 0x40))
    {
        if ((enabledOnly && !e->IsProcessingEnabled()) || e->TestEffectFlags(AE_FLAG_HIDDEN) || e->IsBypassed())
            continue;
        IAudioEffect* counted = e->GetEffectType() == 150 ? WorkingEffect(e) : e;
        if (counted == nullptr || counted->IsBypassed() || (enabledOnly && !counted->IsProcessingEnabled()))
            continue;
        if (const int32_t m = modeOf(counted); m != 0 || counted->GetEffectType() == 148)
            mode = m;
    }
    chain->EndEffectWalk();
    return mode;
}

int32_t GetObjectStretchMode(PlayListEntry* object, uint32_t flags)
{
    if (!IsAudioObject(object))
        return 0;
    const int32_t fallback = (flags & kObjFxNoFieldFallback) ? 0 : StretchModeFromFlags(object->ple_Flags3);
    if (IAudioEffect** chains = ChainsOf(object))
        if (const int32_t m = GetChainStretchMode(chains, flags); m != 0)
            return m;
    return fallback;
}

namespace objfx_detail
{
// The 148 effect of the object's container, or null.
IAudioEffect* TempoEffect(PlayListEntry* object, bool enabledOnly)
{
    IAudioEffect* container = MemberOfType(Chain0(ChainsOf(object)), 150);
    IAudioEffect* tempo = MemberOfType(container, 148);
    return tempo != nullptr && (!enabledOnly || tempo->IsProcessingEnabled()) ? tempo : nullptr;
}

float TempoParameter(PlayListEntry* object, int32_t id, float stored)
{
    IAudioEffect* tempo = TempoEffect(object, false);
    return tempo != nullptr && HasParameter(tempo, id) ? tempo->GetParameterValueById(id) : stored;
}
} // namespace objfx_detail

float GetObjectStretchFactor(PlayListEntry* object, uint32_t)
{
    return object != nullptr ? TempoParameter(object, 8, object->ple_TimeStretch) : 1.0f;
}

float GetObjectPitchFactor(PlayListEntry* object, uint32_t)
{
    return object != nullptr ? TempoParameter(object, 19, object->ple_PitchFactor) : 1.0f;
}

int32_t GetObjectStretchOptionWord(PlayListEntry* object, uint32_t)
{
    return object != nullptr ? static_cast<int32_t>(
                                   std::lround(TempoParameter(object, 1010, static_cast<float>(object->ple_StretchOption))))
                             : 0;
}

int32_t GetChainEffectSwitch(IAudioEffect** chains, uint32_t bit)
{
    IAudioEffect* container = MemberOfType(Chain0(chains), 150);
    IAudioEffect* tempo = MemberOfType(container, 148, 0x20);
    for (const SwitchRow& row : kSwitches)
        if (bit & row.bit)
        {
            if (tempo == nullptr || tempo->IsBypassed() || !HasParameter(tempo, row.parameter))
                return -1;
            return tempo->GetParameterValueById(row.parameter) > 0.5f ? 1 : 0;
        }
    return -1;
}

bool IsObjectEffectFlagSet(PlayListEntry* object, uint32_t bit, uint32_t)
{
    if (!IsAudioObject(object))
        return false;
    const bool stored = (object->ple_StretchSwitches & bit) != 0;
    if (IAudioEffect** chains = ChainsOf(object))
    {
        bool known = false;
        for (const SwitchRow& row : kSwitches)
            known = known || (bit & row.bit) != 0;
        if (!known)
            return false;
        const int32_t fromEffect = GetChainEffectSwitch(chains, bit);
        if (fromEffect >= 0)
            return fromEffect == 1;
    }
    return stored;
}

void ApplyProjectDefaultStretchMode(PlayListEntry* object)
{
    if (object == nullptr || (object->ple_Flags3 & kModeMask) != 0 || object->ple_SourceProjekt == nullptr)
        return;
    const int32_t index = object->ple_SourceProjekt->pi_DefaultStretchMode;
    if (index == 0 || index == 2)
        return;
    for (const StretchModeRow& row : kModes)
        if (row.projectIndex == index && row.bits != 0)
        {
            object->ple_Flags3 |= row.bits;
            return;
        }
}
