#include "mixer/MixerUpdate.h"

#include "platform/base/Pending.h"

namespace halmora::mixer
{
namespace
{
MixerBracketState g_bracket;

void TearDownStrips(bool keepSubChannels)
{
    ++g_bracket.teardowns;
    (void)keepSubChannels;
    HALMORA_PENDING("DeleteTrackStrips (the strips of the skinned mixer)");
}

void RebuildStrips(ProjektInfo*, bool fit)
{
    ++g_bracket.rebuilds;
    g_bracket.lastFit = fit;
    HALMORA_PENDING("BuildTrackStrip (the strips of the skinned mixer)");
}
} // namespace

const MixerBracketState& MixerBracket()
{
    return g_bracket;
}

void UpdateMixerState(ProjektInfo* projekt, bool fit, int32_t mode)
{
    MixerBracketState& b = g_bracket;
    if (mode == MixerRebuildAll || mode == MixerRebuildKeepSubChannels)
    {
        if (b.owner && b.owner == projekt)
        {
            b.rebuildPending = true;
            b.fitPending = b.fitPending || fit;
            return;
        }
        TearDownStrips(mode == MixerRebuildKeepSubChannels);
        RebuildStrips(projekt, fit);
        return;
    }
    if (mode == MixerDeferOpen)
    {
        if (!b.owner)
        {
            b.owner = projekt;
            b.depth = 1;
            b.rebuildPending = b.fitPending = false;
        }
        else if (b.owner == projekt)
            ++b.depth;
        return;
    }
    if (mode == MixerDeferClose || mode == MixerDeferCloseForce)
    {
        if (!b.owner || b.owner != projekt)
            return;
        if (--b.depth > 0)
        {
            if (mode == MixerDeferCloseForce)
                b.rebuildPending = true;
            return;
        }
        b.owner = nullptr;
        b.depth = 0;
        if (!b.rebuildPending && mode == MixerDeferClose)
            return;
        b.rebuildPending = false;
        TearDownStrips(false);
        RebuildStrips(projekt, fit || b.fitPending);
        return;
    }
    RebuildStrips(projekt, fit);
}

void ForgetMixerProject(ProjektInfo* projekt)
{
    if (projekt && g_bracket.owner == projekt)
    {
        g_bracket.owner = nullptr;
        g_bracket.depth = 0;
        g_bracket.rebuildPending = false;
    }
}
} // namespace halmora::mixer
