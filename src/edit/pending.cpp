// The object routines of virtual projects that the range edits call: their owner (the object
// editing) is not built yet. Each moves to its owner when the owner is built.
#include "edit/ObjectEditing.h"

#include "model/seams/EditServices.h"
#include "platform/base/Pending.h"

namespace halmora::edit
{
void DeleteObjectsInRange(ProjektInfo* projekt, SampleInfo* track, int64_t left, int64_t right, int32_t, int32_t)
{
    HALMORA_PENDING("DeleteObjectsInRange");
    // The data model's stand-in removes at least the objects lying wholly inside.
    seams::Edit().deleteObjectsInRange(projekt, track, left, right);
}

void ShiftTrackForInsert(ProjektInfo* projekt, SampleInfo* track, int64_t position, int64_t end, int32_t)
{
    HALMORA_PENDING("ShiftTrackForInsert");
    seams::Edit().insertGap(projekt, track, position, end - position);
}

void ExtractTrackObjects(ProjektInfo*, SampleInfo*, int64_t, int64_t) { HALMORA_PENDING("ExtractTrackObjects"); }

void RecalcObjectProperty(ProjektInfo*, PlayListEntry*, int32_t, uint32_t) { HALMORA_PENDING("RecalcObjectProperty"); }
int64_t AskInsertSilenceLength(ProjektInfo*, int64_t)
{
    HALMORA_PENDING("CUniTimeInput");
    return -1;
}
int32_t CutRangeToVirtualClip(ProjektInfo*, int32_t)
{
    HALMORA_PENDING("MoveObjectsInRangeToTrack");
    return 0;
}

int32_t CopyRangeToVirtualClip(ProjektInfo*)
{
    HALMORA_PENDING("CopyObjectsInRangeToTrack");
    return 0;
}

int32_t InsertVirtualClip(ProjektInfo*, int32_t, int32_t)
{
    HALMORA_PENDING("CopyTrackObjectsAt");
    return 0;
}

int32_t AppendVirtualProject(ProjektInfo*, ProjektInfo*)
{
    HALMORA_PENDING("InsertClipIntoTrack");
    return 0;
}

ProjektInfo* DecodeWaveProjektCopy(ProjektInfo*, ProjektInfo*, const char*)
{
    HALMORA_PENDING("DecodeWaveProjektCopy");
    return nullptr;
}

int32_t AskChangeWaveOptions(const char*, const char*, bool)
{
    HALMORA_PENDING("CChangeWaveOptions");
    return -1;
}

void RefreshDiskCacheForProjekt(ProjektInfo*) { HALMORA_PENDING("RefreshDiskCacheForProjekt"); }
} // namespace halmora::edit
