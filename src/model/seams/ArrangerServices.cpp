// The pending stand-ins of ArrangerServices, the table of the arranger and the arrangement drawing: each logs
// its name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/ArrangerServices.h"

#include "model/base/ExecListOps.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"

#include <algorithm>

namespace halmora::seams
{
namespace
{
constexpr DWORD kArrangerLinked = 0x400000;

void ArrangerMarkBehind(ProjektInfo* projekt, int64_t from)
{
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* n = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); n; n = GetSucc(n))
        {
            auto* o = static_cast<PlayListEntry*>(n);
            if (!(o->ple_Flags & 0x1) && o->ple_StartZeit >= from) o->ple_Flags |= kArrangerLinked;
        }
}

void ArrangerShiftMarked(ProjektInfo* projekt, int64_t delta)
{
    if (!projekt) return;
    for (ListNode* t = GetHead(&projekt->pi_Tracks); t; t = GetSucc(t))
        for (ListNode* n = GetHead(&static_cast<SampleInfo*>(t)->si_Objects); n; n = GetSucc(n))
        {
            auto* o = static_cast<PlayListEntry*>(n);
            if (!(o->ple_Flags & kArrangerLinked)) continue;
            const int64_t d = o->ple_StartZeit + delta < 0 ? -o->ple_StartZeit : delta;
            o->ple_StartZeit += d;
            o->ple_EndZeit += d;
            o->ple_Flags &= ~kArrangerLinked;
        }
}

constinit ServiceTable<ArrangerServices> g_arrangerServices{ArrangerServices{
    .projectLoaded = [](ProjektInfo*) { HALMORA_PENDING("ArrangementAfterLoad"); },
    .updateRangeDisplay =
        [](ProjektInfo*, RangeInfo* range, const RangeInfo* newRange, int32_t)
    {
        HALMORA_PENDING("UpdateRangeDisplay");
        if (range && newRange) *range = *newRange;
    },
    .zoomKeyHeldInArranger = []() -> bool
    {
        HALMORA_PENDING("ToggleKeyForZoomMode");
        return false;
    },
    .recountSelectionState = [](ProjektInfo*) { HALMORA_PENDING("RecountSelectionState"); },
    .setCurrentTrack = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("SetCurrentTrackByPointer"); },
    .beatMode = [](ProjektInfo*) -> int32_t
    {
        HALMORA_PENDING("GetBeatMode");
        return 0;
    },
    .copyRangesBetweenProjects = [](ProjektInfo*, ProjektInfo*, int64_t, int64_t)
    { HALMORA_PENDING("CopyRangesBetweenProjects"); },
    .curveControl = [](SampleInfo*, AutomationCurve*, int32_t*, int32_t*) -> int32_t
    {
        HALMORA_PENDING("GetCurvePluginSlot");
        return 0;
    },
    .masterFxSlotAction = [](ProjektInfo*, int32_t, int32_t, DWORD)
    { HALMORA_PENDING("MasterFxSlotAction"); },
    .initTrackSettingsBlock = [](TrackSettingsBlock*) { HALMORA_PENDING("SpectralLevelRecords"); },
    .hasComparisonData = [](SampleInfo*) -> bool
    {
        HALMORA_PENDING("SpectralLevelRecords::HasComparison");
        return true;
    },
    .releaseSpectralCache = [](SampleInfo*) { HALMORA_PENDING("ReleaseSpectralCache"); },
    .applyRippleMode = [](ProjektInfo* projekt, PlayListEntry* anchor, DWORD flags) -> DWORD
    {
        HALMORA_PENDING("ApplyRippleMode");
        if (projekt && anchor && (flags & 0x80))
            ArrangerMarkBehind(projekt, anchor->ple_EndZeit);
        return flags;
    },
    .finishObjectMove = [](ProjektInfo* projekt, PlayListEntry*, int64_t delta) -> int64_t
    {
        HALMORA_PENDING("FinishObjectMove");
        ArrangerShiftMarked(projekt, delta);
        return delta;
    },
    .needsSampleColourData = [](SampleInfo*) -> bool
    {
        HALMORA_PENDING("NeedsSampleColourData");
        return false;
    },
    .buildSampleColourData = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("BuildSampleColourData"); },
    .saveOverviewFile = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("SaveOverviewFile"); },
    .waveTimestampPosition = [](ProjektInfo*, ProjektInfo*) -> int64_t
    {
        HALMORA_PENDING("GetWaveTimestampPosition");
        return -1;
    },
    .applyRangeSelectionToWave = [](ProjektInfo*, ProjektInfo*, SampleInfo*, int64_t, int64_t, DWORD)
    { HALMORA_PENDING("ApplyRangeSelectionToWave"); },
    .followTempo = [](ProjektInfo*) { HALMORA_PENDING("FollowTempoChange"); },
    .drawModeLocksEditing = [](ProjektInfo*) -> bool
    {
        HALMORA_PENDING("DrawModeTable");
        return false;
    },
    .pickedObject = [](ProjektInfo*) -> PlayListEntry*
    {
        HALMORA_PENDING("GetPickedObject");
        return nullptr;
    },
}};
const TableRegistration<ArrangerServices> g_arrangerRegistration{"ArrangerServices"};
} // namespace

template <> ServiceTable<ArrangerServices>& Storage<ArrangerServices>()
{
    return g_arrangerServices;
}
} // namespace halmora::seams
