// The link between a wave view (a ZEZ that shows one wave project) and its wave project, as
// the project lists see it: walking a project's tracks and objects, whether a project is still
// listed, the wave project a view links to, and the commit of the view's edits into its wave
// project when the view goes. They lie with the projects because deleting a project commits a
// wave view; the wave-view routines above (model/waveviews) use them too.
//
// Threads: the user-interface thread.
#pragma once

#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <cstdint>

struct PlayListEntry;

namespace halmora::model::waveview
{
// The track at a 0-based index, or null.
SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index);
SampleInfo* FirstTrack(ProjektInfo* projekt);
SampleInfo* LastTrack(ProjektInfo* projekt);
PlayListEntry* FirstObject(SampleInfo* track);
PlayListEntry* NextObject(PlayListEntry* object);
// The project is listed in sb_Projekts or sb_PLProjekts.
bool IsListedProjekt(const ProjektInfo* projekt);
bool IsListedZez(const ProjektInfo* projekt);
// The wave project a ZEZ links to, while it is still listed.
ProjektInfo* LinkedWave(ProjektInfo* zez);
// The file of the project's first channel (empty when it has none).
const char* FirstChannelFile(ProjektInfo* projekt);
// Calls f for every ZEZ of sb_PLProjekts (f may not unlink the ZEZ).
template <typename F>
void ForEachZez(F&& f)
{
    if (!g_ProjectStore)
        return;
    ListNode* node = g_ProjectStore->sb_PLProjekts.cl_List.lh_Head;
    while (node && node->ln_Succ)
    {
        ListNode* next = node->ln_Succ;
        f(static_cast<ProjektInfo*>(node));
        node = next;
    }
}
} // namespace halmora::model::waveview

// Commits a wave view's edits into its wave project (markers, ranges and metadata when the wave
// project has no window of its own, its changes and write access), drops the view's undo steps
// and objects, and closes the temporary source projects no other project uses.
void CommitWaveViewProjekt(ProjektInfo* zez);
