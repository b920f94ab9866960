#include "bounce/BounceTrackMarks.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "playback/MixerChannel.h"
#include "tracks/TrackPredicates.h"

#include <vector>

namespace halmora::bounce
{
namespace
{
constexpr int32_t kMaxRouteDepth = 1000;

std::vector<SampleInfo*> TracksOf(ProjektInfo* project)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

bool IsBus(const SampleInfo* t) { return (t->si_TypeFlags & SITY_SUBMIX_BUS) != 0; }
bool IsAuxReturn(const SampleInfo* t) { return (t->si_TypeFlags & SITY_AUX_BUS) != 0; }
bool IsLinked(const SampleInfo* t) { return (t->si_State & (SIS_LEFT_OF_PAIR | SIS_RIGHT_OF_PAIR)) != 0; }
bool Excluded(const SampleInfo* t) { return (t->si_TrackFlags & kTrackNotTakingPart) != 0; }

void Include(SampleInfo* t) { t->si_TrackFlags &= ~(kTrackNotTakingPart | kTrackTakingPartByRoute); }
void IncludeByRoute(SampleInfo* t)
{
    t->si_TrackFlags = (t->si_TrackFlags & ~kTrackNotTakingPart) | kTrackTakingPartByRoute;
}

// The main output of `source` is the bus track `target`.
bool OutputsTo(const SampleInfo* source, int32_t target)
{
    return (source->si_TypeFlags & SITY_OUTPUT_TO_BUS) && source->si_MixerChannel
           && source->si_MixerChannel->mc_Output == target;
}

// `source` sends (or feeds a side-chain) to the track `target`.
bool SendsTo(const SampleInfo* source, int32_t target)
{
    const TrackRouteTable* table = source->si_MixerChannel ? source->si_MixerChannel->mc_Routes : nullptr;
    if (!table)
        return false;
    const TrackRoute* e = table->Entries();
    for (int32_t i = 0; i < table->rt_Count; ++i)
        if (e[i].tr_Target == target && !(e[i].tr_Flags & ROUTE_OUTPUT))
            return true;
    return false;
}

void BusMembers(std::vector<SampleInfo*>& tracks, int32_t bus, int32_t depth)
{
    if (bus < 0 || bus >= static_cast<int32_t>(tracks.size()) || depth > kMaxRouteDepth)
        return;
    SampleInfo* b = tracks[static_cast<size_t>(bus)];
    if (Excluded(b))
        b->si_TrackFlags &= ~kTrackNotTakingPart;
    for (int32_t i = 0; i < static_cast<int32_t>(tracks.size()); ++i)
    {
        SampleInfo* t = tracks[static_cast<size_t>(i)];
        if (i == bus || !OutputsTo(t, bus))
            continue;
        if (IsBus(t) && Excluded(t))
            BusMembers(tracks, i, depth + 1);
        Include(t);
    }
}

void AuxRoutes(std::vector<SampleInfo*>& tracks, int32_t track, int32_t depth)
{
    if (track < 0 || track >= static_cast<int32_t>(tracks.size()) || depth > kMaxRouteDepth)
        return;
    SampleInfo* target = tracks[static_cast<size_t>(track)];
    if (!Excluded(target) && depth != 0)
        return;
    target->si_TrackFlags &= ~kTrackNotTakingPart;
    for (int32_t i = 0; i < static_cast<int32_t>(tracks.size()); ++i)
    {
        SampleInfo* t = tracks[static_cast<size_t>(i)];
        if (i == track || !Excluded(t) || !(OutputsTo(t, track) || SendsTo(t, track)))
            continue;
        if (IsBus(t))
            BusMembers(tracks, i, depth + 1);
        else if (IsAuxReturn(t))
            AuxRoutes(tracks, i, depth + 1); // it is still excluded: the recursion includes it
        IncludeByRoute(t);
    }
}
} // namespace

void ClearTrackFlagsAll(ProjektInfo* project)
{
    if (!project)
        return;
    for (SampleInfo* t : TracksOf(project))
        t->si_TrackFlags &= ~(kTrackBounced | kTrackNotTakingPart | kTrackPartnerExcluded | kTrackTakingPartByRoute);
}

void PropagateThroughAuxRoutes(ProjektInfo* project, int32_t track, int32_t depth)
{
    if (!project)
        return;
    std::vector<SampleInfo*> tracks = TracksOf(project);
    AuxRoutes(tracks, track, depth);
}

void PropagateThroughBusMembers(ProjektInfo* project, int32_t bus)
{
    if (!project)
        return;
    std::vector<SampleInfo*> tracks = TracksOf(project);
    BusMembers(tracks, bus, 0);
}

void MarkTracksForBounce(ProjektInfo* project, int32_t first, int32_t last)
{
    if (!project)
        return;
    std::vector<SampleInfo*> tracks = TracksOf(project);
    const int32_t count = static_cast<int32_t>(tracks.size());
    bool selected = false;
    if (first < 0 || last < 0)
    {
        const RangeInfo& r = project->pi_RangeInfo;
        if (tracks::CountSelectedTracks(project) >= 2)
            selected = true;
        else if (r.ri_Left == r.ri_Right || r.ri_StartChannel < 0 || r.ri_EndChannel < 0)
        {
            const int32_t current = project->pi_CurrentTrack >= 0 ? project->pi_CurrentTrack : 0;
            first = last = current;
        }
        else
        {
            first = r.ri_StartChannel;
            last = r.ri_EndChannel;
        }
    }
    for (SampleInfo* t : tracks)
        if (!t->si_MixerChannel || !(t->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK))
            t->si_TrackFlags |= kTrackNotTakingPart;
    for (int32_t i = 0; i < count; ++i)
    {
        SampleInfo* t = tracks[static_cast<size_t>(i)];
        const bool chosen = selected ? (t->si_TrackFlags & SIT_SELECTED) != 0 : i >= first && i <= last;
        if (!chosen)
            continue;
        if (IsLinked(t) && !selected && (t->si_PartnerIndex < first || t->si_PartnerIndex > last))
            t->si_TrackFlags |= kTrackPartnerExcluded;
        if (IsBus(t))
            BusMembers(tracks, i, 0);
        else
            Include(t);
        if (IsAuxReturn(t))
            AuxRoutes(tracks, i, 0);
    }
    // The buses and AUX returns that the taking-part tracks play into (main output or send) pass
    // them on: the render engine silences a track marked as not taking part, buses included, so
    // a member bounced without its bus, or a send without its return, would be lost. They add
    // nothing else: their other inputs stay out.
    std::vector<int32_t> pending;
    for (int32_t i = 0; i < count; ++i)
        if (!Excluded(tracks[static_cast<size_t>(i)]))
            pending.push_back(i);
    while (!pending.empty())
    {
        const SampleInfo* t = tracks[static_cast<size_t>(pending.back())];
        pending.pop_back();
        for (int32_t j = 0; j < count; ++j)
        {
            SampleInfo* target = tracks[static_cast<size_t>(j)];
            if (Excluded(target) && (IsBus(target) || IsAuxReturn(target)) && (OutputsTo(t, j) || SendsTo(t, j)))
            {
                IncludeByRoute(target);
                pending.push_back(j);
            }
        }
    }
}
} // namespace halmora::bounce
