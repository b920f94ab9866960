#include "bounce/BounceResult.h"

#include "devices/DeviceOptions.h"
#include "model/base/ExecListOps.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/EditServices.h"
#include "model/tracks/ObjectGroupNumbers.h"
#include "model/waveviews/WaveView.h"
#include "osal/LogWriter.h"
#include "platform/base/WinFormat.h"
#include "projectio/ZezProjektRecords.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace halmora::bounce
{
namespace
{
constexpr int32_t kUndoLabelBouncing = 575;

// The source's markers between start and end into the target, moved back by start (so a
// range bounce keeps their distance from its start). Both marker lists.
void CopyBouncedMarkers(ProjektInfo* target, ProjektInfo* source, int64_t start, int64_t end)
{
    int32_t before[2] = {target->pi_MarkerCount[0], target->pi_MarkerCount[1]};
    model::CopyMarkersPlain(target, source, start, end);
    for (int32_t list = 0; list < 2; ++list)
    {
        int32_t i = 0;
        for (ListNode* n = GetHead(&target->pi_Markers[list]); n; n = GetSucc(n), ++i)
        {
            if (i < before[list])
                continue;
            auto* m = static_cast<MarkerListEntry*>(n);
            m->mle_Position -= start;
            if (m->mle_Kind == MLE_KIND_RANGE)
                m->mle_End -= start;
        }
    }
}

// The take range over the whole result: where in the source the bounce began, from which file.
void AddTakeRange(ProjektInfo* result, ProjektInfo* source, int64_t start)
{
    MarkerListEntry* take = AddZezRange(result, 0, result->pi_Length, "Take1");
    if (!take)
        return; // no take range is no error
    const int32_t channels = std::max<LONG>(1, static_cast<SampleInfo*>(GetHead(&result->pi_Tracks))
                                                   ? static_cast<SampleInfo*>(GetHead(&result->pi_Tracks))->si_Channels
                                                   : 1);
    take->mle_FirstTrack = 0;
    take->mle_LastTrack = channels - 1;
    take->mle_RangeKind = MLE_RANGE_TAKE;
    take->mle_OriginalTime = -1;
    take->mle_TakeValue = start;
    // The time stamp is the source position at the result's rate.
    const double ratio = source->pi_SampleRate > 0 && result->pi_SampleRate > 0
                             ? static_cast<double>(result->pi_SampleRate) / source->pi_SampleRate
                             : 1.0;
    take->mle_TakeReference = std::llround(static_cast<double>(start) * ratio);
    if (char* origin = ZezRangePath(take))
        Format(origin, PROJEKT_PATH_SIZE, "%s%s", source->pi_Folder, source->pi_Name);
}

// The result as the pending insert source over its whole length; the object is inserted, the
// previous insert source comes back.
PlayListEntry* InsertResult(ProjektInfo* zez, ProjektInfo* result, int64_t position, int32_t track,
                            const char* name)
{
    ProjektInfo* saved = GetInsertSourceProjekt();
    SetInsertSourceProjekt(result);
    result->pi_InsertTemplate = nullptr;
    result->pi_RangeInfo.ri_Left = 0;
    result->pi_RangeInfo.ri_Right = result->pi_Length;
    PlayListEntry* object = InsertObjectFromWaveProjekt(zez, position, track, kPlaceholderColourB, kPlaceholderColourA,
                                                        0, name, 0, nullptr, 1, 0, 0);
    SetInsertSourceProjekt(saved);
    return object;
}
} // namespace

int32_t FindFreeTrackForRange(ProjektInfo* project, int64_t start, int64_t end)
{
    if (!project || project->pi_Kind != PI_KIND_ZEZ)
        return -1;
    int32_t i = 0;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n), ++i)
    {
        auto* t = static_cast<SampleInfo*>(n);
        if (t->si_MixerChannel && (t->si_TypeFlags & (SITY_SUBMIX_BUS | SITY_AUX_BUS)))
            continue; // a bus has no objects of its own
        if (model::IsTrackFreeForRange(project, i, start, std::max<int64_t>(end - start, 1), nullptr, false))
            return i;
    }
    return -1;
}

ProjektInfo* FinishBounceResult(const BounceArguments& a, const BounceOutcome& o, ProjektInfo* result)
{
    ProjektInfo* source = a.project;
    if (!result || !source)
        return result;
    const int64_t start = o.range.start;
    const int64_t end = o.range.start + o.range.length;
    // Markers: those of the bounced range, or of the whole project.
    if (a.wholeProject || a.rangeMode == 0 || a.rangeMode == 2)
        CopyBouncedMarkers(result, source, 0, source->pi_Length);
    else
        CopyBouncedMarkers(result, source, start, end);
    if (!(a.bounceFlags & kBounceNoTake))
        AddTakeRange(result, source, start);
    if (a.bounceFlags & kBounceFreeMarkers)
        for (int32_t list = 0; list < 2; ++list)
            FreeMarkerList(&result->pi_Markers[list], &result->pi_MarkerCount[list]);
    if (a.temporaryTarget)
        return result;

    const uint32_t flags2 = GetOptionWord(2);
    PlayListEntry* object = nullptr;
    if (flags2 & kFlags2NewProjectWithResult)
    {
        char path[MAX_PATH];
        Format(path, sizeof path, "%sNEW.ZEZ", result->pi_Folder);
        ProjektInfo* zez = NewZezProjektWithTracks(result->pi_Length, result->pi_SampleRate, 2, 0, path);
        if (!zez)
        {
            WriteLogFile("BouncingIntern - the new virtual project could not be made", 1);
            return result;
        }
        object = InsertResult(zez, result, 0, 0, a.objectName);
        if (object)
            object->ple_OriginalTime = start;
        CopyBouncedMarkers(zez, result, 0, result->pi_Length);
    }
    else if ((flags2 & kFlags2InsertResultAsObject) && source->pi_Kind == PI_KIND_ZEZ && !source->pi_Linked)
    {
        const int64_t position = a.rangeMode == 1 && !a.wholeProject ? start : 0;
        int32_t track = a.targetTrack;
        if (track < 0)
            track = FindFreeTrackForRange(source, position, position + result->pi_Length);
        if (track < 0)
            track = source->pi_Mode; // none free: a new track after the last
        if (track >= source->pi_Mode - 1)
            seams::Edit().insertTracks(source, std::max<LONG>(source->pi_Mode - 1, 0), track - source->pi_Mode + 2);
        object = InsertResult(source, result, position, std::min<int32_t>(track, source->pi_Mode - 1), a.objectName);
        if (object)
        {
            object->ple_OriginalTime = start;
            if (!(a.bounceFlags & kBounceNoUndo))
                CreateUndoProjekt(source, kUndoLabelBouncing, 0, 0, nullptr);
        }
        else
            WriteLogFile("BouncingIntern - the result could not be inserted as an object", 1);
    }
    if (a.insertedObject)
        *a.insertedObject = object;
    return result;
}
} // namespace halmora::bounce
