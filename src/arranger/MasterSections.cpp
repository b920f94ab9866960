#include "arranger/MasterSections.h"

#include "arranger/model/ObjectLookup.h"
#include "arranger/Solo.h"
#include "model/base/ChangeChannel.h"
#include "effects/EffectSwitch.h"
#include "model/base/EngineLocks.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/Notifications.h"
#include "model/records/ProjektInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/RoutingServices.h"
#include "model/seams/TracksServices.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"

using halmora::GetMasterChannel;

namespace
{
struct MasterSection
{
    int32_t code;
    int32_t effectId; // 0: the state is a flag
    int32_t control;  // mixer control, 0 none
};
constexpr MasterSection kMasterSections[] = {
    {2, 0, 320},    {4, 236, 0},    {30, 240, 338}, {32, 362, 313}, {35, 201, 330}, {36, 235, 314},
    {37, 234, 318}, {38, 0, 311},   {70, 0, 311},   {69, 0, 0},     {76, 237, 319}, {83, 241, 337},
    {84, 242, 339},
};
constexpr uint32_t kMsCopyOptionBit = 0x800000;

const MasterSection* MsFind(int32_t code)
{
    for (const MasterSection& s : kMasterSections)
        if (s.code == code)
            return &s;
    return nullptr;
}

int32_t MsWanted(int32_t action, int32_t state, bool available)
{
    switch (action)
    {
    case 0:
    case 128: return 0;
    case 1: return 1;
    case 3: return available ? 1 : state;
    case 2: return available ? state : 0;
    case 4: return available ? 1 : 0;
    case -1: return state ? 0 : 1;
    default: return state;
    }
}
} // namespace

int32_t SwitchMasterSection(ProjektInfo* p, int32_t code, int32_t action, int32_t bus)
{
    MixerChannel* master = GetMasterChannel(p, bus, false);
    const MasterSection* section = MsFind(code);
    if (!master || !section)
        return -1;
    int32_t state = 0;
    bool available = true;
    void* effect = nullptr;
    if (section->effectId != 0)
    {
        effect = halmora::seams::Routing().masterEffect(p, section->effectId, action == 1 || action == -1, bus);
        available = effect != nullptr;
        state = effect ? (halmora::effects::EffectSectionOn(static_cast<IAudioEffect*>(effect)) ? 1 : 0) : 0;
    }
    else if (code == 2)
    {
        state = (master->mc_Flags & halmora::MC_F_EQ_OFF) ? 0 : 1;
        available = halmora::seams::Routing().masterSectionHasData(p, 4, bus);
    }
    else if (code == 38 || code == 70)
    {
        state = (master->mc_Flags & halmora::MC_F_INSERTS_ON) ? 1 : 0;
        available = master->mc_Plugins != nullptr;
    }
    else
        state = (master->mc_Dyn.flags & halmora::DYN_F_DIST_ON) ? 1 : 0;
    if (action == -2)
        return state;
    if (action == -3)
        return available ? 1 : 0;
    const int32_t wanted = MsWanted(action, state, available);
    if (wanted != state)
    {
        if (effect)
            halmora::effects::SwitchEffectSection(static_cast<IAudioEffect*>(effect), wanted != 0);
        else if (code == 2)
            master->mc_Flags = wanted ? master->mc_Flags & ~halmora::MC_F_EQ_OFF : master->mc_Flags | halmora::MC_F_EQ_OFF;
        else if (code == 38 || code == 70)
        {
            master->mc_Flags = wanted ? master->mc_Flags | halmora::MC_F_INSERTS_ON : master->mc_Flags & ~halmora::MC_F_INSERTS_ON;
            if (!(master->mc_Flags & halmora::MC_F_MASTER_BYPASS))
                halmora::seams::Mixer().setMasterPluginsBypass(p, wanted == 0);
        }
        else if (code == 69)
        {
            master->mc_Dyn.flags = wanted ? master->mc_Dyn.flags | halmora::DYN_F_DIST_ON
                                          : master->mc_Dyn.flags & ~halmora::DYN_F_DIST_ON;
            if (action == 128)
                master->mc_Dyn.flags &= ~halmora::DYN_F_DIST_EDITOR;
        }
    }
    // The section's control shows the new state: the mixer reads it from the records when it
    // refreshes its master controls (and leaves an unavailable equaliser's control alone when its
    // options say so).
    if (section->control != 0)
        halmora::model::PostChange(
            halmora::model::Change::OfMixer(p, nullptr, 0, -1, halmora::model::kMixerMasterControls));
    if (wanted && (effect || code == 69))
        EnsureMasterPluginsOn(p, false);
    return wanted;
}

void EnsureMasterPluginsOn(ProjektInfo* p, bool force)
{
    MixerChannel* master = GetMasterChannel(p, 0, false);
    if (!master)
        return;
    if ((master->mc_Flags & halmora::MC_F_INSERTS_ON) && !force)
        return;
    master->mc_Flags |= halmora::MC_F_INSERTS_ON;
    if (!(master->mc_Flags & halmora::MC_F_MASTER_BYPASS))
        halmora::seams::Mixer().setMasterPluginsBypass(p, false);
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(p, nullptr, 0, -1, halmora::model::kMixerMasterControls));
}

bool CopyTrackSettingsRange(ProjektInfo* p, int32_t firstTrack, ProjektInfo* source, int32_t firstSourceTrack,
                            int32_t count)
{
    if (!p || !source || count <= 0 || firstTrack < 0 || firstSourceTrack < 0)
        return false;
    if (p->pi_Mode < firstTrack + count || source->pi_Mode < firstSourceTrack + count)
        return false;
    const bool partCopy = (halmora::seams::Edit().cutModeOptions() & kMsCopyOptionBit) != 0;
    if (!partCopy)
        return false;
    const bool same = source == p;
    const DWORD mask = same ? 0x11002FFE : 0x10003FFE;
    const DWORD options = same ? 0x4240000 : 5;
    for (int32_t i = 0; i < count; ++i)
        halmora::seams::Tracks().copyTrackSettings(TrackAtIndex(p, firstTrack + i), TrackAtIndex(source, firstSourceTrack + i),
                                                   options, mask);
    if (!same)
    {
        LockPlay lock(true);
        UpdateSoloState(p, false, false);
    }
    NotifyProjectChanged(p, nullptr, NotifyType::Tracks, 0);
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewArrangement));
    return true;
}
