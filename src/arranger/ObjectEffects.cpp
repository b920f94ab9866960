#include "arranger/ObjectEffects.h"

#include "model/effectchains/IAudioEffect.h"
#include "model/records/PlayListEntry.h"
#include "model/tracks/ObjectRecords.h"

namespace
{
constexpr DWORD kOeEffectsOff = 0x100; // ple_Flags2
} // namespace

void SetObjectFxEnabled(PlayListEntry* o, bool enable)
{
    if (!o)
        return;
    if (enable)
        o->ple_Flags2 &= ~kOeEffectsOff;
    else
        o->ple_Flags2 |= kOeEffectsOff;
    const bool bypass = (o->ple_Flags2 & kOeEffectsOff) || (o->ple_Flags & PLE_F_FX_BYPASSED);
    for (LONG i = 0; o->ple_EffectChain && i < o->ple_EffectCount; ++i)
        if (IAudioEffect* effect = o->ple_EffectChain[i])
            effect->SetBypass(bypass);
}

bool ReleaseEmptyObjectFxChain(PlayListEntry* o)
{
    if (!o)
        return true;
    if (!o->ple_EffectChain)
        return true;
    for (LONG i = 0; i < o->ple_EffectCount; ++i)
        if (IAudioEffect* effect = o->ple_EffectChain[i]; effect && effect->GetParameterCount() > 0)
            return false;
    ReleasePlayListEntryData(o, 0, PLE_PART_EFFECTS);
    return o->ple_EffectChain == nullptr;
}
