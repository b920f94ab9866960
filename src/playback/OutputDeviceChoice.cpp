#include "playback/OutputDeviceChoice.h"

#include "model/base/ChangeChannel.h"
#include "model/base/ExecListOps.h"
#include "model/base/Settings.h"
#include "model/base/SettingsTable.h"
#include "model/base/seams/MixerServices.h"
#include "model/program/Notifications.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/RoutingServices.h"
#include "model/store/seams/DevicesServices.h"
#include "model/tracks/TrackRouteTable.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"
#include "playback/PortTables.h"

#include <algorithm>
#include <vector>

namespace halmora
{
namespace
{
constexpr NotifyType kNotifyOutputsChanged = NotifyType::Outputs;

std::vector<SampleInfo*> TracksOf(ProjektInfo* project)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

bool HasSurroundMaster(ProjektInfo* project)
{
    for (SampleInfo* t : TracksOf(project))
        if (t->si_TypeFlags & SITY_SURROUND_MASTER)
            return true;
    return false;
}
} // namespace

int32_t GetSelectedOutputDevice()
{
    return std::max(model::Settings().playDevice(), 0);
}

void RemapTrackRoutes(ProjektInfo* project, int32_t newPort, int32_t oldPort)
{
    if (!project)
        return;
    for (SampleInfo* t : TracksOf(project))
    {
        MixerChannel* c = t->si_MixerChannel;
        if (!c)
            continue;
        if (!(t->si_TypeFlags & (SITY_OUTPUT_TO_BUS | SITY_DIRECT_MASTER_DEVICE)) && c->mc_Output == oldPort)
            seams::Routing().setTrackRoute(project, t, newPort, 1, 4);
        if (!c->mc_Routes)
            continue;
        int32_t slot = -1, taken = -1;
        TrackRoute* from = FindTrackRouteSlot(&c->mc_Routes, oldPort, false, &slot, ROUTE_OUTPUT, -1);
        if (from && !FindTrackRouteSlot(&c->mc_Routes, newPort, false, &taken, ROUTE_OUTPUT, -1))
            from->tr_Target = newPort;
    }
}

void RemapProjectOutputPort(ProjektInfo* project, int32_t newPort, int32_t oldPort, int32_t masterMode)
{
    if (!project)
        return;
    if (oldPort == -1)
        oldPort = GetSelectedOutputDevice();
    const int32_t last = std::max(GetAudioOutDeviceCount() - 1, 0);
    MixerChannel* master = GetMasterChannel(project, 0, false);
    bool routesMove = false;
    if (newPort != -1)
    {
        if (masterMode < 0)
        {
            if (master && master->mc_Output == oldPort)
            {
                master->mc_Output = newPort;
                routesMove = true;
            }
        }
        else if (masterMode == 0)
        {
            if (master)
            {
                oldPort = master->mc_Output;
                master->mc_Output = newPort;
            }
            routesMove = true;
        }
        else
            routesMove = true;
    }
    if (master && master->mc_Output > last && !HasSurroundMaster(project))
        master->mc_Output = last;
    halmora::model::PostChange(
        halmora::model::Change::OfMixer(project, nullptr, 0, -1, halmora::model::kMixerOutputs));
    if (routesMove && oldPort != newPort)
        RemapTrackRoutes(project, newPort, oldPort);
    halmora::model::PostChange(
        halmora::model::Change::OfView(project, halmora::model::kViewWindow, nullptr, 5, 0));
    seams::Devices().updateMonitoringMatrix(project, 1);
    NotifyProjectChanged(project, nullptr, kNotifyOutputsChanged, -1);
}

void SetOutputDevice(int32_t device, ProjektInfo* project, int32_t masterMode)
{
    const int32_t old = GetSelectedOutputDevice();
    if (device >= 0)
        model::Settings().setPlayDevice(device);
    if (!g_ProjectStore)
        return;
    std::vector<ProjektInfo*> projects;
    for (CountedList* list : {&g_ProjectStore->sb_PLProjekts, &g_ProjectStore->sb_Projekts})
        for (ListNode* p = GetHead(&list->cl_List); p; p = GetSucc(p))
            projects.push_back(static_cast<ProjektInfo*>(p));
    for (ProjektInfo* p : projects)
        RemapProjectOutputPort(p, device, old, p == project ? masterMode : -1);
}
} // namespace halmora
