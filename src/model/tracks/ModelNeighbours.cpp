#include "model/tracks/ModelNeighbours.h"

#include "model/base/ModelHooks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/tracks/TrackRouteTable.h"
#include "platform/base/Pending.h"

namespace halmora::model
{
namespace
{
ModelNeighbours g_modelNeighbours = DefaultNeighbours();
} // namespace

ModelNeighbours DefaultNeighbours()
{
    ModelNeighbours n{};
    n.isFeatureEnabled = [](int32_t) { return false; };
    n.getSkinMetric = [](int32_t) { return 0; };
    n.redrawProjectView = [](ProjektInfo*) {};
    n.refreshTrackChannelStrip = [](ProjektInfo*, SampleInfo*) {};
    n.getChannelGroup = [](SampleInfo*, int32_t) { return 0; };
    n.countDiagnostic = [](const char* text) { Hooks().countDiagnostic(text); };
    n.releaseInstrumentState = [](PlayListEntry*) {};
    n.removeAllPlugins = [](PlayListEntry*, uint64_t) {};
    n.freeObjectEffectChain = [](PlayListEntry*) {};
    n.clearObjectEditorFor = [](PlayListEntry*) {};
    n.removeDxGraph = [](PlayListEntry*, int32_t, bool) {};
    n.freeObjectCurves = [](PlayListEntry*) {};
    n.freeRouteTable = [](PlayListEntry* object) { FreeTrackRouteTable(&object->ple_RouteTable); };
    n.destroySurroundPan = [](PlayListEntry*) {};
    n.freeEqBlock = [](PlayListEntry*) {};
    n.releaseDynamics = [](PlayListEntry*) {};
    n.continueInstrumentState = [](PlayListEntry*, PlayListEntry*) {};
    n.shareInstrumentState = [](PlayListEntry*, PlayListEntry*) {};
    n.copyMidiProject = [](ProjektInfo*, PlayListEntry*, ProjektInfo*) {};
    n.copyEqBlock = [](PlayListEntry*, const PlayListEntry*) { return false; };
    n.copyDynamicsBlock = [](PlayListEntry*, const PlayListEntry*, int32_t) { return false; };
    n.copyDxGraph = [](PlayListEntry*, const PlayListEntry*, int32_t) {};
    n.copyPluginArray = [](ProjektInfo*, PlayListEntry*, PlayListEntry*, DWORD, SampleInfo*, ProjektInfo*) {};
    n.copyEffectChain = [](PlayListEntry*, const PlayListEntry*, DWORD) {};
    n.copyRouteTable = [](PlayListEntry* target, const PlayListEntry* source) {
        CopyTrackRouteTable(&target->ple_RouteTable, source->ple_RouteTable);
    };
    n.copySurroundPan = [](PlayListEntry*, const PlayListEntry*) {};
    n.retainSurroundPanner = [](PanSurTrack*) { HALMORA_PENDING("RetainSurroundPanner"); };
    n.releaseSurroundPanner = [](PanSurTrack*) { HALMORA_PENDING("ReleaseSurroundPanner"); };
    n.nextObjectCurve = [](PlayListEntry*, AutomationCurve*) -> AutomationCurve* { return nullptr; };
    n.curveId = [](const AutomationCurve*) { return -1; };
    n.objectCurve = [](ProjektInfo*, PlayListEntry*, int32_t, bool) -> AutomationCurve* { return nullptr; };
    n.pairedCurve = [](const AutomationCurve*, int32_t*) { return 0; };
    n.copyCurvePoints = [](AutomationCurve*, const AutomationCurve*, int64_t) {};
    n.copyCurveViaStore = [](ProjektInfo*, AutomationCurve*, const AutomationCurve*) {};
    n.rebuildDerivedCurve = [](ProjektInfo*, PlayListEntry*, AutomationCurve*, int32_t) {};
    n.linkedCurve = [](AutomationCurve*) -> AutomationCurve* { return nullptr; };
    n.linkCurve = [](AutomationCurve*, AutomationCurve*) {};
    n.initTrackRecords = [](SampleInfo* track) {
        for (LONG& value : track->si_TableValues)
            value = 1;
    };
    n.releaseTrackRecords = [](ProjektInfo*, SampleInfo*) {};
    n.isTrackUsable = [](SampleInfo*, DWORD) { return true; };
    n.trackHasCurveOfKind = [](SampleInfo*, int32_t) { return false; };
    n.testTrackRecordState = [](SampleInfo*, DWORD, int32_t) { return false; };
    n.showTrackCurve = [](ProjektInfo*, SampleInfo*, int32_t) {};
    n.displayOptionLanes = []() { return false; };
    n.activeTrackCurveKinds = [](SampleInfo*, int32_t*, int32_t) { return 0; };
    n.removeCurveLane = [](ProjektInfo*, SampleInfo*, int32_t) {};
    n.setCurrentTrack = [](ProjektInfo*, SampleInfo*) {};
    n.runLaneCommand = [](ProjektInfo*) {};
    return n;
}

const ModelNeighbours& Neighbours() { return g_modelNeighbours; }

ModelNeighbours InstallNeighbours(const ModelNeighbours& services)
{
    const ModelNeighbours previous = g_modelNeighbours;
    if (services.isFeatureEnabled)
        g_modelNeighbours.isFeatureEnabled = services.isFeatureEnabled;
    if (services.getSkinMetric)
        g_modelNeighbours.getSkinMetric = services.getSkinMetric;
    if (services.redrawProjectView)
        g_modelNeighbours.redrawProjectView = services.redrawProjectView;
    if (services.refreshTrackChannelStrip)
        g_modelNeighbours.refreshTrackChannelStrip = services.refreshTrackChannelStrip;
    if (services.getChannelGroup)
        g_modelNeighbours.getChannelGroup = services.getChannelGroup;
    if (services.countDiagnostic)
        g_modelNeighbours.countDiagnostic = services.countDiagnostic;
    if (services.releaseInstrumentState)
        g_modelNeighbours.releaseInstrumentState = services.releaseInstrumentState;
    if (services.removeAllPlugins)
        g_modelNeighbours.removeAllPlugins = services.removeAllPlugins;
    if (services.freeObjectEffectChain)
        g_modelNeighbours.freeObjectEffectChain = services.freeObjectEffectChain;
    if (services.clearObjectEditorFor)
        g_modelNeighbours.clearObjectEditorFor = services.clearObjectEditorFor;
    if (services.removeDxGraph)
        g_modelNeighbours.removeDxGraph = services.removeDxGraph;
    if (services.freeObjectCurves)
        g_modelNeighbours.freeObjectCurves = services.freeObjectCurves;
    if (services.freeRouteTable)
        g_modelNeighbours.freeRouteTable = services.freeRouteTable;
    if (services.destroySurroundPan)
        g_modelNeighbours.destroySurroundPan = services.destroySurroundPan;
    if (services.freeEqBlock)
        g_modelNeighbours.freeEqBlock = services.freeEqBlock;
    if (services.releaseDynamics)
        g_modelNeighbours.releaseDynamics = services.releaseDynamics;
    if (services.continueInstrumentState)
        g_modelNeighbours.continueInstrumentState = services.continueInstrumentState;
    if (services.shareInstrumentState)
        g_modelNeighbours.shareInstrumentState = services.shareInstrumentState;
    if (services.copyMidiProject)
        g_modelNeighbours.copyMidiProject = services.copyMidiProject;
    if (services.copyEqBlock)
        g_modelNeighbours.copyEqBlock = services.copyEqBlock;
    if (services.copyDynamicsBlock)
        g_modelNeighbours.copyDynamicsBlock = services.copyDynamicsBlock;
    if (services.copyDxGraph)
        g_modelNeighbours.copyDxGraph = services.copyDxGraph;
    if (services.copyPluginArray)
        g_modelNeighbours.copyPluginArray = services.copyPluginArray;
    if (services.copyEffectChain)
        g_modelNeighbours.copyEffectChain = services.copyEffectChain;
    if (services.copyRouteTable)
        g_modelNeighbours.copyRouteTable = services.copyRouteTable;
    if (services.copySurroundPan)
        g_modelNeighbours.copySurroundPan = services.copySurroundPan;
    if (services.retainSurroundPanner)
        g_modelNeighbours.retainSurroundPanner = services.retainSurroundPanner;
    if (services.releaseSurroundPanner)
        g_modelNeighbours.releaseSurroundPanner = services.releaseSurroundPanner;
    if (services.nextObjectCurve)
        g_modelNeighbours.nextObjectCurve = services.nextObjectCurve;
    if (services.curveId)
        g_modelNeighbours.curveId = services.curveId;
    if (services.objectCurve)
        g_modelNeighbours.objectCurve = services.objectCurve;
    if (services.pairedCurve)
        g_modelNeighbours.pairedCurve = services.pairedCurve;
    if (services.copyCurvePoints)
        g_modelNeighbours.copyCurvePoints = services.copyCurvePoints;
    if (services.copyCurveViaStore)
        g_modelNeighbours.copyCurveViaStore = services.copyCurveViaStore;
    if (services.rebuildDerivedCurve)
        g_modelNeighbours.rebuildDerivedCurve = services.rebuildDerivedCurve;
    if (services.linkedCurve)
        g_modelNeighbours.linkedCurve = services.linkedCurve;
    if (services.linkCurve)
        g_modelNeighbours.linkCurve = services.linkCurve;
    if (services.initTrackRecords)
        g_modelNeighbours.initTrackRecords = services.initTrackRecords;
    if (services.releaseTrackRecords)
        g_modelNeighbours.releaseTrackRecords = services.releaseTrackRecords;
    if (services.isTrackUsable)
        g_modelNeighbours.isTrackUsable = services.isTrackUsable;
    if (services.trackHasCurveOfKind)
        g_modelNeighbours.trackHasCurveOfKind = services.trackHasCurveOfKind;
    if (services.testTrackRecordState)
        g_modelNeighbours.testTrackRecordState = services.testTrackRecordState;
    if (services.showTrackCurve)
        g_modelNeighbours.showTrackCurve = services.showTrackCurve;
    if (services.displayOptionLanes)
        g_modelNeighbours.displayOptionLanes = services.displayOptionLanes;
    if (services.activeTrackCurveKinds)
        g_modelNeighbours.activeTrackCurveKinds = services.activeTrackCurveKinds;
    if (services.removeCurveLane)
        g_modelNeighbours.removeCurveLane = services.removeCurveLane;
    if (services.setCurrentTrack)
        g_modelNeighbours.setCurrentTrack = services.setCurrentTrack;
    if (services.runLaneCommand)
        g_modelNeighbours.runLaneCommand = services.runLaneCommand;
    return previous;
}
} // namespace halmora::model
