#include "model/program/Notifications.h"

#include "model/base/ModelHooks.h"
#include "model/program/CurrentProject.h"
#include "model/program/NotifySignals.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/TempoServices.h"
#include "model/store/seams/FormatsServices.h"
#include "osal/seams/AppServices.h"
#include "platform/base/Pending.h"
#include "platform/msg/WinMessages.h"

#include <atomic>

namespace
{
using halmora::model::NotifyServices;

// Every member of NotifyServices, for the defaults and the installer.
#define HALMORA_NOTIFY_SERVICES(X)                                                                           \
    X(rebuildMixer)                                                                                          \
    X(redrawMixer) X(refreshMainMixerControl) X(updateMixerChannel) X(updateMixerMasterControls)             \
        X(firstChannelFlags) X(mixerPositionDisplays) X(mixerAutomationAtRange) X(redrawArranger) X(         \
            redrawArrangement) X(projectOpened) X(refreshVideoDisplay) X(redrawSpectralView) X(followTempo)  \
            X(managerProjectKind) X(managerObject) X(managerMarker) X(trackFileNamingMode)                   \
                X(buildTrackFileName) X(postTrackRefreshToRecording) X(updateTrackAndLinked)                 \
                    X(refreshTrackPlugins) X(effectHostBarTrack) X(effectChainTrack) X(effectHostBarObject)  \
                        X(effectHostsMarker) X(refreshCrossfadeEditor) X(refreshMidiEditor)                  \
                            X(midiEditorMarkersChanged) X(updateTimeDisplays) X(refreshTransportProject)     \
                                X(updateTransportDisplay) X(meteringEvent) X(syncProjectStopped)             \
                                    X(isAuxiliaryProject) X(refreshObjectEditor) X(rebuildPluginArrayList)   \
                                        X(diskCacheReadPosition) X(syncLocate) X(updateDeclicker)            \
                                            X(midiEditorCursor) X(midiEditorRange) X(effectHostsEvent)       \
                                                X(surroundPannerAt) X(transportPanelCursor)                  \
                                                    X(transportPanelPlayPosition) X(mixerAutomationAt)       \
                                                        X(managerPlayPosition)

NotifyServices& NotifyServiceStorage()
{
    static NotifyServices services = halmora::model::DefaultNotifyServices();
    return services;
}

const NotifyServices& Services()
{
    return NotifyServiceStorage();
}

constexpr DWORD kNotifyAllButBit19 = ~(1u << 19);
constexpr int32_t kNotifyIndicatorCount = 4;
std::atomic<int32_t> g_TransportIndicators[kNotifyIndicatorCount] = {-2, -2, -2, -2};

bool NotifyListContains(const CountedList& list, const ProjektInfo* projekt)
{
    for (const ListNode* node = list.cl_List.lh_Head; node && node->ln_Succ; node = node->ln_Succ)
    {
        if (node == reinterpret_cast<const ListNode*>(projekt)) return true;
    }
    return false;
}

// A project already taken out of its list is not reported.
bool NotifyIsListedProjekt(const ProjektInfo* projekt)
{
    if (!g_ProjectStore) return false;
    return NotifyListContains(g_ProjectStore->sb_PLProjekts, projekt) ||
           NotifyListContains(g_ProjectStore->sb_Projekts, projekt);
}

// Each marker display bit stands for one time display: bit 3 kind 4 ... bit 0 kind 7.
bool NotifyMarkerDisplays(ProjektInfo* projekt, const MarkerListEntry* marker, int64_t position)
{
    bool any = false;
    for (int32_t kind = 4; kind <= 7; ++kind)
    {
        if (marker->mle_DisplayFlags & (1u << (7 - kind)))
        {
            NotifyPositionChanged(projekt, position, kind, 0);
            any = true;
        }
    }
    return any;
}
} // namespace

