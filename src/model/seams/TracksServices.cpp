// The pending stand-ins of TracksServices, the table of the track, automation-curve and project dialogs: each
// logs its name once and answers what its callers rely on until the owner installs its function.
#include "model/seams/TracksServices.h"

#include "platform/base/Pending.h"

namespace halmora::seams
{
namespace
{
constinit ServiceTable<TracksServices> g_tracksServices{TracksServices{
    .defaultTimeUnit = []() -> int32_t
    {
        HALMORA_PENDING("GetDefaultTimeUnit");
        return 7;
    },
    .initTrackDisplay = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("DrawModeTables"); },
    .templateProjekt = []() -> ProjektInfo*
    {
        HALMORA_PENDING("GetTemplateProjekt");
        return nullptr;
    },
    .initDisplayDefaults = []() -> int32_t
    {
        HALMORA_PENDING("InitDisplayDefaults");
        return 1;
    },
    .initMixerDisplayValues = []() { HALMORA_PENDING("InitMixerDisplayValues"); },
    .isTrackUsable = [](SampleInfo*, DWORD) -> bool
    {
        HALMORA_PENDING("IsTrackUsable");
        return false;
    },
    .trackFileNamingMode = []() -> int32_t
    {
        HALMORA_PENDING("TrackFileNamingMode");
        return 0;
    },
    .buildTrackFileName = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("BuildTrackFileName"); },
    .copyTrackSettings = [](SampleInfo*, SampleInfo*, DWORD, DWORD) { HALMORA_PENDING("CopyTrackSettings"); },
    .copyPerTrackData = [](ProjektInfo*, ProjektInfo*, DWORD) { HALMORA_PENDING("CopyPerTrackData"); },
    .prepareAlternativeTracks = [](ProjektInfo*) { HALMORA_PENDING("PrepareAlternativeTracks"); },
    .copyAlternativeTracks = [](ProjektInfo*, const char*)
    { HALMORA_PENDING("PrepareAlternativeTracks::Copy"); },
    .trackFxSlotAction = [](ProjektInfo*, SampleInfo*, int32_t, int32_t, DWORD)
    { HALMORA_PENDING("TrackFxSlotAction"); },
    .releaseTrackCurves = [](SampleInfo*) { HALMORA_PENDING("ReleaseTrackProcessingList"); },
    .freeMasterCurveSets = [](ProjektInfo*) { HALMORA_PENDING("FreeMasterCurveSets"); },
    .findTrackCurve = [](SampleInfo*, int32_t, int32_t) -> AutomationCurve*
    {
        HALMORA_PENDING("FindTrackCurve");
        return nullptr;
    },
    .nextTrackCurve = [](SampleInfo*, AutomationCurve*) -> AutomationCurve*
    {
        HALMORA_PENDING("TrackCurveList");
        return nullptr;
    },
    .curveValueAt = [](ProjektInfo*, SampleInfo*, int64_t, int32_t) -> int32_t
    {
        HALMORA_PENDING("GetCurveValueAt");
        return 0;
    },
    .writeCurveValue = [](AutomationCurve*, int64_t, int32_t) { HALMORA_PENDING("WriteCurveValue"); },
    .drainCurveWrites = [](ProjektInfo*) { HALMORA_PENDING("WriteAutomationValue"); },
    .setCurveValueOverRange = [](ProjektInfo*, SampleInfo*, int64_t, int64_t, int32_t, AutomationCurve*)
    { HALMORA_PENDING("SetCurveValueOverRange"); },
    .updateCurvesAfterEdit = [](ProjektInfo*, int64_t, int64_t, int32_t, double)
    { HALMORA_PENDING("UpdateCurvesAfterEdit"); },
    .insertCurvePoint = [](SampleInfo*, int64_t, int32_t, int32_t, AutomationCurve*)
    { HALMORA_PENDING("InsertCurvePoint"); },
    .snapshotTrackCurves = [](ProjektInfo*, SampleInfo*, int64_t, int64_t, CurveList*, CurveList*, bool)
    { HALMORA_PENDING("SnapshotTrackCurves"); },
    .trackHasCurveOfKind = [](SampleInfo*, int32_t) -> bool
    {
        HALMORA_PENDING("TrackHasCurveOfKind");
        return false;
    },
    .activeTrackCurveKinds = [](SampleInfo*, int32_t*, int32_t) -> int32_t
    {
        HALMORA_PENDING("IsTrackCurveActive");
        return 0;
    },
    .showTrackCurve = [](ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("ShowTrackCurve"); },
    .initObjectCurves = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("InitObjectCurves"); },
    .nextObjectCurve = [](PlayListEntry*, AutomationCurve*) -> AutomationCurve*
    {
        HALMORA_PENDING("ObjectCurveList");
        return nullptr;
    },
    .curveId = [](const AutomationCurve*) -> int32_t
    {
        HALMORA_PENDING("GetCurveId");
        return -1;
    },
    .objectCurve = [](ProjektInfo*, PlayListEntry*, int32_t, bool) -> AutomationCurve*
    {
        HALMORA_PENDING("FindObjectCurve");
        return nullptr;
    },
    .pairedCurve = [](const AutomationCurve*, int32_t* partnerId) -> int32_t
    {
        HALMORA_PENDING("GetPairedCurve");
        *partnerId = -1;
        return 0;
    },
    .copyCurvePoints = [](AutomationCurve*, const AutomationCurve*, int64_t)
    { HALMORA_PENDING("CopyCurvePoints"); },
    .copyCurveViaStore = [](ProjektInfo*, AutomationCurve*, const AutomationCurve*)
    { HALMORA_PENDING("CopyCurveViaStore"); },
    .linkedCurve = [](AutomationCurve*) -> AutomationCurve*
    {
        HALMORA_PENDING("CurveStore::Linked");
        return nullptr;
    },
    .linkCurve = [](AutomationCurve*, AutomationCurve*) { HALMORA_PENDING("CurveStore::Link"); },
    .deleteStretchCurve = [](PlayListEntry*) { HALMORA_PENDING("DeleteObjectCurve"); },
    .addStretchCurvePoint = [](PlayListEntry*, int64_t, double, DWORD, double)
    { HALMORA_PENDING("AddObjectCurvePoint"); },
    .releaseTrackVersions = [](SampleInfo*) { HALMORA_PENDING("FreeDizivureTrackInfo"); },
    .chooserColour = []() -> int32_t
    {
        HALMORA_PENDING("GetChooserColour");
        return -1;
    },
    .raiseCurveUpdateCount = [](SampleInfo*) { HALMORA_PENDING("GetTrackCurves"); },
    .isTrackExcluded = [](ProjektInfo*, SampleInfo*, int32_t) -> bool
    {
        HALMORA_PENDING("IsTrackExcluded");
        return false;
    },
    .shiftObjectCurves = [](PlayListEntry*, int64_t, int64_t, int64_t)
    {
        HALMORA_PENDING("ShiftObjectCurvesForResize");
        return false;
    },
    .updateTrackAndLinked = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("UpdateTrackAndLinked"); },
    .parentFolderTrack = [](ProjektInfo*, SampleInfo*) -> SampleInfo*
    {
        HALMORA_PENDING("GetParentFolderTrack");
        return nullptr;
    },
    .shiftCurvesWithObjects = [](ProjektInfo*, int64_t) { HALMORA_PENDING("ShiftCurvesWithObjects"); },
    .soloFollowsRouting = [](ProjektInfo*, SampleInfo*, bool) { HALMORA_PENDING("SetTrackSoloFollowRouting"); },
}};
const TableRegistration<TracksServices> g_tracksRegistration{"TracksServices"};
} // namespace

template <> ServiceTable<TracksServices>& Storage<TracksServices>()
{
    return g_tracksServices;
}
} // namespace halmora::seams
