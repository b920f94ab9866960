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
void NbClearPointFlags(ProjektInfo*, DWORD) { HALMORA_PENDING("ClearCurvePointFlags"); }
PlayListEntry* NbEditorObject()
{
    HALMORA_PENDING("GetObjectEditorObject");
    return nullptr;
}
int32_t NbChannelGroup(ProjektInfo*, SampleInfo* track, int32_t, SampleInfo** out, int32_t max)
{
    HALMORA_PENDING("SiIteratorWithChannelGrouping");
    if (max < 1)
        return 0;
    out[0] = track;
    return 1;
}
void NbSwitchChanged(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("SetTrackMuteSoloState"); }
bool NbInGroup(SampleInfo*, SampleInfo*)
{
    HALMORA_PENDING("IsTrackInGroupOf");
    return false;
}
void* NbMasterEffect(ProjektInfo*, int32_t, bool, int32_t)
{
    HALMORA_PENDING("GetTrackEffect");
    return nullptr;
}
bool NbSectionData(ProjektInfo*, int32_t, int32_t)
{
    HALMORA_PENDING("TrackSectionHasData");
    return false;
}
int32_t NbEffectState(void*)
{
    HALMORA_PENDING("GetEffectSectionState");
    return 0;
}
void NbSetEffectActive(void*, bool) { HALMORA_PENDING("SetEffectSectionActive"); }
void NbCopySettings(ProjektInfo*, SampleInfo*, ProjektInfo*, SampleInfo*, DWORD, DWORD)
{
    HALMORA_PENDING("CopyTrackSettings");
}
void NbSoloFollows(ProjektInfo*, SampleInfo*, bool) { HALMORA_PENDING("SetTrackSoloFollowRouting"); }
void NbMasterControl(ProjektInfo*, int32_t, bool) { HALMORA_PENDING("SetMixerMasterControl"); }
bool NbLeaveEq(ProjektInfo*)
{
    HALMORA_PENDING("MixerLeavesUnavailableEq");
    return true;
}
void NbMasterBypass(ProjektInfo*, bool) { HALMORA_PENDING("SetMasterPluginsBypass"); }
DWORD NbCutOptions()
{
    HALMORA_PENDING("GetCutModeOptions");
    return 0;
}
void NbRebuildFade(PlayListEntry*, int32_t) { HALMORA_PENDING("RebuildObjectFadeCurve"); }
void NbRecomputeCrossfade(ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("RecomputeObjectCrossfade"); }
void NbChannelSoloed(SampleInfo*, bool) { HALMORA_PENDING("SetMixerChannelSoloed"); }
void NbMasterControls(ProjektInfo*) { HALMORA_PENDING("UpdateMixerMasterControls"); }
void NbSoloRouting(ProjektInfo*) { HALMORA_PENDING("RefreshSoloRouting"); }
int32_t NbSplitSelected(ProjektInfo*, int64_t, int64_t)
{
    HALMORA_PENDING("SplitSelectedObjectsAtCursor");
    return 0;
}
void NbDeselectAll(ProjektInfo*) { HALMORA_PENDING("DeselectObjectsInRange"); }
void NbSelectGroup(ProjektInfo*, PlayListEntry*) { HALMORA_PENDING("SelectObjectWithGroup"); }
int64_t NbNearestEdge(ProjektInfo*, int64_t)
{
    HALMORA_PENDING("SnapToNearestEdge");
    return 0;
}
bool NbPlaying()
{
    HALMORA_PENDING("IsPlaybackRunning");
    return false;
}
void NbRelocate(ProjektInfo*, int64_t) { HALMORA_PENDING("RelocatePlayback"); }
bool NbIsPlayProject(ProjektInfo*)
{
    HALMORA_PENDING("GetPlayProjekt");
    return false;
}
int64_t NbPlayPosition(ProjektInfo*)
{
    HALMORA_PENDING("GetPlayPosition");
    return -1;
}
int64_t NbRecordPosition()
{
    HALMORA_PENDING("GetRecordPosition");
    return -1;
}
double NbSpeedFactor()
{
    HALMORA_PENDING("GetTimeStretchSpeedFactor");
    return 1.0;
}
bool NbAskName(ProjektInfo*, int32_t, char*, int32_t)
{
    HALMORA_PENDING("CCursorName");
    return false;
}
bool NbAskNumber(ProjektInfo*, int32_t*, char*, int32_t)
{
    HALMORA_PENDING("CMarkerNumberName");
    return false;
}
bool NbAskTime(ProjektInfo*, const char*, int64_t*)
{
    HALMORA_PENDING("CUniTimeInput");
    return false;
}
void NbReopen(ProjektInfo*, int32_t) { HALMORA_PENDING("ReopenSampleFiles"); }
PlayListEntry* NbPicked(ProjektInfo*)
{
    HALMORA_PENDING("GetPickedObject");
    return nullptr;
}
void NbRangeDisplay(ProjektInfo*, int32_t) { HALMORA_PENDING("UpdateRangeDisplay"); }
void NbCenter(ProjektInfo*, int64_t) { HALMORA_PENDING("CenterViewOnPosition"); }
bool NbDrawModeLocks(ProjektInfo*)
{
    HALMORA_PENDING("DrawModeTable");
    return false;
}
int32_t NbColourChoice()
{
    HALMORA_PENDING("GetColourChoice");
    return -1;
}
int32_t NbDerived(DWORD)
{
    HALMORA_PENDING("DeriveSkinBackgroundColour");
    return -1;
}
void NbBeginGroup(ProjektInfo*, int32_t, int32_t) { HALMORA_PENDING("CUndoGroupGuard"); }
void NbEndGroup(ProjektInfo*, bool) { HALMORA_PENDING("CUndoGroupGuard"); }
void NbIndicator(ProjektInfo*, int32_t, bool) { HALMORA_PENDING("SetGlobalIndicator"); }
void NbRedrawHead(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("RedrawTrackHead"); }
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
void NbRoutingLabel(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("GetTrackRoutingLabel"); }
int32_t NbConfirmStop(ProjektInfo*)
{
    HALMORA_PENDING("ConfirmRecordStop");
    return -1;
}
void NbStopOutput(int32_t) { HALMORA_PENDING("StopOutput"); }
void NbRecordInput(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("UpdateTrackRecordInputState"); }
void NbDisarmSharing(ProjektInfo*, int32_t, int32_t, int32_t) { HALMORA_PENDING("DisarmTracksSharingInput"); }
void NbInputMonitoring(ProjektInfo*) { HALMORA_PENDING("OpenInputMonitoringUnits"); }
void NbRecordState(ProjektInfo*) { HALMORA_PENDING("SendMmcRecordState"); }
void NbMidiOutputs(ProjektInfo*) { HALMORA_PENDING("UpdateMidiOutputAssignments"); }
void NbVideoCapture(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("PrepareVideoCapture"); }
void NbReopenInput(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("ReopenTrackInput"); }
void NbMidiRecordMode(ProjektInfo*, SampleInfo*, int32_t) { HALMORA_PENDING("SetTrackMidiRecordMode"); }
bool NbMidiQuantize()
{
    HALMORA_PENDING("MidiFlags (global MIDI input quantise)");
    return false;
}
void NbInputLabel(ProjektInfo*, SampleInfo*) { HALMORA_PENDING("UpdateTrackInputLabel"); }