namespace halmora::model
{
NotifyServices DefaultNotifyServices()
{
    NotifyServices s{};
    s.rebuildMixer = [](ProjektInfo*) { HALMORA_PENDING("rebuildMixer"); };
    s.redrawMixer = [](ProjektInfo*) { HALMORA_PENDING("redrawMixer"); };
    s.refreshMainMixerControl = [](ProjektInfo*) { HALMORA_PENDING("refreshMainMixerControl"); };
    s.updateMixerChannel = [](ProjektInfo*, SampleInfo*, DWORD, int32_t)
    { HALMORA_PENDING("updateMixerChannel"); };
    s.updateMixerMasterControls = [](ProjektInfo*) { HALMORA_PENDING("updateMixerMasterControls"); };
    s.firstChannelFlags = [](SampleInfo*) -> DWORD
    {
        HALMORA_PENDING("firstChannelFlags");
        return 0;
    };
    s.mixerPositionDisplays = [](ProjektInfo*, int64_t, int32_t, DWORD)
    { HALMORA_PENDING("mixerPositionDisplays"); };
    s.mixerAutomationAtRange = [](ProjektInfo*) { HALMORA_PENDING("mixerAutomationAtRange"); };
    s.redrawArranger = [](ProjektInfo*, int32_t, int32_t) { HALMORA_PENDING("redrawArranger"); };
    s.redrawArrangement = [](ProjektInfo*) { HALMORA_PENDING("redrawArrangement"); };
    s.projectOpened = [](ProjektInfo*) { HALMORA_PENDING("projectOpened"); };
    s.refreshVideoDisplay = [](ProjektInfo*) { HALMORA_PENDING("refreshVideoDisplay"); };
    s.redrawSpectralView = [](ProjektInfo*) { HALMORA_PENDING("redrawSpectralView"); };
    s.followTempo = [](ProjektInfo*) { HALMORA_PENDING("followTempo"); };
    s.managerProjectKind = [](ProjektInfo*, NotifyType) { HALMORA_PENDING("managerProjectKind"); };
    s.managerObject = [](ProjektInfo*, PlayListEntry*, NotifyType) { HALMORA_PENDING("managerObject"); };
    s.managerMarker = [](ProjektInfo*, MarkerListEntry*, NotifyType) { HALMORA_PENDING("managerMarker"); };
    s.trackFileNamingMode = []() -> int32_t
    {
        HALMORA_PENDING("trackFileNamingMode");
        return 0;
    };
    s.buildTrackFileName = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("buildTrackFileName"); };
    s.postTrackRefreshToRecording = [](ProjektInfo*, SampleInfo*)
    { HALMORA_PENDING("postTrackRefreshToRecording"); };
    s.updateTrackAndLinked = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("updateTrackAndLinked"); };
    s.refreshTrackPlugins = [](ProjektInfo*, SampleInfo*) { HALMORA_PENDING("refreshTrackPlugins"); };
    s.effectHostBarTrack = [](ProjektInfo*, SampleInfo*, NotifyType)
    { HALMORA_PENDING("effectHostBarTrack"); };
    s.effectChainTrack = [](ProjektInfo*, SampleInfo*, NotifyType) { HALMORA_PENDING("effectChainTrack"); };
    s.effectHostBarObject = [](ProjektInfo*, PlayListEntry*, NotifyType)
    { HALMORA_PENDING("effectHostBarObject"); };
    s.effectHostsMarker = [](ProjektInfo*, MarkerListEntry*, NotifyType)
    { HALMORA_PENDING("effectHostsMarker"); };
    s.refreshCrossfadeEditor = [](ProjektInfo*, int32_t) { HALMORA_PENDING("refreshCrossfadeEditor"); };
    s.refreshMidiEditor = [](ProjektInfo*) { HALMORA_PENDING("refreshMidiEditor"); };
    s.midiEditorMarkersChanged = [](ProjektInfo*) { HALMORA_PENDING("midiEditorMarkersChanged"); };
    s.updateTimeDisplays = [](ProjektInfo*, int64_t, int32_t, DWORD)
    { HALMORA_PENDING("updateTimeDisplays"); };
    s.refreshTransportProject = [](ProjektInfo*) { HALMORA_PENDING("refreshTransportProject"); };
    s.updateTransportDisplay = [](int32_t, int64_t) { HALMORA_PENDING("updateTransportDisplay"); };
    s.meteringEvent = [](int32_t) { HALMORA_PENDING("meteringEvent"); };
    s.syncProjectStopped = [](ProjektInfo*) { HALMORA_PENDING("syncProjectStopped"); };
    s.isAuxiliaryProject = [](ProjektInfo*)
    {
        HALMORA_PENDING("isAuxiliaryProject");
        return false;
    };
    s.refreshObjectEditor = [](ProjektInfo*) { HALMORA_PENDING("refreshObjectEditor"); };
    s.rebuildPluginArrayList = []() { HALMORA_PENDING("rebuildPluginArrayList"); };
    s.diskCacheReadPosition = [](ProjektInfo*, int64_t) { HALMORA_PENDING("diskCacheReadPosition"); };
    s.syncLocate = [](ProjektInfo*, int64_t, int32_t) { HALMORA_PENDING("syncLocate"); };
    s.updateDeclicker = [](ProjektInfo*) { HALMORA_PENDING("updateDeclicker"); };
    s.midiEditorCursor = [](ProjektInfo*, int64_t) { HALMORA_PENDING("midiEditorCursor"); };
    s.midiEditorRange = [](ProjektInfo*) { HALMORA_PENDING("midiEditorRange"); };
    s.effectHostsEvent = [](int32_t, ProjektInfo*, int64_t) { HALMORA_PENDING("effectHostsEvent"); };
    s.surroundPannerAt = [](ProjektInfo*, int64_t) { HALMORA_PENDING("surroundPannerAt"); };
    s.transportPanelCursor = [](ProjektInfo*, int64_t) { HALMORA_PENDING("transportPanelCursor"); };
    s.transportPanelPlayPosition = [](ProjektInfo*, int64_t)
    { HALMORA_PENDING("transportPanelPlayPosition"); };
    s.mixerAutomationAt = [](ProjektInfo*, int64_t) { HALMORA_PENDING("mixerAutomationAt"); };
    s.managerPlayPosition = [](ProjektInfo*, int64_t) { HALMORA_PENDING("managerPlayPosition"); };
    return s;
}

