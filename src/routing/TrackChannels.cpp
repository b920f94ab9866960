#include "routing/TrackChannels.h"
#include "routing/EffectSections.h"
#include "routing/AuxSends.h"
#include "routing/CurveAutomationState.h"
#include "routing/TrackEffectSections.h"
#include "routing/TrackRoutes.h"

#include "model/base/ExecListOps.h"
#include "playback/ChannelRecords.h"
#include "projectio/ZezChannels.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace halmora::routing
{
namespace
{
bool IsMasterRecord(const ProjektInfo* projekt, const MixerChannel* channel)
{
    return channel && projekt && channel == projekt->pi_MasterChannel;
}

// The stored processing order, with the plug-in step (200) that older orders lack placed after
// the pan step (75), or appended; an empty order is the default one.
void ApplyOrder(MixerChannel* c, const BYTE* stored)
{
    if (!stored[0])
    {
        std::memcpy(c->mc_Order, kDefaultChannelOrder, kOrderLength);
        return;
    }
    uint8_t order[kOrderLength] = {};
    std::memcpy(order, stored, kOrderLength - 1);
    const size_t length = std::strlen(reinterpret_cast<const char*>(order));
    if (!std::memchr(order, kStepEffects, length) && length < kOrderLength - 1)
    {
        const uint8_t* pan = static_cast<const uint8_t*>(std::memchr(order, kStepPan, length));
        const size_t at = pan ? static_cast<size_t>(pan - order) + 1 : length;
        std::memmove(order + at + 1, order + at, length - at);
        order[at] = kStepEffects;
    }
    std::memcpy(c->mc_Order, order, kOrderLength);
}

void ApplyFields(ProjektInfo* projekt, MixerChannel* c, const ZezChannelFields& f)
{
    const bool master = IsMasterRecord(projekt, c);
    c->mc_Flags = master ? f.flags | MC_F_MASTER_TRACK : f.flags & ~MC_F_MASTER_TRACK;
    c->mc_Volume = f.volume;
    c->mc_Volume2 = master ? f.volume2 : kUnsetValue;
    c->mc_Pan = f.pan;
    c->mc_Pan2 = f.pan2;
    c->mc_AltVolume = f.altVolume;
    c->mc_CenterReduction = f.centerReduction;
    c->mc_Number = f.number;
    c->mc_Output = f.output;
    c->mc_Eq.outputGain = f.eqOutputGain;
    ApplyOrder(c, f.order);
    // Older orders gain the plug-ins post and delay/reverb sections and end with AUX post; the
    // master's order is its plug-in chain alone.
    if (!master)
        NormalizeSectionOrder(c->mc_Order);
    CopyTrackRouteTable(ChannelRoutes(c), f.routes.get());
}

void ReadFields(const MixerChannel* c, ZezChannelFields& f)
{
    f.flags = c->mc_Flags;
    f.volume = c->mc_Volume;
    f.volume2 = c->mc_Volume2;
    f.pan = c->mc_Pan;
    f.pan2 = c->mc_Pan2;
    f.altVolume = c->mc_AltVolume;
    f.centerReduction = c->mc_CenterReduction;
    f.number = c->mc_Number;
    f.output = c->mc_Output;
    f.eqOutputGain = c->mc_Eq.outputGain;
    std::memcpy(f.order, c->mc_Order, sizeof f.order);
    f.order[sizeof f.order - 1] = 0;
    CopyTrackRouteTable(f.routes.address(), *ChannelRoutes(const_cast<MixerChannel*>(c)));
}

// The channel of a new project's master track becomes the master channel.
void* MakeMasterChannel(ProjektInfo* projekt, SampleInfo* track)
{
    MixerChannel* channel = EnsureTrackChannel(projekt, track);
    if (!channel)
        return nullptr;
    channel->mc_Flags |= MC_F_MASTER_TRACK;
    InitMasterChannelDefaults(channel, 0, false);
    return channel;
}

void SetUpDefaultRouting(ProjektInfo* projekt, bool /*useTemplate*/)
{
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        EnsureTrackChannel(projekt, static_cast<SampleInfo*>(n));
}

void SetTrackPan(SampleInfo* track, int32_t pan)
{
    if (MixerChannel* channel = EnsureTrackChannel(track->si_Projekt, track))
        channel->mc_Pan = static_cast<float>(pan);
}

bool IsMasterChannel(ProjektInfo*, SampleInfo* track)
{
    return track && track->si_MixerChannel && (track->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK);
}

// A track that goes takes its channel record along (its engine data went before).
void ReleaseTrackChannel(ProjektInfo* projekt, SampleInfo* track)
{
    MixerChannel* channel = track ? track->si_MixerChannel : nullptr;
    if (!channel)
        return;
    if (IsMasterRecord(projekt, channel))
        projekt->pi_MasterChannel = nullptr;
    FreeChannelEngineData(channel, FreeEngineRecord | FreeEngineRenderBuffers, true);
    FreeTrackRouteTable(ChannelRoutes(channel));
    delete channel;
    track->si_MixerChannel = nullptr;
}

// A master record of its own (a project without a master track) is deleted by the engine's
// release; its route table goes here first.
void ReleaseMasterRoutes(ProjektInfo* projekt)
{
    MixerChannel* master = projekt ? projekt->pi_MasterChannel : nullptr;
    bool ownRecord = master != nullptr;
    for (ListNode* n = projekt ? GetHead(&projekt->pi_Tracks) : nullptr; n && ownRecord; n = GetSucc(n))
        ownRecord = static_cast<SampleInfo*>(n)->si_MixerChannel != master;
    if (ownRecord)
        FreeTrackRouteTable(ChannelRoutes(master));
}
} // namespace

MixerChannel* EnsureTrackChannel(ProjektInfo* /*projekt*/, SampleInfo* track)
{
    if (!track)
        return nullptr;
    if (!track->si_MixerChannel)
    {
        auto* channel = new (std::nothrow) MixerChannel;
        if (!channel)
            return nullptr;
        InitMixerChannel(channel);
        InitTrackChannelDefaults(channel, kKeepCenterReduction, 0.0f);
        track->si_MixerChannel = channel;
    }
    return track->si_MixerChannel;
}

TrackRouteTable** ChannelRoutes(MixerChannel* channel)
{
    return &channel->mc_Routes;
}

void FreeTrackRoutes(SampleInfo* track)
{
    if (track && track->si_MixerChannel)
        FreeTrackRouteTable(ChannelRoutes(track->si_MixerChannel));
}

void TakeOverTrackChannels(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        const ZezChannelFields* fields = FindZezChannelFields(projekt, track);
        if (!fields)
            continue;
        MixerChannel* channel = EnsureTrackChannel(projekt, track);
        if (!channel)
            continue;
        // A file whose master track the data model did not make (no master channel yet) names it
        // by the channel flag.
        if (!projekt->pi_MasterChannel && (fields->flags & MC_F_MASTER_TRACK))
            projekt->pi_MasterChannel = channel;
        ApplyFields(projekt, channel, *fields);
    }
    // Every project plays through a master channel.
    GetMasterChannel(projekt, 0, false);
}

