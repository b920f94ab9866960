#include "model/program/Notifications.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ModelHooks.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/program/CurrentProject.h"
#include "model/program/NotifySignals.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EffectsServices.h"
#include "model/seams/PluginsServices.h"
#include "model/seams/SurroundServices.h"
#include "model/seams/TempoServices.h"
#include "model/seams/TracksServices.h"
#include "model/store/seams/DevicesServices.h"
#include "model/store/seams/MeteringServices.h"
#include "model/store/seams/RecordingServices.h"
#include "osal/seams/AppServices.h"
#include "platform/msg/WinMessages.h"

#include <atomic>

using halmora::model::Change;
using halmora::model::kMixerMasterControls;
using halmora::model::kViewArrangement;
using halmora::model::kViewWindow;
using halmora::model::PostChange;

namespace
{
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
    if (type == NotifyType::Tracks || type == NotifyType::Preset)
    {
        PostChange(Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerState));
        if (type == NotifyType::Tracks) return;
    }
    // Views hear of every project change but the mixer-only one, also of a project no longer
    // listed (a deleted or closing project: they let go of it) and of none (the project lists).
    PostChange(Change::OfProject(projekt, second, NotifyNumber(type), source));
    if (!projekt) return;
    if (type != NotifyType::ViewPosition && !NotifyIsListedProjekt(projekt)) return;
    switch (type)
    {
    case NotifyType::Contents:
        PostChange(Change::OfMixer(projekt, nullptr, 0, -1));
        break;
    case NotifyType::Removed:
        // The device layer answers for the kinds of project whose tracks it caches.
        halmora::seams::Devices().cacheReinitProjectTracks(projekt);
        halmora::seams::Devices().waitForProjectDrawing(projekt);
        break;
    case NotifyType::Name:
        PostChange(Change::OfView(projekt, kViewArrangement));
        break;
    case NotifyType::Tempo:
        halmora::seams::Arranger().followTempo(projekt);
        break;
    case NotifyType::SnapMode:
        PostChange(Change::OfView(projekt, kViewWindow, nullptr, 1, 1));
        break;
    default:
        break;
    }
    halmora::model::ProjectChangedSignal()(projekt, second, type, source);
}

void NotifyTrackChanged(ProjektInfo* projekt, SampleInfo* track, NotifyType type, NotifySource source)
{
    bool hasMask = false;
    DWORD mask = 0;
    int32_t lane = -1;
    bool signal = true;
    bool masterControls = false;
    switch (type)
    {
    case NotifyType::Name:
        if (track && halmora::seams::Tracks().trackFileNamingMode() > 2)
            halmora::seams::Tracks().buildTrackFileName(projekt, track);
        break;
    case NotifyType::Routing:
        hasMask = true;
        mask = 0x40E;
        break;
    case NotifyType::Inputs:
    case NotifyType::Outputs:
        PostChange(Change::OfView(projekt, kViewWindow, nullptr, 1, 1));
        hasMask = true;
        mask = kNotifyAllButBit19;
        break;
    case NotifyType::Tracks:
        hasMask = true;
        mask = kNotifyAllButBit19;
        signal = false;
        break;
    case NotifyType::CurrentTrack:
        hasMask = true;
        mask = kNotifyAllButBit19;
        lane = 7;
        signal = false;
        break;
    case NotifyType::AutomationMode:
        hasMask = true;
        mask = 0x20000;
        signal = false;
        break;
    case NotifyType::VisibleCurve:
        hasMask = true;
        mask = 0x20020;
        signal = false;
        break;
    case NotifyType::Effects:
        PostChange(Change::OfView(projekt, kViewWindow, nullptr, 5, 1));
        masterControls = track && (halmora::seams::Playback().firstChannelFlags(track) & (1u << 17));
        hasMask = true;
        mask = 0x20400;
        break;
    case NotifyType::EffectsQuiet:
        PostChange(Change::OfMixer(projekt, nullptr, 0, -1));
        break;
    case NotifyType::MidiOutput:
        hasMask = true;
        mask = 2;
        signal = false;
        break;
    case NotifyType::Instrument:
        hasMask = true;
        mask = kNotifyAllButBit19;
        break;
    case NotifyType::Preset:
        PostChange(Change::OfView(projekt, kViewWindow, nullptr, 5, 1));
        halmora::seams::Recording().postTrackRefresh(projekt, track);
        hasMask = true;
        mask = kNotifyAllButBit19;
        break;
    case NotifyType::ObjectColours:
        PostChange(Change::OfMixer(projekt, nullptr, 0, -1));
        break;
    default:
        break;
    }

    halmora::seams::Effects().effectHostBarTrack(projekt, track, NotifyNumber(type));
    if (hasMask)
    {
        PostChange(Change::OfMixer(projekt, track, mask, lane));
        if (masterControls) PostChange(Change::OfMixer(projekt, nullptr, 0, -1, kMixerMasterControls));
    }
    if (!signal) return;

    PostChange(Change::OfTrack(projekt, track, NotifyNumber(type), source));
    halmora::seams::Effects().effectChainTrack(projekt, track, NotifyNumber(type));
    if (type == NotifyType::Name)
    {
        if (track)
        {
            halmora::seams::Tracks().updateTrackAndLinked(projekt, track);
        }
        else
        {
            PostChange(Change::OfMixer(projekt, nullptr, 0, -1, halmora::model::kMixerState));
            halmora::seams::Plugins().refreshTrackPlugins(projekt, nullptr);
        }
    }
    else if (type == NotifyType::Contents || type == NotifyType::Removed || type == NotifyType::Order)
    {
        halmora::seams::Plugins().refreshTrackPlugins(projekt, nullptr);
    }
    halmora::model::TrackChangedSignal()(projekt, track, type, source);
}