NotifyServices InstallNotifyServices(const NotifyServices& services)
{
    NotifyServices& current = NotifyServiceStorage();
    const NotifyServices previous = current;
    const NotifyServices defaults = DefaultNotifyServices();
#define HALMORA_NOTIFY_TAKE(member) current.member = services.member ? services.member : defaults.member;
    HALMORA_NOTIFY_SERVICES(HALMORA_NOTIFY_TAKE)
#undef HALMORA_NOTIFY_TAKE
    return previous;
}

// Function-local statics: made on first use, destroyed at program exit.
ProjectSignal& ProjectChangedSignal()
{
    static ProjectSignal signal;
    return signal;
}
TrackSignal& TrackChangedSignal()
{
    static TrackSignal signal;
    return signal;
}
ObjectSignal& ObjectChangedSignal()
{
    static ObjectSignal signal;
    return signal;
}
ProjectEventSignal& ProjectEventOccurredSignal()
{
    static ProjectEventSignal signal;
    return signal;
}
GlobalSignal& GlobalEventSignal()
{
    static GlobalSignal signal;
    return signal;
}
} // namespace halmora::model

void NotifyProjectChanged(ProjektInfo* projekt, ProjektInfo* second, NotifyType type, NotifySource source)
{
    const NotifyServices& s = Services();
    if (type == 37 || type == 46)
    {
        s.rebuildMixer(projekt);
        if (type == 37) return;
    }
    s.managerProjectKind(projekt, type);
    if (!projekt) return;
    if (type != 36 && !NotifyIsListedProjekt(projekt)) return;
    switch (type)
    {
    case 1:
        s.refreshMainMixerControl(projekt);
        break;
    case 2:
        s.projectOpened(projekt);
        break;
    case 3:
        s.redrawArrangement(projekt);
        break;
    case 18:
        s.refreshVideoDisplay(projekt);
        break;
    case 21:
        s.followTempo(projekt);
        break;
    case 56:
        s.redrawArranger(projekt, 1, 1);
        break;
    default:
        break;
    }
    halmora::model::ProjectChangedSignal()(projekt, second, type, source);
}

