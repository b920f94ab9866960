#include "arranger/ArrangerNeighbours.h"

#include "model/base/ServiceTables.h"
#include "model/records/PlayListEntry.h"
#include "platform/base/Pending.h"

namespace halmora::arranger
{
namespace
{
bool NbUsesStretchMap(PlayListEntry*)
{
    HALMORA_PENDING("ObjectUsesStretchMap");
    return false;
}
double NbMapPosition(PlayListEntry* object, int64_t position)
{
    HALMORA_PENDING("MapObjectStretchPosition");
    return static_cast<double>(position) * static_cast<double>(object->ple_StretchFactor);
}
void NbApplyStretch(PlayListEntry*) { HALMORA_PENDING("ApplyObjectStretchFactor"); }
void NbSetVolume(PlayListEntry*, double, DWORD) { HALMORA_PENDING("SetObjectVolume"); }
void NbSetLength(ProjektInfo*, int64_t) { HALMORA_PENDING("SetProjectLengthOfProject"); }
int32_t NbSplit(ProjektInfo*, SampleInfo*, int64_t, DWORD)
{
    HALMORA_PENDING("SplitObjectsAtPosition");
    return 0;
}
int64_t NbContentEnd(ProjektInfo*)
{
    HALMORA_PENDING("GetContentEnd");
    return -1;
}
void NbShiftEvents(ProjektInfo*, PlayListEntry*, double) { HALMORA_PENDING("ShiftSequenceEvents"); }
void NbShiftCurves(ProjektInfo*, int64_t) { HALMORA_PENDING("ShiftCurvesWithObjects"); }
double NbValueAt(AutomationCurve*, int64_t)
{
    HALMORA_PENDING("GetCurveValueAt");
    return 0.0;
}
bool NbInsertPoint(AutomationCurve*, int64_t, double, DWORD)
{
    HALMORA_PENDING("InsertCurvePoint");
    return false;
}
void NbRebuildFade(PlayListEntry*, int32_t) { HALMORA_PENDING("RebuildObjectFadeCurve"); }
void NbChannelSoloed(SampleInfo*, bool) { HALMORA_PENDING("SetMixerChannelSoloed"); }
void NbMasterControls(ProjektInfo*) { HALMORA_PENDING("UpdateMixerMasterControls"); }
void NbSoloRouting(ProjektInfo*) { HALMORA_PENDING("RefreshSoloRouting"); }
void NbRedrawTrack(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("PaintTrack"); }
void NbPaint(ProjektInfo*) { HALMORA_PENDING("PaintArrangement"); }
void NbRulers(ProjektInfo*) { HALMORA_PENDING("PaintTimeRulers"); }
void NbTitle(ProjektInfo*) { HALMORA_PENDING("UpdateProjectWindowTitle"); }
bool NbMusical()
{
    HALMORA_PENDING("IsStepToolbarMusical");
    return false;
}
const char* NbMacro()
{
    HALMORA_PENDING("GetMacroCommandParameter");
    return nullptr;
}
void NbVideo(ProjektInfo*, int64_t, int64_t) { HALMORA_PENDING("RepositionVideoMonitor"); }

StretchServices DefaultStretch() { return {NbUsesStretchMap, NbMapPosition, NbApplyStretch, NbSetVolume}; }
EditServices DefaultEdit() { return {NbSetLength, NbSplit, NbContentEnd, NbShiftEvents}; }
CurveServices DefaultCurves() { return {NbShiftCurves, NbValueAt, NbInsertPoint, NbRebuildFade}; }
MixerServices DefaultMixer() { return {NbChannelSoloed, NbMasterControls, NbSoloRouting}; }
ViewServices DefaultView() { return {NbRedrawTrack, NbPaint, NbRulers, NbTitle, NbMusical, NbMacro, NbVideo}; }

StretchServices& StretchStorage()
{
    static StretchServices s = DefaultStretch();
    return s;
}
EditServices& EditStorage()
{
    static EditServices s = DefaultEdit();
    return s;
}
CurveServices& CurveStorage()
{
    static CurveServices s = DefaultCurves();
    return s;
}
MixerServices& MixerStorage()
{
    static MixerServices s = DefaultMixer();
    return s;
}
ViewServices& ViewStorage()
{
    static ViewServices s = DefaultView();
    return s;
}
} // namespace

const StretchServices& Stretch() { return StretchStorage(); }
const EditServices& Edit() { return EditStorage(); }
const CurveServices& Curves() { return CurveStorage(); }
const MixerServices& Mixer() { return MixerStorage(); }
const ViewServices& View() { return ViewStorage(); }

StretchServices InstallStretchServices(const StretchServices& services)
{
    return model::InstallServiceTable(StretchStorage(), services, DefaultStretch());
}
EditServices InstallEditServices(const EditServices& services)
{
    return model::InstallServiceTable(EditStorage(), services, DefaultEdit());
}
CurveServices InstallCurveServices(const CurveServices& services)
{
    return model::InstallServiceTable(CurveStorage(), services, DefaultCurves());
}
MixerServices InstallMixerServices(const MixerServices& services)
{
    return model::InstallServiceTable(MixerStorage(), services, DefaultMixer());
}
ViewServices InstallViewServices(const ViewServices& services)
{
    return model::InstallServiceTable(ViewStorage(), services, DefaultView());
}
} // namespace halmora::arranger
