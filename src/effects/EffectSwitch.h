// The on state of an internal effect section (a channel's or the master's equaliser, dynamics
// and the like): on while the effect is active and not bypassed. Switching it on activates and
// un-bypasses it, off deactivates it. The track sections of routing and the arranger's master
// sections switch their effects with these.
#pragma once

#include "model/effectchains/IAudioEffect.h"

namespace halmora::effects
{
inline bool EffectSectionOn(IAudioEffect* effect)
{
    return effect && effect->IsActive() && !effect->IsBypassed();
}

inline void SwitchEffectSection(IAudioEffect* effect, bool on)
{
    if (!effect)
        return;
    if (on)
    {
        effect->SetActive(true);
        effect->SetBypass(false);
    }
    else
        effect->SetActive(false);
}
} // namespace halmora::effects