void NotifyTrackChanged(ProjektInfo* projekt, SampleInfo* track, NotifyType type, NotifySource source)
{
    const NotifyServices& s = Services();
    bool hasMask = false;
    DWORD mask = 0;
    int32_t lane = -1;
    bool signal = true;
    bool masterControls = false;
    switch (type)
    {
    case 3:
        if (track && s.trackFileNamingMode() > 2) s.buildTrackFileName(projekt, track);
        break;
    case 30:
        hasMask = true;
        mask = 0x40E;
        break;
    case 31:
    case 32:
        s.redrawArranger(projekt, 1, 1);
        hasMask = true;
        mask = kNotifyAllButBit19;
        break;
    case 37:
        hasMask = true;
        mask = kNotifyAllButBit19;
        signal = false;
        break;
    case 38:
        hasMask = true;
        mask = kNotifyAllButBit19;
        lane = 7;
        signal = false;
        break;
    case 39:
        hasMask = true;
        mask = 0x20000;
        signal = false;
        break;
    case 40:
        hasMask = true;
        mask = 0x20020;
        signal = false;
        break;
    case 41:
        s.redrawArranger(projekt, 5, 1);
        masterControls = track && (s.firstChannelFlags(track) & (1u << 17));
        hasMask = true;
        mask = 0x20400;
        break;
    case 42:
        s.redrawMixer(projekt);
        break;
    case 44:
        hasMask = true;
        mask = 2;
        signal = false;
        break;
    case 45:
        hasMask = true;
        mask = kNotifyAllButBit19;
        break;
    case 46:
        s.redrawArranger(projekt, 5, 1);
        s.postTrackRefreshToRecording(projekt, track);
        hasMask = true;
        mask = kNotifyAllButBit19;
        break;
    case 66:
        s.refreshMainMixerControl(projekt);
        break;
    default:
        break;
    }

    s.effectHostBarTrack(projekt, track, type);
    if (hasMask)
    {
        s.updateMixerChannel(projekt, track, mask, lane);
        if (masterControls) s.updateMixerMasterControls(projekt);
    }
    if (!signal) return;

    s.effectChainTrack(projekt, track, type);
    if (type == 3)
    {
        if (track)
        {
            s.updateTrackAndLinked(projekt, track);
        }
        else
        {
            s.rebuildMixer(projekt);
            s.refreshTrackPlugins(projekt, nullptr);
        }
    }
    else if (type == 1 || type == 2 || type == 5)
    {
        s.refreshTrackPlugins(projekt, nullptr);
    }
    halmora::model::TrackChangedSignal()(projekt, track, type, source);
}

void NotifyPlayListEntryChanged(ProjektInfo* projekt, PlayListEntry* object, NotifyType type)
{
    const NotifyType kind = type & 0xFFFF;
    const int32_t flag = (type >> 16) & 1;
    if (kind == 60) return;
    for (int32_t display : {28, 29, 30, 38, 39, 40})
        NotifyPositionChanged(projekt, -1, display, 2);
    const NotifyServices& s = Services();
    if (projekt && (projekt->pi_Flags & PI_F_XFADE_EDITOR)) s.refreshCrossfadeEditor(projekt, flag);
    s.effectHostBarObject(projekt, object, kind);
    s.managerObject(projekt, object, kind);
    halmora::model::ObjectChangedSignal()(projekt, object, kind);
}

void NotifyMarkerChanged(ProjektInfo* projekt, MarkerListEntry* marker, NotifyType type)
{
    const NotifyServices& s = Services();
    if (type == 1 || type == 4 || type == 17 || type == 2)
    {
        if (marker)
        {
            const int64_t position = type == 2 ? -1 : marker->mle_Position;
            if (NotifyMarkerDisplays(projekt, marker, position))
                halmora::seams::Tempo().takeSyncMarkers(projekt);
        }
        else
        {
            NotifyPositionChanged(projekt, 0, 0, 34);
        }
    }
    else if (type == 5 && marker)
    {
        NotifyMarkerDisplays(projekt, marker, marker->mle_Position);
    }
    s.managerMarker(projekt, marker, type);
    if (type == 34)
        s.refreshMidiEditor(projekt);
    else
        s.midiEditorMarkersChanged(projekt);
    s.effectHostsMarker(projekt, marker, type);
}

void NotifyProjectEvent(ProjektInfo* projekt, NotifyType type)
{
    const NotifyServices& s = Services();
    if (type == 6)
    {
        s.meteringEvent(6);
    }
    else if (type == 7)
    {
        s.syncProjectStopped(projekt);
        s.redrawSpectralView(projekt);
        s.refreshMainMixerControl(projekt);
        if (projekt && projekt->pi_Kind == PI_KIND_ZEZ && !s.isAuxiliaryProject(projekt))
        {
            s.mixerAutomationAtRange(projekt);
            s.refreshObjectEditor(projekt);
        }
    }
    halmora::model::ProjectEventOccurredSignal()(projekt, type);
}

