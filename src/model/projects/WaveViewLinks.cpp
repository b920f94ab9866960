#include "model/projects/WaveViewLinks.h"
#include "model/projects/UndoProjekt.h"

#include "model/projects/WaveProjektCommit.h"
#include "model/projects/ProjektUsers.h"
#include "model/base/ExecListOps.h"
#include "model/projects/ProjektClose.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/ProjectRoutinesServices.h"
#include "model/store/seams/DiscServices.h"
#include "formats/RiffMetadata.h"
#include "model/store/seams/ProjectioServices.h"
#include "osal/seams/CommandsServices.h"

#include <cstdint>
#include <cstdio>

namespace halmora::model::waveview
{
SampleInfo* TrackAt(ProjektInfo* projekt, int32_t index)
{
    if (!projekt || index < 0)
        return nullptr;
    ListNode* node = projekt->pi_Tracks.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ; node = node->ln_Succ, ++i)
        if (i == index)
            return static_cast<SampleInfo*>(node);
    return nullptr;
}

SampleInfo* FirstTrack(ProjektInfo* projekt) { return TrackAt(projekt, 0); }

SampleInfo* LastTrack(ProjektInfo* projekt)
{
    if (!projekt)
        return nullptr;
    return static_cast<SampleInfo*>(GetTail(&projekt->pi_Tracks));
}

PlayListEntry* FirstObject(SampleInfo* track)
{
    return track ? static_cast<PlayListEntry*>(GetHead(&track->si_Objects)) : nullptr;
}

PlayListEntry* NextObject(PlayListEntry* object) { return static_cast<PlayListEntry*>(GetSucc(object)); }

namespace
{
bool WaveViewListHolds(const CountedList& list, const ProjektInfo* projekt)
{
    for (const ListNode* node = list.cl_List.lh_Head; node && node->ln_Succ; node = node->ln_Succ)
        if (node == projekt)
            return true;
    return false;
}
} // namespace

bool IsListedProjekt(const ProjektInfo* projekt)
{
    return projekt && g_ProjectStore &&
           (WaveViewListHolds(g_ProjectStore->sb_Projekts, projekt) ||
            WaveViewListHolds(g_ProjectStore->sb_PLProjekts, projekt));
}

bool IsListedZez(const ProjektInfo* projekt)
{
    return projekt && g_ProjectStore && WaveViewListHolds(g_ProjectStore->sb_PLProjekts, projekt);
}

ProjektInfo* LinkedWave(ProjektInfo* zez)
{
    if (!zez || !zez->pi_Linked || !IsListedProjekt(zez->pi_Linked))
        return nullptr;
    return zez->pi_Linked;
}

const char* FirstChannelFile(ProjektInfo* projekt)
{
    SampleInfo* track = FirstTrack(projekt);
    return track && track->si_Extension ? track->si_Extension->ext_FileName : "";
}
} // namespace halmora::model::waveview

using namespace halmora::model::waveview;

void CommitWaveViewProjekt(ProjektInfo* zez)
{
    ProjektInfo* wave = LinkedWave(zez);
    if (wave)
    {
        // The view's counted changes are the wave's: its file gets the view's records.
        if (zez->pi_Changes != 0 && !wave->pi_Doc)
            ++wave->pi_Changes;
        if (!wave->pi_Doc)
        {
            halmora::seams::Disc().deleteMarkersInRange(wave, 0, wave->pi_Length);
            halmora::model::CopyMarkersPlain(wave, zez, 0, zez->pi_Length);
            halmora::seams::Arranger().copyRangesBetweenProjects(zez, wave, 0, INT64_MAX);
            CopyProjectMetadata(zez, wave);
        }
        SampleInfo* first = FirstTrack(wave);
        const bool decoded = first && first->si_Extension && first->si_Extension->ext_Reader;
        if (halmora::seams::Commands().checkWriteAccess(wave->pi_Folder) && !decoded)
            wave->pi_Flags &= ~(PI_F_READ_ONLY | PI_F_READ_ONLY2);
        CommitWaveProjektEdit(wave);
    }
    DeleteUndoSteps(zez, 0, 0);
    SampleInfo* track = FirstTrack(zez);
    while (PlayListEntry* object = FirstObject(track))
    {
        ProjektInfo* source = object->ple_SourceProjekt;
        halmora::seams::Edit().deleteObject(zez, track, object);
        if (!source || source == wave || !IsListedProjekt(source) || !(source->pi_PathFlags & PI_P_TEMP_SOURCE))
            continue;
        bool used = false;
        ForEachZez([&](ProjektInfo* other) { used = used || IsSampleUsedInProjekt(other, source); });
        if (used || IsWaveProjektInUse(source))
            continue;
        char path[MAX_PATH];
        std::snprintf(path, sizeof path, "%s", FirstChannelFile(source));
        if (halmora::seams::ProjectRoutines().closeProjekt(source, 0) && *path)
            halmora::seams::Projectio().deleteSampleFileWithCompanions(path);
    }
}
