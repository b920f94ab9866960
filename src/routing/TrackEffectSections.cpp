#include "routing/TrackEffectSections.h"
#include "model/base/UsageStatistics.h"

#include "routing/EffectSections.h"
#include "routing/SectionNeighbours.h"

#include "arranger/MasterSections.h"
#include "effects/EffectSwitch.h"
#include "mixer/TrackVolume.h"
#include "model/base/seams/MixerServices.h"
#include "model/effectchains/IAudioEffect.h"
#include "model/program/Notifications.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "osal/ProgramText.h"
#include "platform/win/WinInput.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"
#include "tracks/TrackPredicates.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace halmora::routing
{
namespace
{
constexpr uint32_t kMixerOptionQuietEqOff = 0x200; // mixer option bit 9
constexpr int32_t kMaxSwitchControls = 64;

enum class Section
{
    None,
    Eq,
    Eq2,
    Dynamics,
    Distortion,
    Plugins,
    Aux,
    Internal,
};

bool IsBusChannel(const MixerChannel* c) { return c && (c->mc_Flags & MC_F_MASTER_TRACK); }

// EQ, delay/reverb and distortion of a track with extra channels live on extra channel 1.
int32_t SectionChannel(const SampleInfo* track, int32_t code, int32_t channel)
{
    if (channel == 0 && track->si_ExtraChannelCount > 0 &&
        (code == kSectionEq || code == kSectionDelayReverb || code == kSectionDistortion))
        return 1;
    return channel;
}

// The mixer channel a section of the track lives on (channel is moved to it), or null.
MixerChannel* SectionMixerChannel(const ProjektInfo* projekt, SampleInfo* track, int32_t code, int32_t& channel)
{
    if (!projekt || !track)
        return nullptr;
    channel = SectionChannel(track, code, channel);
    return mixer::GetTrackChannel(track, channel);
}

Section SectionOf(const SampleInfo* track, const MixerChannel* c, int32_t code, int32_t* effectId)
{
    *effectId = 0;
    switch (code)
    {
    case kSectionEq:
        return Section::Eq;
    case kSectionEq2:
        return Section::Eq2;
    case kSectionDynamics:
        // The master track without extra channels runs its dynamics as an internal effect.
        if (!(IsBusChannel(c) && track->si_ExtraChannelCount == 0))
            return Section::Dynamics;
        break;
    case kSectionDistortion:
        return Section::Distortion;
    case kSectionPluginsPost:
    case kSectionPluginsPre:
        return Section::Plugins;
    case kSectionAuxPost:
    case kSectionAuxPre:
        return Section::Aux;
    default:
        break;
    }
    *effectId = SectionCodeToEffectId(code);
    return *effectId ? Section::Internal : Section::None;
}

using effects::EffectSectionOn;
using effects::SwitchEffectSection;

bool BandsInUse(const EqRecord& eq)
{
    for (const EqBandSettings& b : eq.bands)
        if (b.gain != 0.0f || std::isnan(b.gain) || b.type == 4 || b.type == 5)
            return true;
    return false;
}

bool SendsInUse(const MixerChannel* c)
{
    const TrackRouteTable* table = c->mc_Routes;
    for (int32_t i = 0; table && i < table->rt_Count; ++i)
    {
        const TrackRoute& r = table->Entries()[i];
        if (r.tr_Target >= 0 && r.tr_Gain > 0.001f)
            return true;
    }
    return false;
}

bool InUse(Section s, const MixerChannel* c, IAudioEffect* effect)
{
    switch (s)
    {
    case Section::Eq:
        return BandsInUse(c->mc_Eq) || std::fabs(c->mc_Eq.outputGain) > 0.0001f;
    case Section::Eq2:
        return BandsInUse(c->mc_Eq2) || c->mc_Eq.outputGain > 0.0001f;
    case Section::Dynamics:
    case Section::Distortion:
        return true;
    case Section::Plugins:
        return c->mc_DxChains[0] || c->mc_DxChains[1] || c->mc_Plugins;
    case Section::Aux:
        return SendsInUse(c);
    case Section::Internal:
        return effect != nullptr;
    default:
        return false;
    }
}

bool IsOn(Section s, const MixerChannel* c, IAudioEffect* effect)
{
    switch (s)
    {
    case Section::Eq:
        return !(c->mc_Flags & MC_F_EQ_OFF);
    case Section::Eq2:
        return (c->mc_Eq2.Flags() & EQ_F_EQ2_ON) != 0;
    case Section::Dynamics:
        return (c->mc_Dyn.flags & DYN_F_DYN_ON) != 0;
    case Section::Distortion:
        return (c->mc_Dyn.flags & DYN_F_DIST_ON) != 0;
    case Section::Plugins:
        return (c->mc_Flags & MC_F_INSERTS_ON) != 0;
    case Section::Aux:
        return true;
    case Section::Internal:
        return EffectSectionOn(effect);
    default:
        return false;
    }
}

void Switch(ProjektInfo* projekt, Section s, MixerChannel* c, IAudioEffect* effect, bool on)
{
    auto set = [](auto& word, uint32_t mask, bool value) { word = value ? word | mask : word & ~mask; };
    switch (s)
    {
    case Section::Eq:
        set(c->mc_Flags, MC_F_EQ_OFF, !on);
        break;
    case Section::Eq2:
        c->mc_Eq2.Flags() = on ? c->mc_Eq2.Flags() | EQ_F_EQ2_ON : c->mc_Eq2.Flags() & ~EQ_F_EQ2_ON;
        break;
    case Section::Dynamics:
        set(c->mc_Dyn.flags, DYN_F_DYN_ON, on);
        break;
    case Section::Distortion:
        set(c->mc_Dyn.flags, DYN_F_DIST_ON, on);
        break;
    case Section::Plugins:
        set(c->mc_Flags, MC_F_INSERTS_ON, on);
        // The master's insert chains follow its plug-in switch unless they are kept apart.
        if (IsBusChannel(c) && !(c->mc_Flags & MC_F_MASTER_BYPASS))
            halmora::seams::Mixer().setMasterPluginsBypass(projekt, !on);
        break;
    case Section::Internal:
        SwitchEffectSection(effect, on);
        break;
    default:
        break;
    }
}

int32_t SwitchParameter(Section s)
{
    switch (s)
    {
    case Section::Eq:
        return kParamEqSwitch;
    case Section::Dynamics:
        return kParamDynamicsSwitch;
    case Section::Distortion:
        return kParamDistortionSwitch;
    case Section::Plugins:
        return kParamPluginsSwitch;
    default:
        return 0;
    }
}

// Every mixer control bound to the switch parameter at this track and channel shows the state.
void ShowSwitch(ProjektInfo* projekt, SampleInfo* track, int32_t parameter, int32_t channel, bool on)
{
    if (!parameter)
        return;
    SControl* controls[kMaxSwitchControls];
    const int32_t count =
        seams::Mixer().parameterControls(projekt, track, parameter, channel, controls, kMaxSwitchControls, false);
    for (int32_t i = 0; i < count && i < kMaxSwitchControls; ++i)
        seams::Mixer().setControlValue(controls[i], on ? 1.0 : 0.0, 0);
}

// Mode 128: the section's editor closes and its edited state goes; the distortion loses its
// amount and its table.
void ResetSection(ProjektInfo* projekt, SampleInfo* track, Section s, MixerChannel* c, int32_t channel)
{
    if (s == Section::Dynamics)
    {
        CloseSectionWindow(projekt, track, kSectionDynamics, channel);
        c->mc_Dyn.flags &= ~(DYN_F_DISPLAY | DYN_F_DYN_EDITOR);
    }
    else if (s == Section::Distortion)
    {
        CloseSectionWindow(projekt, track, kSectionDistortion, channel);
        c->mc_Dyn.distortionAmount = 0;
        ReleaseDistortionTable(&c->mc_Dyn);
        c->mc_Dyn.flags &= ~(DYN_F_DIST_DISPLAY | DYN_F_DIST_EDITOR);
    }
}

int32_t Query(Section s, const MixerChannel* c, IAudioEffect* effect, int32_t mode)
{
    switch (mode)
    {
    case kSectionQueryEditorOpen:
        if (s == Section::Eq)
            return (c->mc_Eq.Flags() & EQ_F_DISPLAY) ? 1 : 0;
        if (s == Section::Dynamics)
            return (c->mc_Dyn.flags & DYN_F_DISPLAY) ? 1 : 0;
        if (s == Section::Distortion)
            return (c->mc_Dyn.flags & DYN_F_DIST_DISPLAY) ? 1 : 0;
        return 0;
    case kSectionQueryEdited:
        if (s == Section::Dynamics)
            return (c->mc_Dyn.flags & DYN_F_DYN_EDITOR) ? 1 : 0;
        if (s == Section::Distortion)
            return (c->mc_Dyn.flags & DYN_F_DIST_EDITOR) ? 1 : 0;
        if (s == Section::Internal)
            return effect ? 1 : 0;
        return 1;
    case kSectionQueryInUse:
        return InUse(s, c, effect) ? 1 : 0;
    default:
        return IsOn(s, c, effect) ? 1 : 0;
    }
}

void RecordUsage(const char* event) { halmora::model::RecordUsageEvent(event); }

// An internal effect: found in the track's plug-ins, or inserted (replacing a slot's plug-in);
// its editor opens. 1 when there is one, 0 when none could be inserted.
int32_t InternalEffectAction(ProjektInfo* projekt, SampleInfo* track, int32_t code, int32_t effectId, uint32_t flags,
                             int32_t channel, int32_t slot)
{
    IAudioEffect* effect = nullptr;
    if (flags & kSectionActionInsertNew)
        effect = InsertTrackInternalEffect(projekt, track, effectId, slot >= 0 ? slot : -1);
    else
        effect = TrackPluginSlotEffect(projekt, track, 0, effectId, false);
    if (!effect && !(flags & kSectionActionInsertNew))
        effect = InsertTrackInternalEffect(projekt, track, effectId, -1);
    if (effect)
    {
        MarkTrackEffectsPresent(projekt, track, nullptr, false);
        OpenTrackPluginEditor(projekt, track, effect, channel);
    }
    if (flags & kSectionActionOffUnlessInUse)
        SetTrackEffectState(projekt, track, code, kSectionOffUnlessInUse, channel);
    RefreshTrackDirectX(projekt, track);
    NotifyTrackChanged(projekt, track, kNotifyTrackEffects, -1);
    // A failed insertion is reported as such rather than as done.
    return effect ? 1 : 0;
}
} // namespace

int32_t SetTrackEffectState(ProjektInfo* projekt, SampleInfo* track, int32_t code, int32_t mode, int32_t channel)
{
    MixerChannel* c = SectionMixerChannel(projekt, track, code, channel);
    if (!c)
        return 0;
    int32_t effectId = 0;
    const Section s = SectionOf(track, c, code, &effectId);
    if (s == Section::None)
        return -1;
    if (mode <= kSectionQueryOn && mode >= kSectionQueryEditorOpen)
    {
        IAudioEffect* effect = s == Section::Internal ? TrackPluginSlotEffect(projekt, track, channel, effectId, false) : nullptr;
        return Query(s, c, effect, mode);
    }
    if (s == Section::Aux)
        return 1; // always on: nothing is switched
    // Switching on (or toggling) first makes sure the engine effect of the EQ or internal effect exists.
    const bool create = mode == kSectionToggle || mode == kSectionSwitchOn;
    IAudioEffect* effect = nullptr;
    if (s == Section::Internal)
        effect = TrackPluginSlotEffect(projekt, track, channel, effectId, create);
    else if (s == Section::Eq && create)
        TrackPluginSlotEffect(projekt, track, channel, kSectionEq, true);
    const bool old = IsOn(s, c, effect);
    const bool askUse = mode == kSectionOffUnlessInUse || mode == kSectionOnWhenInUse || mode == kSectionOnExactlyInUse;
    const bool inUse = askUse && InUse(s, c, effect);
    bool on = old;
    switch (mode)
    {
    case kSectionToggle:
        on = !old;
        break;
    case kSectionSwitchOff:
    case kSectionResetOff:
        on = false;
        break;
    case kSectionSwitchOn:
        on = true;
        break;
    case kSectionOffUnlessInUse:
        on = inUse && old;
        break;
    case kSectionOnWhenInUse:
        on = inUse || old;
        break;
    case kSectionOnExactlyInUse:
        on = inUse;
        break;
    default:
        break;
    }
    if (mode == kSectionResetOff)
        ResetSection(projekt, track, s, c, channel);
    if (s == Section::Internal && !effect)
        on = false; // without an instance the section is off and nothing is switched
    else if (on != old)
    {
        Switch(projekt, s, c, effect, on);
        // A quiet EQ switched off for not being in use leaves the controls alone when the mixer
        // asks for it.
        const bool quiet = s == Section::Eq && askUse && !inUse && !on &&
                           (static_cast<uint32_t>(seams::Mixer().programMixerState()) & kMixerOptionQuietEqOff);
        if (!quiet)
            ShowSwitch(projekt, track, SwitchParameter(s), channel, on);
        if (s == Section::Dynamics || s == Section::Distortion)
            NotifyTrackChanged(projekt, track, kNotifyTrackEffects, -1);
    }
    const bool effectSection = s == Section::Dynamics || s == Section::Distortion || (s == Section::Internal && effect);
    if (effectSection && on && track->si_ExtraChannelCount == 0)
        MarkTrackEffectsPresent(projekt, track, nullptr, false);
    return on ? 1 : 0;
}

int32_t TrackEffectSectionAction(ProjektInfo* projekt, SampleInfo* track, int32_t code, uint32_t flags, int32_t channel,
                                 int32_t slot)
{
    MixerChannel* c = SectionMixerChannel(projekt, track, code, channel);
    if (!c)
        return 0;
    if (code == kSectionRi116)
        TrackPluginSlotEffect(projekt, track, 0, SectionCodeToEffectId(kSectionRi116), true);
    const bool close = (flags & kSectionActionClose) != 0;
    if ((flags & kSectionActionSwitchOn) && !(flags & (kSectionActionClose | kSectionActionInsertNew)))
        SetTrackEffectState(projekt, track, code, kSectionSwitchOn, channel);
    else if ((flags & kSectionActionOffUnlessInUse) && close)
        SetTrackEffectState(projekt, track, code, kSectionOffUnlessInUse, channel);
    int32_t effectId = 0;
    const Section s = SectionOf(track, c, code, &effectId);
    auto closeEditor = [&](bool wasOpen, uint32_t clear, bool eq)
    {
        CloseSectionWindow(projekt, track, code, channel);
        if (eq)
            c->mc_Eq.Flags() &= ~static_cast<int32_t>(clear);
        else
            c->mc_Dyn.flags &= ~clear;
        return wasOpen ? 1 : 0;
    };
    switch (code)
    {
    case kSectionEq:
        if (close)
            return closeEditor(c->mc_Eq.Flags() & EQ_F_DISPLAY, EQ_F_DISPLAY, true);
        OpenSectionWindow(projekt, track, code, channel, false);
        RecordUsage("Track EQ Opened.afx");
        return 0;
    case kSectionEq2:
        if (close)
            return 0;
        OpenSectionWindow(projekt, track, code, channel, false);
        RecordUsage("Track EQ Opened.afx");
        return 0;
    case kSectionDistortion:
        if (close)
            return closeEditor(c->mc_Dyn.flags & DYN_F_DIST_DISPLAY, DYN_F_DIST_DISPLAY, false);
        OpenSectionWindow(projekt, track, code, channel, false);
        RecordUsage("Track Distortion Opened.afx");
        return 0;
    case kSectionPluginsPost:
    case kSectionPluginsPre:
        if (!close)
        {
            OpenTrackPluginsWindow(projekt, track, false, channel);
            RecordUsage("Track PlugIn Opened.afx");
        }
        return 0;
    case kSectionAuxPost:
    case kSectionAuxPre:
        if (!close)
        {
            OpenSectionWindow(projekt, track, code, channel, false);
            RecordUsage("Track AUX Routing Opened.afx");
        }
        return 0;
    case kSectionPan:
        if (!close)
        {
            OpenSectionWindow(projekt, track, code, channel, (flags & kSectionActionPannerOption) != 0);
            RecordUsage("Track Pan Opened.afx");
        }
        return 0;
    case kSectionFxInserts:
        return 0;
    default:
        break;
    }
    if (s == Section::Dynamics)
    {
        if (close)
            return closeEditor(c->mc_Dyn.flags & DYN_F_DISPLAY, DYN_F_DISPLAY, false);
        // The editor (with the pair partner's main channel beside this one) records its usage itself.
        OpenSectionWindow(projekt, track, code, channel, false);
        return 0;
    }
    if (!effectId)
        return 0;
    return close ? 0 : InternalEffectAction(projekt, track, code, effectId, flags, channel, slot);
}

void TrackPluginsWindowTitle(SampleInfo* track, int32_t channel, char* title, size_t size)
{
    if (!title || !size)
        return;
    std::snprintf(title, size, "Plug-Ins %s %d %s", GetProgramText(877, "Mixer Track"),
                  static_cast<int>(track->si_Number + 1), track->si_Name ? track->si_Name : "");
    if (channel > 0)
    {
        const size_t used = std::strlen(title);
        std::snprintf(title + used, size - used, " %s", TrackSpeakerName(track, channel - 1));
    }
}

void OpenTrackPluginsWindow(ProjektInfo* projekt, SampleInfo* track, bool switchOn, int32_t channel)
{
    if (!projekt || !track)
        return;
    // A multichannel track shows its main channel and switches its effects on, unless Shift asks
    // for the given channel.
    if (track->si_ExtraChannelCount > 0 && !(GetKeyState(VK_SHIFT) & 0x8000))
    {
        channel = 0;
        switchOn = true;
    }
    MixerChannel* c = mixer::GetTrackChannel(track, channel);
    if (!c)
        return;
    char title[512];
    TrackPluginsWindowTitle(track, channel, title, sizeof title);
    RefreshTrackDirectX(projekt, track);
    OpenPluginsWindow(projekt, track, c, title);
    if (switchOn)
        MarkTrackEffectsPresent(projekt, track, c, false);
}

void CopyTrackEq(ProjektInfo* projekt, SampleInfo* target, int32_t targetChannel, SampleInfo* source,
                 int32_t sourceChannel)
{
    if (!projekt || !target || !source)
        return;
    MixerChannel* to = mixer::GetTrackChannel(target, targetChannel);
    const MixerChannel* from = mixer::GetTrackChannel(source, sourceChannel);
    if (!to || !from || to == from)
        return;
    // A source whose EQ is its RI116 plug-in hands that plug-in over (the plug-in host's part).
    if (TrackPluginSlotEffect(projekt, source, 0, SectionCodeToEffectId(kSectionRi116), false))
        return;
    to->mc_Eq = from->mc_Eq;
    to->mc_Flags = (to->mc_Flags & ~MC_F_EQ_OFF) | (from->mc_Flags & MC_F_EQ_OFF);
    // The engine designs the copied bands' coefficients at its next block.
    to->mc_Eq.Flags() |= EQ_F_NEW_COEFFICIENTS;
    NotifyTrackChanged(projekt, target, kNotifyTrackEffects, -1);
}

bool IsSectionMono(ProjektInfo* /*projekt*/, SampleInfo* track, int32_t code)
{
    if (!track || !tracks::IsSampleMono(track))
        return false;
    if (code == 0)
        return true;
    const MixerChannel* c = track->si_MixerChannel;
    const uint8_t* order = c ? c->mc_Order : kDefaultSectionOrder;
    for (size_t i = 0; i < kSectionOrderSize && order[i]; ++i)
    {
        if (order[i] == kSectionPan)
            return false;
        if (order[i] == code)
            return true;
    }
    return true;
}

void MarkTrackEffectsPresent(ProjektInfo* projekt, SampleInfo* track, MixerChannel* channel, bool announce)
{
    if (!channel && track)
        channel = track->si_MixerChannel;
    if (channel && projekt && channel == projekt->pi_MasterChannel)
    {
        EnsureMasterPluginsOn(projekt, announce);
        return;
    }
    if (channel && !(channel->mc_Flags & MC_F_INSERTS_ON))
    {
        channel->mc_Flags |= MC_F_INSERTS_ON;
        announce = true;
    }
    if (announce)
        NotifyTrackChanged(projekt, track, kNotifyTrackEffects, -1);
}
} // namespace halmora::routing