void NotifyPlayListEntryChanged(ProjektInfo* projekt, PlayListEntry* object, NotifyType type)
{
    const NotifyType kind = static_cast<NotifyType>(NotifyNumber(type) & 0xFFFF);
    if (kind == NotifyType::ObjectRemoved) return;
    for (int32_t display : {28, 29, 30, 38, 39, 40})
        NotifyPositionChanged(projekt, -1, display, 2);
    // The whole value: a crossfade editor reads the flag of bit 16.
    PostChange(Change::OfObject(projekt, object, object ? object->ple_StartZeit : -1,
                                object ? object->ple_EndZeit : -1, NotifyNumber(type)));
    halmora::model::ObjectChangedSignal()(projekt, object, kind);
}

void NotifyMarkerChanged(ProjektInfo* projekt, MarkerListEntry* marker, NotifyType type)
{
    if (type == NotifyType::Contents || type == NotifyType::Moved || type == NotifyType::PositionDisplay ||
        type == NotifyType::Removed)
    {
        if (marker)
        {
            const int64_t position = type == NotifyType::Removed ? -1 : marker->mle_Position;
            if (NotifyMarkerDisplays(projekt, marker, position))
                halmora::seams::Tempo().takeSyncMarkers(projekt);
        }
        else
        {
            NotifyPositionChanged(projekt, 0, 0, 34);
        }
    }
    else if (type == NotifyType::Order && marker)
    {
        NotifyMarkerDisplays(projekt, marker, marker->mle_Position);
    }
    halmora::seams::Effects().effectHostsMarker(projekt, marker, NotifyNumber(type));
    PostChange(Change::OfMarker(projekt, marker,
                                marker && type != NotifyType::Removed ? marker->mle_Position : -1,
                                NotifyNumber(type)));
}

void NotifyProjectEvent(ProjektInfo* projekt, NotifyType type)
{
    if (type == NotifyType::PlaybackStarted)
    {
        halmora::seams::Metering().meteringEvent(6);
    }
    else if (type == NotifyType::PlaybackStopped)
    {
        // The mixer of a multitrack project that is not an auxiliary one shows the automation at
        // the marked range's start again when it hears of the stop (the transport change below).
        halmora::seams::Recording().syncProjectStopped(projekt);
    }
    PostChange(Change::OfTransport(projekt, NotifyNumber(type)));
    halmora::model::ProjectEventOccurredSignal()(projekt, type);
}

void NotifyGlobal(NotifyType type, NotifySource source)
{
    ProjektInfo* current = GetCurrentProject();
    if (type == NotifyType::TemporaryZoom)
    {
        if (HWND view = current ? halmora::seams::App().docViewWindowFor(current) : nullptr)
            halmora::model::Hooks().postMessage(view, WM_SETCURSOR, 0, 0);
    }
    else if (type == NotifyType::PluginList)
        halmora::seams::Plugins().rebuildPluginArrayList();
    PostChange(Change::OfGlobal(NotifyNumber(type), source));
    halmora::model::GlobalEventSignal()(type, source);
}

void NotifyPositionChanged(ProjektInfo* projekt, int64_t position, int32_t kind, DWORD flags)
{
    PostChange(Change::OfPosition(projekt, position, kind, flags));
}

void NotifyCursorMoved(ProjektInfo* projekt, int64_t position, DWORD flags)
{
    const bool quiet = (flags & 1) != 0;
    if (!quiet) halmora::seams::Devices().cacheMoveReadPosition(projekt, position);
    halmora::seams::Recording().syncLocate(projekt, position, static_cast<int32_t>(flags & 1));
    halmora::seams::Effects().effectHostsPosition(5, projekt, position);
    halmora::seams::Surround().surroundPannerAt(projekt, position);
    halmora::seams::Tempo().takeSyncPosition(projekt, position, static_cast<int32_t>((flags >> 1) & 1));
    halmora::seams::Tempo().takeSyncRefresh(projekt);
    // The mixer's controls follow the automation at the new position from this change.
    PostChange(Change::OfPosition(projekt, position, halmora::model::kEditCursorDisplay, flags));
}

void NotifyPlayPositionChanged(ProjektInfo* projekt, int64_t position)
{
    PostChange(Change::OfPosition(projekt, position, halmora::model::kPlayPositionDisplay, 0));
}

void NotifyRangeChanged(ProjektInfo* projekt, int32_t flag)
{
    halmora::seams::Effects().effectHostsProject(7, projekt);
    halmora::seams::Tempo().takeSyncRefresh(projekt);
    PostChange(Change::OfSelection(projekt, flag));
}

int32_t NotifyEffectHosts(int32_t flag)
{
    if (flag) halmora::seams::Effects().effectHostsGlobal(9);
    return flag;
}

void InvalidateTransportIndicator(NotifyType type)
{
    const int32_t index = NotifyNumber(type) - NotifyNumber(NotifyType::TransportIndicator0);
    if (index < 0 || index >= kNotifyIndicatorCount) return;
    std::atomic<int32_t>& indicator = g_TransportIndicators[index];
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
