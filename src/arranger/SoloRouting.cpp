#include "arranger/SoloRouting.h"

#include "arranger/Solo.h"
#include "arranger/model/TrackWalk.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/RoutingServices.h"
#include "playback/MixerChannel.h"
#include "playback/UnitBlockEntry.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int32_t kRoutingCarries = 2;
constexpr DWORD kStateOwnSpeakerMaster = 0x800; // si_TypeFlags bit 11: outside solo routing

std::vector<SampleInfo*> Tracks(ProjektInfo* projekt)
{
    std::vector<SampleInfo*> out;
    halmora::arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) { out.push_back(t); });
    return out;
}

bool IsMuted(const SampleInfo* t) { return (t->si_TrackFlags & kTrackMuted) != 0; }

bool IsSoloed(const SampleInfo* t) { return (t->si_TrackFlags & kTrackSoloed) != 0; }

bool OutsideSoloRouting(const SampleInfo* t)
{
    return t->si_SpeakerLayout != nullptr || (t->si_TypeFlags & kStateOwnSpeakerMaster);
}

bool RoutesTo(ProjektInfo* projekt, SampleInfo* track, int32_t target)
{
    return target >= 0 && halmora::seams::Routing().trackRoutingState(projekt, track, target, kRoutingCarries) != 0;
}

void WriteSolo(SampleInfo* t, bool on)
{
    t->si_TrackFlags = on ? (t->si_TrackFlags | kTrackSoloed) : (t->si_TrackFlags & ~kTrackSoloed);
}

// Steps 2 to 6 of the routing follow, for a track whose solo bit now equals on.
void FollowRouting(ProjektInfo* projekt, SampleInfo* track, bool on, bool followSources, bool followTargets)
{
    if (halmora::GetUnitLevelSettings().soloOutputDevice >= 0)
        return;
    const std::vector<SampleInfo*> tracks = Tracks(projekt);
    int32_t target = -1;
    if (track->si_TypeFlags & SITY_SUBMIX_BUS)
    {
        const bool masterBus =
            track->si_MixerChannel && (track->si_MixerChannel->mc_Flags & halmora::MC_F_MASTER_TRACK);
        if (masterBus || OutsideSoloRouting(track))
            return;
        target = static_cast<int32_t>(std::find(tracks.begin(), tracks.end(), track) - tracks.begin());
    }
    std::vector<bool> marks(tracks.size(), false);
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        SampleInfo* p = tracks[i];
        if (followSources && RoutesTo(projekt, p, target) && (!on || !IsMuted(p)))
            SetTrackSoloFollowRouting(projekt, p, on, true, false);
        if (followTargets && RoutesTo(projekt, track, static_cast<int32_t>(i)))
        {
            if (on && !OutsideSoloRouting(p))
                SetTrackSoloFollowRouting(projekt, p, on, false, true);
            else if (!on)
                marks[i] = true;
        }
    }
    if (on || !followTargets)
        return;
    for (size_t i = 0; i < tracks.size(); ++i)
    {
        if (!marks[i])
            continue;
        bool stillFed = false;
        for (SampleInfo* other : tracks)
            if (other != track && IsSoloed(other) && RoutesTo(projekt, other, static_cast<int32_t>(i)))
                stillFed = true;
        if (!stillFed)
            SetTrackSoloFollowRouting(projekt, tracks[i], false, false, true);
    }
}
} // namespace

void SetTrackSoloFollowRouting(ProjektInfo* projekt, SampleInfo* track, bool on, bool followSources,
                               bool followTargets)
{
    if (!projekt || !track || IsSoloed(track) == on)
        return;
    // Written before the recursion: a routing loop ends where it finds the new state.
    WriteSolo(track, on);
    FollowRouting(projekt, track, on, followSources, followTargets);
}

void FollowSoloRouting(ProjektInfo* projekt, SampleInfo* track, bool on)
{
    if (projekt && track && IsSoloed(track) == on)
        FollowRouting(projekt, track, on, true, true);
}
