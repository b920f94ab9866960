// The pending stand-ins of EditServices, the table of the edit operations: each logs its name once and
// answers what its callers rely on until the owner installs its function.
#include "model/seams/EditServices.h"
#include "osal/PathUtils.h"
#include "model/store/seams/RecordingServices.h"

#include "model/base/ExecListOps.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/ObjectRecords.h"
#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
PlayListEntry* EditFirstObject(SampleInfo* track)
{
    return track ? static_cast<PlayListEntry*>(GetHead(&track->si_Objects)) : nullptr;
}

PlayListEntry* EditNextObject(PlayListEntry* object)
{
    return static_cast<PlayListEntry*>(GetSucc(object));
}

void EditDeleteObject(SampleInfo* track, PlayListEntry* object)
{
    RemoveLocked(object, &track->si_ObjectCount, 0);
    if (object->ple_SI) UnLockSample(object->ple_SI);
    object->ple_SI = nullptr;
    FreePlayListEntry(object, 0);
}

void EditDeleteObjectsInside(SampleInfo* track, int64_t from, int64_t to)
{
    PlayListEntry* o = EditFirstObject(track);
    while (o)
    {
        PlayListEntry* next = EditNextObject(o);
        if (o->ple_StartZeit >= from && o->ple_EndZeit <= to) EditDeleteObject(track, o);
        o = next;
    }
}

constinit ServiceTable<EditServices> g_editServices{EditServices{
    .toggleCutMode =
        [](ProjektInfo* projekt)
    {
        HALMORA_PENDING("ToggleSourceDestinationCutMode");
        projekt->pi_Flags ^= PI_F_CUT_MODE;
    },
    .clearViewPointer = [](ProjektInfo*, int32_t) { HALMORA_PENDING("ClearViewPointer"); },
    .closeQueuedSourceProjekts = [](ProjektInfo*) { HALMORA_PENDING("CloseQueuedSourceProjekts"); },
    .writeWaveProjektCopy = [](ProjektInfo*, ProjektInfo*, const char*) -> ProjektInfo*
    {
        HALMORA_PENDING("WriteWaveProjektCopy");
        return nullptr;
    },
    .decodeWaveProjektCopy = [](ProjektInfo*, ProjektInfo*, const char*) -> ProjektInfo*
    {
        HALMORA_PENDING("DecodeWaveProjektCopy");
        return nullptr;
    },
    .mergeToStereo = [](ProjektInfo*, ProjektInfo*, int64_t, int64_t, int64_t, int32_t, int32_t) -> int32_t
    {
        HALMORA_PENDING("MergeToStereoWave");
        return 0;
    },
    .insertTracks = [](ProjektInfo*, int32_t, int32_t) -> int32_t
    {
        HALMORA_PENDING("InsertTracks");
        return 0;
    },
    .splitObjectAtPosition = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int64_t) -> PlayListEntry*
    {
        HALMORA_PENDING("SplitObjectAtPosition");
        return nullptr;
    },
    .deleteObject =
        [](ProjektInfo* zez, SampleInfo* track, PlayListEntry* object)
    {
        HALMORA_PENDING("DeleteObject");
        halmora::seams::Recording().releaseTakeObject(zez, object);
        EditDeleteObject(track, object);
    },
    .insertGap = [](ProjektInfo*, SampleInfo*, int64_t, int64_t) { HALMORA_PENDING("OpenGapAtPosition"); },
    .deleteObjectsInRange =
        [](ProjektInfo*, SampleInfo* track, int64_t from, int64_t to)
    {
        HALMORA_PENDING("DeleteObjectsInRange");
        EditDeleteObjectsInside(track, from, to);
    },
    .copyTrackObjectsForUndo = [](ProjektInfo* step, SampleInfo* source, SampleInfo* target,
                                  SampleInfo* older, int64_t start, int64_t end, DWORD selector,
                                  ProjektInfo* sourceProjekt) -> int32_t
    {
        HALMORA_PENDING("CopyTrackObjectsForUndo");
        return halmora::model::CopyTrackObjectsPlain(step, source, target, older, start, end, selector,
                                                     sourceProjekt);
    },
    .restoreTrackObjectsFromUndo =
        [](ProjektInfo* projekt, SampleInfo* stepTrack, SampleInfo* track, int64_t start, int64_t end,
           DWORD selector)
    {
        HALMORA_PENDING("RestoreTrackObjectsFromUndo");
        halmora::model::RestoreTrackObjectsPlain(projekt, stepTrack, track, start, end, selector);
    },
    .restoreObjectGroups = [](ProjektInfo*) { HALMORA_PENDING("RestoreObjectGroup"); },
    .centreViewOnPosition = [](ProjektInfo*, int64_t) { HALMORA_PENDING("CenterViewOnPosition"); },
    .pasteWaveMarkers = [](ProjektInfo*, ProjektInfo*, int64_t, double, DWORD)
    { HALMORA_PENDING("PasteWaveMarkers"); },
    .editRange = [](ProjektInfo*, int32_t, int64_t*, int64_t*) -> bool
    {
        HALMORA_PENDING("GetEditRange");
        return false;
    },
    .cutModeOptions = []() -> DWORD
    {
        HALMORA_PENDING("GetCutModeOptions");
        return 0;
    },
}};
const TableRegistration<EditServices> g_editRegistration{"EditServices"};
} // namespace

template <> ServiceTable<EditServices>& Storage<EditServices>()
{
    return g_editServices;
}
} // namespace halmora::seams
