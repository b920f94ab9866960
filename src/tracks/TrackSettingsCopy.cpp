#include "tracks/TrackSettingsCopy.h"

#include "model/projects/ProjektCreate.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "playback/MixerChannel.h"

namespace halmora::tracks
{
namespace
{
constexpr DWORD kRouteFlagsDefault = 0x200006;  // si_TypeFlags bits a plain copy takes over
constexpr DWORD kRouteFlagsMixingIn = 0x3C40;   // left out when mixing in
constexpr DWORD kRouteFlagsOwnChannel = 0x1;    // kept by the destination when mixing in

bool IsMasterChannel(const SampleInfo* track)
{
    return track->si_MixerChannel && (track->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK);
}

// The channel's values: flags, pan, centre reduction, order, equalisers, dynamics and levels.
// The list links, the route table, the editor window, the effect chains and plug-ins, the render
// buffers, the stage memory and the scratch space stay the destination's own.
void CopyMixerBlock(MixerChannel* d, const MixerChannel* s, bool keepEngineState)
{
    d->mc_Flags = (s->mc_Flags & ~MC_F_FREEING) | (d->mc_Flags & MC_F_FREEING);
    d->mc_PanFlags = s->mc_PanFlags;
    d->mc_CenterReduction = s->mc_CenterReduction;
    d->mc_Pan = s->mc_Pan;
    d->mc_Pan2 = s->mc_Pan2;
    d->mc_Reserved = s->mc_Reserved;
    for (int32_t i = 0; i < kOrderLength; ++i)
        d->mc_Order[i] = s->mc_Order[i];
    d->mc_Eq = s->mc_Eq;
    d->mc_Eq2 = s->mc_Eq2;
    d->mc_Dyn = s->mc_Dyn;
    d->mc_Volume = s->mc_Volume;
    d->mc_Volume2 = s->mc_Volume2;
    d->mc_AltVolume = s->mc_AltVolume;
    // The engine starts the copied values without ramps from the old ones.
    if (!keepEngineState && d->mc_SettingsBlock)
        *d->mc_SettingsBlock = ChannelStageMemory{};
}

void CopyRouteFlags(SampleInfo* d, const SampleInfo* s, uint64_t options)
{
    if (options & CopyOptionAsTheyAre)
        d->si_TypeFlags = s->si_TypeFlags;
    else if (options & CopyOptionMixingIn)
        d->si_TypeFlags = (s->si_TypeFlags & ~(kRouteFlagsMixingIn | kRouteFlagsOwnChannel)) |
                          (d->si_TypeFlags & kRouteFlagsOwnChannel);
    else
        d->si_TypeFlags = (d->si_TypeFlags & ~kRouteFlagsDefault) | (s->si_TypeFlags & kRouteFlagsDefault);
}

void CopyMainPair(SampleInfo* d, const SampleInfo* s, uint64_t options, DWORD parts)
{
    MixerChannel* dc = d->si_MixerChannel;
    const MixerChannel* sc = s->si_MixerChannel;
    if (parts & CopyPartOutput)
    {
        const bool routedToBus = (s->si_TypeFlags & SITY_OUTPUT_TO_BUS) || IsMasterChannel(s);
        if (!routedToBus || (options & (CopyOptionAsTheyAre | CopyOptionMixingIn)))
        {
            if (dc && sc)
                dc->mc_Output = sc->mc_Output;
            d->si_OutputDevice = s->si_OutputDevice;
        }
        d->si_OutputDeviceAlt = s->si_OutputDeviceAlt;
    }
    if (parts & CopyPartInput)
    {
        const bool changed = d->si_InputDevice != s->si_InputDevice || d->si_RecInput != s->si_RecInput ||
                             d->si_RecChannelMode != s->si_RecChannelMode;
        d->si_InputDevice = s->si_InputDevice;
        d->si_RecInput = s->si_RecInput;
        d->si_RecChannelMode = s->si_RecChannelMode;
        if (changed && (parts & CopyPartInputDisarms))
            d->si_TrackFlags &= ~SIT_RECORD_ARMED;
    }
    if (parts & (CopyPartInput | CopyPartOutput))
        CopyRouteFlags(d, s, options);
    if (parts & CopyPartMidi)
    {
        d->si_MidiOutDevice = s->si_MidiOutDevice;
        d->si_MidiOutput2 = s->si_MidiOutput2;
        d->si_MidiChannel = s->si_MidiChannel;
        d->si_DrumMapId = s->si_DrumMapId;
        d->si_MidiThruFlags = s->si_MidiThruFlags;
        d->si_MidiThruOptions = s->si_MidiThruOptions;
        d->si_MidiKeyFilter = s->si_MidiKeyFilter;
    }
    if (parts & CopyPartInstrument)
        d->si_InstrumentIndex = s->si_InstrumentIndex;
}
} // namespace

void CopyTrackSettings(ProjektInfo*, SampleInfo* d, SampleInfo* s, uint64_t options, DWORD flagMask, DWORD parts)
{
    if (!d || !s || d == s)
        return;
    if (flagMask == 0xFFFFFFFFu)
        d->si_TrackFlags = s->si_TrackFlags;
    else if (flagMask != 0)
        d->si_TrackFlags = (d->si_TrackFlags & ~flagMask) | (s->si_TrackFlags & flagMask);
    if (parts & CopyPartName)
        SetTrackName(d, s->si_Name ? s->si_Name : "");
    if (parts & CopyPartGroupLink)
        d->si_GroupNumber = s->si_GroupNumber;
    if ((IsMasterChannel(d) || IsMasterChannel(s)) && !(parts & CopyPartMasterToo))
        return;
    MixerChannel* dc = d->si_MixerChannel;
    const MixerChannel* sc = s->si_MixerChannel;
    if (dc && sc)
    {
        if (parts & CopyPartMixerBlock)
            CopyMixerBlock(dc, sc, (options & CopyOptionKeepEngineState) != 0);
        if (parts & CopyPartRoutes)
            CopyTrackRouteTable(&dc->mc_Routes, sc->mc_Routes);
        if (parts & CopyPartVolume)
        {
            dc->mc_Volume = sc->mc_Volume;
            dc->mc_Volume2 = sc->mc_Volume2;
        }
        if (parts & CopyPartPan)
            dc->mc_Pan = sc->mc_Pan;
        if (parts & CopyPartThirdLevel)
            dc->mc_AltVolume = sc->mc_AltVolume;
    }
    CopyMainPair(d, s, options, parts);
}
} // namespace halmora::tracks
