#include "playback/TrackQueries.h"

#include "model/base/ExecListOps.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "dsp/BounceState.h"
#include "playback/MixerChannel.h"

namespace halmora
{
TrackSilenceView TrackSilenceViewOf(const SampleInfo& record, int32_t index)
{
    TrackSilenceView view;
    view.userFlags = record.si_TrackFlags;
    view.state2 = record.si_TypeFlags;
    view.folderSize = (record.si_TrackFlags & SIT_FOLDER) ? record.si_FolderSpan : 0;
    view.number = index;
    return view;
}

int32_t IsTrackSilent(ProjektInfo*, SampleInfo* track, int32_t mode)
{
    if (!track)
        return 1;
    SilencingState state;
    state.bouncing = GetBounceStateWord() != 0;
    return IsTrackSilenced(state, TrackSilenceViewOf(*track, track->si_Index), mode);
}

bool IsNonAudioTrack(const SampleInfo* track)
{
    if (!track)
        return true;
    if (track->si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS))
        return true;
    return TrackHasNoOwnAudio(TrackSilenceViewOf(*track, track->si_Index)) != 0;
}

int32_t IsOutputDeviceUsedByProject(ProjektInfo* project, int32_t output)
{
    if (!project)
        return 1;
    if (output < 0)
        return 0;
    if (project->pi_MasterChannel && project->pi_MasterChannel->mc_Output == output)
        return 1;
    for (ListNode* node = GetHead(&project->pi_Tracks); node; node = GetSucc(node))
    {
        const auto* track = static_cast<const SampleInfo*>(node);
        const MixerChannel* channel = track->si_MixerChannel;
        // A track without a channel plays on the first output, as the renderer has it.
        if (!channel)
        {
            if (output == 0)
                return 1;
            continue;
        }
        if (!(track->si_TypeFlags & SITY_OUTPUT_TO_BUS) && channel->mc_Output == output)
            return 1;
        const TrackRouteTable* table = channel->mc_Routes;
        if (!table)
            continue;
        for (int32_t i = 0; i < table->rt_Count; ++i)
        {
            const TrackRoute& route = table->Entries()[i];
            if ((route.tr_Flags & ROUTE_OUTPUT) && !(route.tr_Flags & ROUTE_BUS) && route.tr_Target == output &&
                !IsRouteOff(&route, table->rt_Flags))
                return 1;
        }
    }
    return 0;
}
} // namespace halmora