void HandBackTrackChannels(ProjektInfo* projekt)
{
    if (!projekt)
        return;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        if (const MixerChannel* channel = track->si_MixerChannel)
            ReadFields(channel, ZezChannelFieldsOf(projekt, track));
    }
}

seams::RoutingServices ProvidedServices()
{
    seams::RoutingServices s{};
    s.setUpDefaultRouting = SetUpDefaultRouting;
    s.makeMasterChannel = MakeMasterChannel;
    s.isMasterChannel = IsMasterChannel;
    s.setTrackPan = SetTrackPan;
    s.releaseTrackChannel = ReleaseTrackChannel;
    s.resetProjectRouting = ReleaseMasterRoutes;
    s.takeOverChannels = TakeOverTrackChannels;
    s.handBackChannels = HandBackTrackChannels;
    s.busNumber = [](SampleInfo* track) { return GetSubmixBusNumber(track ? track->si_Projekt : nullptr, track); };
    s.trackRoutingState = [](ProjektInfo* projekt, SampleInfo* track, int32_t target, int32_t kind)
    { return GetTrackRoutingState(projekt, track, target, kind, nullptr); };
    s.testTrackRecordState = [](SampleInfo* track, DWORD query, int32_t curveId)
    { return TestTrackAutomationMode(track ? track->si_Projekt : nullptr, track, static_cast<int32_t>(query), curveId); };
    s.setTrackAutomationMode = [](ProjektInfo* projekt, SampleInfo* track, int32_t mode)
    { return CycleTrackAutomationMode(projekt, track, mode, false); };
    s.setVisibleCurve = SetVisibleCurve;
    s.syncEffectPluginIds = SyncObjectEffectPluginIds;
    s.resyncEffectCurves = ResyncEffectCurves;
    return s;
}
} // namespace halmora::routing
