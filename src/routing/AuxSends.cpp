#include "routing/AuxSends.h"

#include "routing/TrackChannels.h"
#include "routing/TrackRoutes.h"

#include "arranger/CurveIds.h"
#include "model/program/CurrentProject.h"
#include "model/program/Notifications.h"
#include "model/records/AutomationCurve.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/Pending.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"

namespace halmora::routing
{
namespace
{
int32_t g_dockedPage = 0;
int32_t g_otherPage = 0;
int32_t g_selectedSend = 0;
constexpr int32_t kDockedStripView = 7;
constexpr NotifyType kNotifySends = NotifyType::Sends;

void SendsChanged(ProjektInfo* projekt, SampleInfo* track, int32_t index)
{
    NotifyProjectChanged(projekt, nullptr, kNotifySends, -1);
    if (track)
        NotifyTrackChanged(projekt, track, kNotifySends, index + 4096);
}
} // namespace

int32_t GetAuxPageOfView(int32_t viewKind)
{
    return viewKind == kDockedStripView ? g_dockedPage : g_otherPage;
}

int32_t AuxPage(ProjektInfo* projekt, int32_t page, bool dockedStrip)
{
    int32_t& current = dockedStrip ? g_dockedPage : g_otherPage;
    if (page != -1)
    {
        current = page;
        NotifyProjectChanged(projekt, nullptr, NotifyType::Tracks, -1);
    }
    return current;
}

void SelectSend(int32_t index) { g_selectedSend = index; }
int32_t SelectedSend() { return g_selectedSend; }

TrackRoute* GetRouteEntry(SampleInfo* track, int32_t index)
{
    TrackRouteTable* table = track && track->si_MixerChannel ? track->si_MixerChannel->mc_Routes : nullptr;
    if (!table || index < 0 || index >= table->rt_Count)
        return nullptr;
    return &table->Entries()[index];
}

int32_t GetSendMode(SampleInfo* track, int32_t index, int32_t mask)
{
    const TrackRoute* e = GetRouteEntry(track, index);
    if (!e || e->tr_Target < 0)
        return -1;
    if (mask == kSendModePost)
        return (e->tr_Flags & (ROUTE_PRE | ROUTE_DIRECT)) ? 0 : 1;
    return (e->tr_Flags & static_cast<uint32_t>(mask)) ? 1 : 0;
}

int32_t ToggleSendMode(ProjektInfo* projekt, SampleInfo* track, int32_t index, int32_t mode)
{
    TrackRoute* e = GetRouteEntry(track, index);
    if (!e || e->tr_Target < 0)
        return -1;
    if (mode == kSendModePost)
    {
        if (!(e->tr_Flags & (ROUTE_PRE | ROUTE_DIRECT)))
            return 1;
        ClearRouteSendPoint(e); // also stops the send taking the track's panning
    }
    else if (e->tr_Flags & static_cast<uint32_t>(mode))
        e->tr_Flags &= ~static_cast<uint32_t>(mode);
    else
    {
        e->tr_Flags |= static_cast<uint32_t>(mode);
        if (mode & ROUTE_DIRECT)
        {
            e->tr_Flags &= ~ROUTE_PRE;
            // The direct tap sits at the track's insert mounting point 'i'.
            HALMORA_PENDING("GetTrackPluginSlotEffect ('i', a direct send's tapping point)");
        }
        if (mode & ROUTE_PRE)
            e->tr_Flags &= ~ROUTE_DIRECT;
    }
    SendsChanged(projekt, track, index);
    return 1;
}

void ResetSends(ProjektInfo* projekt, SampleInfo* track, int32_t page)
{
    if (!track || !track->si_MixerChannel)
        return;
    TrackRouteTable** table = &track->si_MixerChannel->mc_Routes;
    switch (page)
    {
    case AuxPageSends: ClearTrackRoutes(table, -1, 0); break;
    case AuxPageOutputs:
        ClearTrackRoutes(table, -1, ROUTE_BUS);
        ClearTrackRoutes(table, -1, ROUTE_OUTPUT);
        break;
    case AuxPageSideChains: ClearTrackRoutes(table, -1, ROUTE_SIDECHAIN); break;
    case AuxPageMonitoring:
        ClearTrackRoutes(table, kRouteSoloMonitor, -1);
        ClearTrackRoutes(table, kRouteMonitorSource, -1);
        break;
    default: return;
    }
    SendsChanged(projekt, nullptr, 0);
}

bool SetAuxSendLevel(ProjektInfo* projekt, SampleInfo* track, int32_t column, double x, int32_t page)
{
    if (!projekt || !track || !track->si_MixerChannel || (track->si_MixerChannel->mc_Flags & MC_F_MASTER_TRACK) ||
        !GetMasterChannel(projekt, 0, false))
        return false;
    // The slot of the page: the knob's column counts the entries of the page's kind.
    const uint32_t kind = page == AuxPageOutputs ? ROUTE_BUS : page == AuxPageSideChains ? ROUTE_SIDECHAIN : 0;
    TrackRouteTable** table = &track->si_MixerChannel->mc_Routes;
    if (!*table || column >= (*table)->rt_Count)
        if (x < 0.000001 || !ResizeTrackRouteTable(table, column + 1))
            return false;
    TrackRoute* e = &(*table)->Entries()[column];
    if ((*table)->rt_Flags & RT_BYPASS_SENDS)
    {
        if (page == AuxPageSends || page == AuxPageSideChains)
            (*table)->rt_Flags &= ~RT_BYPASS_SENDS;
    }
    if (e->tr_Target < 0 && page == AuxPageSends)
    {
        if (!AssignNextAuxBus(projekt, table, column))
            return false;
        e = &(*table)->Entries()[column];
        e->tr_Flags = (e->tr_Flags & ~ROUTE_CLEAR_MASK) | kind;
    }
    if (page == AuxPageSends && e->tr_Target == track->si_Index)
        x = 0.0; // a track never sends to itself
    e->tr_Gain = static_cast<float>(x * 2.0);
    SelectSend(column);
    SetProjektModified(projekt);
    return true;
}

int32_t CurveSendIndex(const AutomationCurve* curve)
{
    if (!curve || GetCurveEffectNumber(curve->ac_Id) != kSendCurveEffect)
        return -1;
    return GetCurveIdParameterNumber(curve->ac_Id);
}
} // namespace halmora::routing