StretchServices DefaultStretch() { return {NbUsesStretchMap, NbMapPosition, NbApplyStretch, NbSetVolume}; }
PlaybackServices DefaultPlayback()
{
    return {NbPlaying, NbRelocate, NbIsPlayProject, NbPlayPosition, NbRecordPosition, NbSpeedFactor};
}
MarkerDialogServices DefaultMarkerDialogs() { return {NbAskName, NbAskNumber, NbAskTime, NbReopen}; }
EditServices DefaultEdit() { return {NbSetLength, NbSplit, NbContentEnd, NbSplitSelected, NbCutOptions, NbDeselectAll, NbSelectGroup,
            NbNearestEdge}; }
TrackServices DefaultTracks() { return {NbShiftCurves, NbValueAt, NbInsertPoint, NbClearPointFlags, NbChannelGroup, NbSwitchChanged,
            NbMasterEffect, NbSectionData, NbEffectState, NbSetEffectActive, NbCopySettings, NbSoloFollows}; }
ObjectEditorServices DefaultObjectEditor() { return {NbEditorObject, NbRebuildFade, NbRecomputeCrossfade}; }
MixerServices DefaultMixer() { return {NbInGroup, NbChannelSoloed, NbMasterControls, NbSoloRouting, NbMasterControl, NbLeaveEq, NbMasterBypass,
            NbRoutingLabel}; }
