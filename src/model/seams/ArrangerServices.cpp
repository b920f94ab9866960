// The pending stand-ins of ArrangerServices, the table of the arranger and the arrangement drawing: each logs
// its name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/ArrangerServices.h"

#include "model/base/ExecListOps.h"
#include "model/projects/UndoProjekt.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
// Sorted by position, after the markers at the same position.
void ArrangerInsertMarkerSorted(ProjektInfo* projekt, MarkerListEntry* marker, int32_t list)
{
    if (!projekt || list < 0 || list > 1) return;
    ListNode* after = nullptr;
    for (ListNode* n = GetHead(&projekt->pi_Markers[list]); n; n = GetSucc(n))
    {
        if (static_cast<MarkerListEntry*>(n)->mle_Position > marker->mle_Position) break;
        after = n;
    }
    InsertNodeAfterLocked(&projekt->pi_Markers[list], marker, after, &projekt->pi_MarkerCount[list], 0);
}

constinit ServiceTable<ArrangerServices> g_arrangerServices{ArrangerServices{
    .projectLoaded = [](ProjektInfo*) { HALMORA_PENDING("ArrangementAfterLoad"); },
    .redrawProjectView = [](ProjektInfo*, int32_t, int32_t) { HALMORA_PENDING("RedrawProjectView"); },
    .redrawAllProjectViews = []() { HALMORA_PENDING("RedrawAllProjectViews"); },
    .redrawTracks = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("RedrawTracks"); },
    .refreshRangeViews = [](ProjektInfo*) { HALMORA_PENDING("RefreshRangeViews"); },
    .paintArrangement = [](ProjektInfo*) { HALMORA_PENDING("PaintArrangement"); },
    .redrawTrackCurves = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("RedrawTrackCurves"); },
    .redrawMasterCurves = [](ProjektInfo*) { HALMORA_PENDING("RedrawMasterCurves"); },
    .refreshMasterFxDisplay = [](ProjektInfo*) { HALMORA_PENDING("RefreshMasterFxDisplay"); },
    .redrawSpectralView = [](ProjektInfo*) { HALMORA_PENDING("RedrawSpectralView"); },
    .updateProjectWindowTitle = [](ProjektInfo*) { HALMORA_PENDING("UpdateProjectWindowTitle"); },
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
    .findObjectByNumber = [](ProjektInfo*, int32_t) -> PlayListEntry*
    {
        HALMORA_PENDING("FindObjectByNumber");
        return nullptr;
    },
    .shiftObject =
        [](ProjektInfo*, PlayListEntry* object, int64_t delta)
    {
        HALMORA_PENDING("ShiftObject");
        object->ple_StartZeit += delta;
        object->ple_EndZeit += delta;
    },
    .changeObjectEnd =
        [](ProjektInfo*, PlayListEntry* object, int64_t end)
    {
        HALMORA_PENDING("ChangeObjectEnd");
        object->ple_EndZeit = end;
    },
    .slipObjectSource =
        [](ProjektInfo*, PlayListEntry* object, int64_t delta) -> int64_t
    {
        HALMORA_PENDING("SlipObjectSource");
        object->ple_StartZeit += delta;
        object->ple_SourceStart += delta;
        return delta;
    },
    .sortTrackObjects = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("SortTrackObjects"); },
    .beatMode = [](ProjektInfo*) -> int32_t
    {
        HALMORA_PENDING("GetBeatMode");
        return 0;
    },
    .insertMarkerSorted =
        [](ProjektInfo* projekt, MarkerListEntry* marker, int32_t list)
    {
        HALMORA_PENDING("InsertMarkerSorted");
        ArrangerInsertMarkerSorted(projekt, marker, list);
    },
    .copyMarkersBetweenProjects =
        [](ProjektInfo* from, ProjektInfo* to, int64_t start, int64_t end)
    {
        HALMORA_PENDING("CopyMarkersBetweenProjects");
        halmora::model::CopyMarkersPlain(to, from, start, end);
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
}};
const TableRegistration<ArrangerServices> g_arrangerRegistration{"ArrangerServices"};
} // namespace

template <> ServiceTable<ArrangerServices>& Storage<ArrangerServices>()
{
    return g_arrangerServices;
}
} // namespace halmora::seams
