#include "routing/TrackEffectSlots.h"

#include "routing/EffectSections.h"
#include "routing/SectionNeighbours.h"
#include "routing/TrackInstruments.h"

#include "mixer/TrackVolume.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "osal/ProgramText.h"
#include "playback/MixerChannel.h"

#include <cstdio>
#include <cstring>

namespace halmora::routing
{
namespace
{
constexpr int32_t kBusEffectClass = 9; // the effects a bus channel lists
constexpr int32_t kPluginsPreGroup = 305;
constexpr int32_t kPluginsPostGroup = 306;

bool SlotIsBus(const MixerChannel* c) { return c && (c->mc_Flags & MC_F_MASTER_TRACK); }

// The FX-insert chains of the track's main channel: the master's for the master track.
IAudioEffect** FxChains(ProjektInfo* projekt, SampleInfo* track, int32_t* count)
{
    if (projekt && track->si_MixerChannel && track->si_MixerChannel == projekt->pi_MasterChannel)
    {
        *count = projekt->pi_MasterEffects ? projekt->pi_MasterEffectCount : 0;
        return projekt->pi_MasterEffects;
    }
    *count = track->si_EffectChains ? track->si_EffectChainCount : 0;
    return track->si_EffectChains;
}

bool Counted(const MixerChannel* main, IAudioEffect* effect)
{
    return effect && (!SlotIsBus(main) || effect->GetEffectClass() == kBusEffectClass);
}

bool DynamicsInUse(const MixerChannel* main) { return main && (main->mc_Dyn.flags & (DYN_F_DYN_EDITOR | DYN_F_DYN_ON)); }
bool DistortionInUse(const MixerChannel* main)
{
    return main && (main->mc_Dyn.flags & (DYN_F_DIST_EDITOR | DYN_F_DIST_ON));
}

PluginGroup GroupOf(uint32_t filter)
{
    if (filter & kSlotsPreOnly)
        return PluginGroup::Pre;
    if (filter & kSlotsPostOnly)
        return PluginGroup::Post;
    return PluginGroup::All;
}

void Put(char* text, size_t size, const char* value)
{
    if (text && size)
        std::snprintf(text, size, "%s", value ? value : "");
}

void Append(char* text, size_t size, const char* part)
{
    const size_t used = std::strlen(text);
    if (used + 1 < size)
        std::snprintf(text + used, size - used, "%s", part);
}

// A plug-in of a channel's array as the entry.
int32_t PluginEntry(MixerChannel* channel, PluginGroup group, int32_t n, char* text, size_t size, uint32_t filter,
                    EffectSlotInfo* info, bool mainOfExtra)
{
    int32_t index = -1;
    bool afterFader = false, renderer = false;
    const uint32_t nameFlags = ((filter & kSlotsShortNames) ? 1u : 0u) | ((filter >> 23) << 8);
    char name[260] = "";
    if (!ChannelPluginEntry(channel, group, n, name, sizeof name, nameFlags, &index, &afterFader, &renderer))
        return 0;
    Put(text, size, name);
    if (info)
    {
        info->pluginIndex = index;
        if (mainOfExtra)
            info->pluginChannel = 0;
        else
        {
            info->afterFader = afterFader ? 1 : 0;
            info->rendererFlag = renderer ? 1 : 0;
        }
    }
    return 1;
}
} // namespace

int32_t GetTrackEffectSlotInfo(ProjektInfo* projekt, SampleInfo* track, int32_t slot, char* text, size_t textSize,
                               uint32_t filter, int32_t channel, EffectSlotInfo* info)
{
    if (text && textSize)
        text[0] = 0;
    if (!track)
        return 0;
    int32_t n = 0;
    if (filter & kSlotsInstrument)
    {
        char channels[64] = "";
        if (const int32_t instrument = GetTrackInstrumentInput(track, channels, sizeof channels, false))
        {
            if (slot == 0)
            {
                if (text && textSize)
                    if (const char* name = InstrumentName(projekt, instrument))
                    {
                        char number[32];
                        std::snprintf(number, sizeof number, "+%d:", instrument);
                        Put(text, textSize, number);
                        Append(text, textSize, name);
                        Append(text, textSize, channels);
                    }
                if (info)
                    info->pluginIndex = -2;
                return 1;
            }
            n = 1;
        }
    }
    MixerChannel* main = track->si_MixerChannel;
    MixerChannel* listed = mixer::GetTrackChannel(track, channel);
    if (!main || !listed)
        return 0;
    int32_t chainCount = 0;
    IAudioEffect** chains = FxChains(projekt, track, &chainCount);
    const bool fxInserts = (filter & kSlotsFxInserts) && chains && chainCount > 0;
    const uint8_t* order = channel > 0 ? kExtraChannelSectionOrder : listed->mc_Order;
    if (fxInserts && SlotIsBus(main))
        order = kInsertsOnlySectionOrder;
    for (size_t at = 0; at < kSectionOrderSize && order[at]; ++at)
    {
        const uint8_t code = order[at];
        if (code == kSectionFxInserts && fxInserts)
        {
            for (int32_t ci = 0; ci < chainCount; ++ci)
            {
                IAudioEffect* chain = chains[ci];
                for (int32_t e = 0; chain && e < chain->GetEffectCount(); ++e)
                {
                    IAudioEffect* effect = chain->GetEffectAt(e);
                    if (!Counted(main, effect))
                        continue;
                    const int32_t type = effect->GetEffectType();
                    if (n == slot)
                    {
                        Put(text, textSize, (filter & kSlotsShortNames) ? GetEffectName(type, false) : effect->GetName());
                        if (info)
                        {
                            info->effectType = type;
                            info->chainIndex = ci;
                        }
                        return 1;
                    }
                    ++n;
                    if (type != kPluginsPreGroup && type != kPluginsPostGroup)
                        continue;
                    // The plug-in group the chain holds at this place follows it.
                    const uint32_t group = type == kPluginsPreGroup ? kSlotsPreOnly : kSlotsPostOnly;
                    const int32_t members = CountTrackEffectSlots(projekt, track, group, channel);
                    if (slot < n + members)
                        return GetTrackEffectSlotInfo(projekt, track, slot - n, text, textSize, group, channel, info);
                    n += members;
                }
            }
        }
        else if ((code == kSectionPluginsPre && !(filter & kSlotsPostOnly)) ||
                 (code == kSectionPluginsPost && !(filter & kSlotsPreOnly)))
        {
            const int32_t list = code == kSectionPluginsPost ? 1 : 0;
            const int32_t dx = DirectXEntryCount(listed, list);
            if (slot < n + dx)
            {
                if (info)
                {
                    info->dxList = list;
                    info->dxIndex = slot - n;
                }
                return DirectXEntryName(listed, list, slot - n, text, textSize, (filter & kSlotsShortNames) != 0);
            }
            n += dx;
            if (channel > 0)
            {
                // An extra channel lists its own plug-ins, then the main channel's, at the pre
                // section; nothing more at the post one.
                if (code == kSectionPluginsPost)
                    continue;
                for (MixerChannel* c : {listed, main})
                {
                    const int32_t count = ChannelPluginCount(c, PluginGroup::All);
                    if (slot < n + count)
                        return PluginEntry(c, PluginGroup::All, slot - n, text, textSize, filter, info, c == main);
                    n += count;
                }
                continue;
            }
            const PluginGroup group = code == kSectionPluginsPre ? PluginGroup::Pre : PluginGroup::Post;
            const int32_t count = ChannelPluginCount(listed, group);
            if (slot < n + count)
                return PluginEntry(listed, group, slot - n, text, textSize, filter, info, false);
            n += count;
        }
        else if ((code == kSectionDistortion && (filter & kSlotsDistortion) && DistortionInUse(main)) ||
                 (code == kSectionDynamics && (filter & kSlotsDynamics) && DynamicsInUse(main)))
        {
            if (n == slot)
            {
                Put(text, textSize, GetSectionName(code, (filter & kSlotsShortNames) != 0));
                if (info)
                    info->section = code;
                return 1;
            }
            ++n;
        }
    }
    Put(text, textSize, (filter & kSlotsShortNames) ? "" : GetProgramText(1158, "No Effect"));
    return 0;
}

int32_t CountTrackEffectSlots(ProjektInfo* projekt, SampleInfo* track, uint32_t filter, int32_t channel)
{
    if (!track)
        return 0;
    int32_t count = 0;
    if ((filter & kSlotsInstrument) && GetTrackInstrumentInput(track, nullptr, 0, false))
        ++count;
    MixerChannel* main = track->si_MixerChannel;
    MixerChannel* listed = mixer::GetTrackChannel(track, channel);
    if (!main || !listed)
        return count;
    const PluginGroup group = GroupOf(filter);
    if (channel > 0)
        count += ChannelPluginCount(main, group);
    int32_t chainCount = 0;
    IAudioEffect** chains = FxChains(projekt, track, &chainCount);
    if ((filter & kSlotsFxInserts) && chains)
        for (int32_t ci = 0; ci < chainCount; ++ci)
            for (int32_t e = 0; chains[ci] && e < chains[ci]->GetEffectCount(); ++e)
                count += Counted(main, chains[ci]->GetEffectAt(e)) ? 1 : 0;
    if (!(filter & kSlotsPostOnly))
        count += DirectXEntryCount(listed, 0);
    if (!(filter & kSlotsPreOnly))
        count += DirectXEntryCount(listed, 1);
    count += ChannelPluginCount(listed, group);
    if ((filter & kSlotsDistortion) && DistortionInUse(main))
        ++count;
    if ((filter & kSlotsDynamics) && DynamicsInUse(main))
        ++count;
    return count;
}
} // namespace halmora::routing