void NotifyGlobal(NotifyType type, NotifySource source)
{
    const NotifyServices& s = Services();
    ProjektInfo* current = GetCurrentProject();
    if (type == 54 && current && (current->pi_Flags & PI_F_XFADE_EDITOR))
        s.refreshCrossfadeEditor(current, 0);
    else if (type == 55)
    {
        if (HWND view = current ? halmora::seams::App().docViewWindowFor(current) : nullptr)
            halmora::model::Hooks().postMessage(view, WM_SETCURSOR, 0, 0);
    }
    else if (type == 76)
        s.rebuildPluginArrayList();
    halmora::model::GlobalEventSignal()(type, source);
}

void NotifyPositionChanged(ProjektInfo* projekt, int64_t position, int32_t kind, DWORD flags)
{
    const NotifyServices& s = Services();
    s.updateTimeDisplays(projekt, position, kind, flags);
    if (flags & 2)
    {
        if (flags & (0x08 | 0x10)) s.refreshTransportProject(projekt);
    }
    else
    {
        s.updateTransportDisplay(kind, position);
        if (kind == 17) s.updateTransportDisplay(22, 0);
    }
    s.mixerPositionDisplays(projekt, position, kind, flags);
}

void NotifyCursorMoved(ProjektInfo* projekt, int64_t position, DWORD flags)
{
    const NotifyServices& s = Services();
    const bool quiet = (flags & 1) != 0;
    if (!quiet) s.diskCacheReadPosition(projekt, position);
    s.syncLocate(projekt, position, static_cast<int32_t>(flags & 1));
    if (!quiet) s.updateDeclicker(projekt);
    s.midiEditorCursor(projekt, position);
    s.effectHostsEvent(5, projekt, position);
    s.managerProjectKind(projekt, 23);
    s.surroundPannerAt(projekt, position);
    halmora::seams::Tempo().takeSyncPosition(projekt, position, static_cast<int32_t>((flags >> 1) & 1));
    halmora::seams::Tempo().takeSyncRefresh(projekt);
    s.transportPanelCursor(projekt, position);
    s.mixerAutomationAt(projekt, position);
    s.refreshObjectEditor(projekt);
}

void NotifyPlayPositionChanged(ProjektInfo* projekt, int64_t position)
{
    const NotifyServices& s = Services();
    halmora::seams::Formats().mediaPreviewPosition(projekt, position);
    s.transportPanelPlayPosition(projekt, position);
    s.mixerAutomationAt(projekt, position);
    s.refreshObjectEditor(projekt);
    s.managerPlayPosition(projekt, position);
}

void NotifyRangeChanged(ProjektInfo* projekt, int32_t flag)
{
    const NotifyServices& s = Services();
    s.updateDeclicker(projekt);
    if (flag == 0) s.managerProjectKind(projekt, 23);
    s.effectHostsEvent(7, projekt, 0);
    s.midiEditorRange(projekt);
    halmora::seams::Tempo().takeSyncRefresh(projekt);
    s.refreshObjectEditor(projekt);
}

void NotifyManagerLists(ProjektInfo* projekt, int32_t kind)
{
    Services().managerProjectKind(projekt, kind);
}

int32_t NotifyEffectHosts(int32_t flag)
{
    if (flag) Services().effectHostsEvent(9, nullptr, 0);
    return flag;
}

void InvalidateTransportIndicator(NotifyType type)
{
    if (type < 70 || type > 73) return;
    std::atomic<int32_t>& indicator = g_TransportIndicators[type - 70];
    int32_t value = indicator.load(std::memory_order_relaxed);
    // Only the transport changes an indicator's shown state, so a lost race only redraws.
    if (value != -2) indicator.compare_exchange_strong(value, -1, std::memory_order_relaxed);
}

int32_t GetTransportIndicator(int32_t indicator)
{
    if (indicator < 0 || indicator >= kNotifyIndicatorCount) return -2;
    return g_TransportIndicators[indicator].load(std::memory_order_relaxed);
}

void SetTransportIndicator(int32_t indicator, int32_t value)
{
    if (indicator >= 0 && indicator < kNotifyIndicatorCount)
        g_TransportIndicators[indicator].store(value, std::memory_order_relaxed);
}

ProjektInfo* GetFirstOpenDocument()
{
    if (!g_ProjectStore) return nullptr;
    ListNode* head = g_ProjectStore->sb_PLProjekts.cl_List.lh_Head;
    if (!head || !head->ln_Succ) return nullptr;
    return reinterpret_cast<ProjektInfo*>(head);
}