RecordProcessServices DefaultRecordProcess()
{
    return {NbConfirmStop, NbStopOutput, NbRecordInput, NbDisarmSharing, NbInputMonitoring, NbRecordState, NbMidiOutputs,
            NbVideoCapture, NbReopenInput, NbMidiRecordMode, NbMidiQuantize};
}
ViewServices DefaultView() { return {NbRedrawTrack, NbPaint, NbRulers, NbTitle, NbMusical, NbMacro, NbVideo, NbRangeDisplay, NbCenter,
            NbDrawModeLocks, NbColourChoice, NbDerived, NbBeginGroup, NbEndGroup, NbIndicator, NbPicked, NbRedrawHead, NbInputLabel}; }

StretchServices& StretchStorage()
{
    static StretchServices s = DefaultStretch();
    return s;
}
PlaybackServices& PlaybackStorage()
{
    static PlaybackServices s = DefaultPlayback();
    return s;
}
MarkerDialogServices& MarkerDialogStorage()
{
    static MarkerDialogServices s = DefaultMarkerDialogs();
    return s;
}
EditServices& EditStorage()
{
    static EditServices s = DefaultEdit();
    return s;
}
TrackServices& TrackStorage()
{
    static TrackServices s = DefaultTracks();
    return s;
}
ObjectEditorServices& ObjectEditorStorage()
{
    static ObjectEditorServices s = DefaultObjectEditor();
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
RecordProcessServices& RecordProcessStorage()
{
    static RecordProcessServices s = DefaultRecordProcess();
    return s;
}
} // namespace

const StretchServices& Stretch() { return StretchStorage(); }
const PlaybackServices& Playback() { return PlaybackStorage(); }
const MarkerDialogServices& MarkerDialogs() { return MarkerDialogStorage(); }
const EditServices& Edit() { return EditStorage(); }
const TrackServices& Tracks() { return TrackStorage(); }
const ObjectEditorServices& ObjectEditor() { return ObjectEditorStorage(); }
const MixerServices& Mixer() { return MixerStorage(); }
const ViewServices& View() { return ViewStorage(); }
const RecordProcessServices& RecordProcess() { return RecordProcessStorage(); }

StretchServices InstallStretchServices(const StretchServices& services)
{
    return model::InstallServiceTable(StretchStorage(), services, DefaultStretch());
}
PlaybackServices InstallPlaybackServices(const PlaybackServices& services)
{
    return model::InstallServiceTable(PlaybackStorage(), services, DefaultPlayback());
}
MarkerDialogServices InstallMarkerDialogServices(const MarkerDialogServices& services)
{
    return model::InstallServiceTable(MarkerDialogStorage(), services, DefaultMarkerDialogs());
}
EditServices InstallEditServices(const EditServices& services)
{
    return model::InstallServiceTable(EditStorage(), services, DefaultEdit());
}
TrackServices InstallTrackServices(const TrackServices& services)
{
    return model::InstallServiceTable(TrackStorage(), services, DefaultTracks());
}
ObjectEditorServices InstallObjectEditorServices(const ObjectEditorServices& services)
{
    return model::InstallServiceTable(ObjectEditorStorage(), services, DefaultObjectEditor());
}
MixerServices InstallMixerServices(const MixerServices& services)
{
    return model::InstallServiceTable(MixerStorage(), services, DefaultMixer());
}
ViewServices InstallViewServices(const ViewServices& services)
{
    return model::InstallServiceTable(ViewStorage(), services, DefaultView());
}
RecordProcessServices InstallRecordProcessServices(const RecordProcessServices& services)
{
    return model::InstallServiceTable(RecordProcessStorage(), services, DefaultRecordProcess());
}
} // namespace halmora::arranger
