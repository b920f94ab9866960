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
    .curveValueAt = [](ProjektInfo*, SampleInfo*, int64_t, int32_t) -> int32_t
    {
        HALMORA_PENDING("GetCurveValueAt");
        return 0;
    },
    .writeCurveValue = [](AutomationCurve*, int64_t, int32_t) { HALMORA_PENDING("WriteCurveValue"); },
    .setCurveValueOverRange = [](ProjektInfo*, SampleInfo*, int64_t, int64_t, int32_t, AutomationCurve*)
    { HALMORA_PENDING("SetCurveValueOverRange"); },
    .insertCurvePoint = [](SampleInfo*, int64_t, int32_t, int32_t, AutomationCurve*)
    { HALMORA_PENDING("InsertCurvePoint"); },
    .snapshotTrackCurves = [](ProjektInfo*, SampleInfo*, int64_t, int64_t, CurveList*, CurveList*, bool)
    { HALMORA_PENDING("SnapshotTrackCurves"); },
    .activeTrackCurveKinds = [](SampleInfo*, int32_t*, int32_t) -> int32_t
    {
        HALMORA_PENDING("IsTrackCurveActive");
        return 0;
    },
    .showTrackCurve = [](ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("ShowTrackCurve"); },
    .initObjectCurves = [](ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("InitObjectCurves"); },
    .copyCurveViaStore = [](ProjektInfo*, AutomationCurve*, const AutomationCurve*)
    { HALMORA_PENDING("CopyCurveViaStore"); },
    .addStretchCurvePoint = [](PlayListEntry*, int64_t, double, DWORD, double)
    { HALMORA_PENDING("AddObjectCurvePoint"); },
    .chooserColour = []() -> int32_t
    {
        HALMORA_PENDING("GetChooserColour");
        return -1;
    },
    .updateTrackAndLinked = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("UpdateTrackAndLinked"); },
    .shiftCurvesWithObjects = [](ProjektInfo*, int64_t) { HALMORA_PENDING("ShiftCurvesWithObjects"); },
}};
const TableRegistration<TracksServices> g_tracksRegistration{"TracksServices"};
} // namespace

template <> ServiceTable<TracksServices>& Storage<TracksServices>()
{
    return g_tracksServices;
}
} // namespace halmora::seams
