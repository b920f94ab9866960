#include "model/projects/WaveObjectsDetach.h"

#include "model/base/ExecListOps.h"
#include "model/projects/WaveTracks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/ObjectEntries.h"

namespace halmora::model
{
int32_t DetachObjectsFromWaveProject(ProjektInfo* wave)
{
    if (!wave || !g_ProjectStore)
        return 0;
    // Numbers that no other detach handed out in this run.
    static int32_t s_detachIdentity = 0;
    int32_t identity = 0;
    // Live objects hold a use count of their source; the snapshots' copies hold none.
    auto detachTrackObjects = [&](SampleInfo* track, bool live) {
        for (ListNode* o = GetHead(&track->si_Objects); o; o = GetSucc(o))
        {
            // A snapshot's reference entry is a small record that stands for a shared object.
            PlayListEntry* object = ResolveEntry(static_cast<PlayListEntry*>(o));
            const bool plays = object && (object->ple_SourceProjekt == wave ||
                                          (object->ple_SI && object->ple_SI->si_Projekt == wave));
            if (!plays)
                continue;
            if (identity == 0)
                identity = ++s_detachIdentity + 1;
            if (object->ple_SI && live)
                UnLockSample(object->ple_SI);
            object->ple_SI = nullptr;
            object->ple_SourceProjekt = nullptr;
            object->ple_SourceId = identity;
        }
    };
    for (const CountedList* list : {&g_ProjectStore->sb_PLProjekts, &g_ProjectStore->sb_Projekts})
        for (ListNode* n = GetHead(&list->cl_List); n; n = GetSucc(n))
        {
            auto* projekt = static_cast<ProjektInfo*>(n);
            for (SampleInfo* track : WaveTracks(projekt))
                detachTrackObjects(track, true);
            if (projekt->pi_Kind != PI_KIND_ZEZ)
                continue;
            // The snapshots of a virtual project hold objects too.
            for (int32_t undoList = 0; undoList < 2; ++undoList)
                for (ListNode* s = GetHead(&projekt->pi_Undo[undoList]); s; s = GetSucc(s))
                    for (SampleInfo* track : WaveTracks(static_cast<ProjektInfo*>(s)))
                        detachTrackObjects(track, false);
        }
    return identity;
}
} // namespace halmora::model
