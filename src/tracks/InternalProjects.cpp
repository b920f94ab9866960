#include "tracks/InternalProjects.h"
#include "model/base/ProgramState.h"

#include "arranger/model/TrackWalk.h"
#include "model/program/CurrentProject.h"
#include "model/program/NotifySignals.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/EditServices.h"
#include "model/seams/RoutingServices.h"
#include "model/tracks/TrackObjectBlocks.h"
#include "osal/ProgramPaths.h"
#include "playback/MixerChannel.h"
#include "playback/UnitBlockEntry.h"
#include "projectio/ZezFile.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

namespace halmora::tracks
{
namespace
{
constexpr uint32_t kProgramPathDefaultProject = 130;
constexpr uint64_t kInternalLoadOptions = 0x200040;
constexpr int32_t kMonitorTrackCount = 4;
constexpr DWORD kMonitorBusState = SITY_SUBMIX_BUS;
constexpr uint32_t kChannelNoMasterOutput = MC_F_MASTER_TRACK; // mixer channel flag 0x20000
constexpr int32_t kRouteNoOutput = -2;
constexpr int32_t kDefaultRate = 44100;
constexpr int32_t kDefaultTracks = 2;
constexpr DWORD kLinkedProject = PI_F_WAVE_VIEW;
// Notification types.
constexpr NotifyType kOpened = NotifyType::Contents;
constexpr NotifyType kClosing = NotifyType::Removed;
constexpr NotifyType kGoingAway = NotifyType::Closing;
constexpr NotifyType kVolume = NotifyType::Volume;
constexpr NotifyType kRouting = NotifyType::Outputs;
constexpr NotifyType kPreset = NotifyType::Preset;
constexpr NotifyType kState = NotifyType::SwitchState;
constexpr NotifyType kProjectSettings = NotifyType::Tracks;
constexpr NotifyType kDialogFinished = NotifyType::DialogFinished;
constexpr NotifyType kSoloOutputChanged = NotifyType::SoloOutput;
constexpr NotifyType kMonitorVolumeChanged = NotifyType::MonitorVolume;

struct Holder
{
    std::array<ProjektInfo*, 2> projects{};
    bool connected = false;
};

Holder& Internal()
{
    static Holder holder;
    return holder;
}

std::string InternalPath(int32_t index)
{
    char path[MAX_PATH] = {};
    GetProgramPath(kProgramPathDefaultProject + static_cast<uint32_t>(index), path, MAX_PATH);
    return path;
}

// The file of the slot: the user's own, else one of the same name in the parent folder (the
// program's shared templates).
std::string ExistingInternalFile(int32_t index)
{
    namespace fs = std::filesystem;
    const fs::path own = InternalPath(index);
    std::error_code ec;
    if (fs::exists(own, ec))
        return own.string();
    const fs::path shared = own.parent_path().parent_path() / own.filename();
    return fs::exists(shared, ec) ? shared.string() : std::string();
}

ProjektInfo* CreateBareProject(int32_t index)
{
    namespace fs = std::filesystem;
    const fs::path path = InternalPath(index);
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string folder = path.parent_path().string() + "/";
    std::string name = path.filename().string();
    NewProjekt request{};
    request.np_Kind = PI_KIND_ZEZ;
    request.np_Tracks = kDefaultTracks;
    request.np_SampleRate = kDefaultRate;
    request.np_Bits = 16;
    request.np_Name = name.data();
    request.np_ProjektDir = folder.data();
    request.np_Options = NPO_NEVER_REUSE;
    ProjektInfo* projekt = CreateProjekt(&request);
    if (!projekt)
        return nullptr;
    std::snprintf(projekt->pi_Folder, sizeof projekt->pi_Folder, "%s", folder.c_str());
    std::snprintf(projekt->pi_Name, sizeof projekt->pi_Name, "%s", name.c_str());
    // Not saved yet: the first save writes the file.
    ++projekt->pi_Changes;
    return projekt;
}


int32_t TrackIndexOf(ProjektInfo* projekt, const SampleInfo* track)
{
    int32_t index = -1;
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t i) {
        if (t == track)
            index = i;
    });
    return index;
}

bool IsMasterTrack(ProjektInfo* projekt, SampleInfo* t)
{
    const MixerChannel* channel = t->si_MixerChannel;
    return (channel && (channel == projekt->pi_MasterChannel || (channel->mc_Flags & MC_F_MASTER_TRACK))) ||
           seams::Routing().isMasterChannel(projekt, t);
}

std::vector<SampleInfo*> OrdinaryTracks(ProjektInfo* projekt)
{
    std::vector<SampleInfo*> out;
    arranger::ForEachTrack(projekt, [&](SampleInfo* t, int32_t) {
        if (!IsMasterTrack(projekt, t))
            out.push_back(t);
    });
    return out;
}

std::string ProjectPath(const ProjektInfo* projekt)
{
    return std::string(projekt->pi_Folder) + projekt->pi_Name;
}

void SetMonitorVolume(SampleInfo* track, float gain)
{
    if (track && track->si_MixerChannel)
        SetChannelVolumeGain(track->si_MixerChannel, gain, -1.0f);
}
} // namespace

void PrepareMonitorProjectTracks(ProjektInfo* monitor)
{
    if (!monitor)
        return;
    // The master's stand-in in the track list is not one of the monitoring tracks.
    std::vector<SampleInfo*> tracks = OrdinaryTracks(monitor);
    if (static_cast<int32_t>(tracks.size()) < kMonitorTrackCount)
    {
        const int32_t after = tracks.empty() ? -1 : TrackIndexOf(monitor, tracks.back());
        seams::Edit().insertTracks(monitor, after, kMonitorTrackCount - static_cast<int32_t>(tracks.size()));
        tracks = OrdinaryTracks(monitor);
    }
    static const char* const kNames[] = {"Monitor 1", "Monitor 2", "TalkBack"};
    const UnitLevelSettings levels = GetUnitLevelSettings();
    for (int32_t i = 0; i < static_cast<int32_t>(tracks.size()); ++i)
    {
        SampleInfo* t = tracks[static_cast<size_t>(i)];
        GetTrackCurves(t, 1);
        GetTrackSettingsBlock(t, 1);
        if (i < 2 && !(t->si_TypeFlags & kMonitorBusState))
        {
            t->si_TypeFlags |= kMonitorBusState;
            ++monitor->pi_Changes;
        }
        if (i == 0 && levels.soloOutputDevice >= -1)
        {
            if (t->si_MixerChannel)
                t->si_MixerChannel->mc_Output = levels.soloOutputDevice;
            SetMonitorVolume(t, levels.monitoringVolume);
        }
        if (i < 3)
            SetTrackName(t, kNames[i]);
        if (t->si_MixerChannel && (t->si_MixerChannel->mc_Flags & kChannelNoMasterOutput))
            t->si_MixerChannel->mc_Output = kRouteNoOutput;
    }
}

ProjektInfo* GetInternalProject(int32_t loadMode, int32_t index)
{
    if (index < 0 || index > 1)
        return nullptr;
    ProjektInfo*& slot = Internal().projects[static_cast<size_t>(index)];
    if (slot || loadMode == LoadLoadedOnly)
        return slot;
    ConnectInternalProjectSignals();
    if (index == InternalMonitorProject && !halmora::model::IsFeatureEnabled(kFeatureMonitoringSection))
        return nullptr;
    ProjektInfo* projekt = nullptr;
    if (const std::string file = ExistingInternalFile(index); !file.empty())
        projekt = LoadZez(file.c_str(), kInternalLoadOptions, nullptr);
    if (!projekt)
    {
        if (loadMode <= 0)
            return slot = nullptr;
        projekt = CreateBareProject(index);
        if (!projekt)
            return nullptr;
    }
    if (index == InternalMonitorProject)
        PrepareMonitorProjectTracks(projekt);
    slot = projekt;
    return slot;
}

ProjektInfo* GetDefaultProject(int32_t loadMode)
{
    return GetInternalProject(loadMode, InternalDefaultProject);
}

ProjektInfo* GetMonitorProject(int32_t loadMode)
{
    return GetInternalProject(loadMode, InternalMonitorProject);
}

void ForgetInternalProjects()
{
    Internal().projects = {};
}

void OnInternalProjectNotify(ProjektInfo* projekt, NotifyType type)
{
    if (!projekt)
        return;
    auto& slots = Internal().projects;
    if (type == kOpened)
    {
        if (!slots[InternalMonitorProject] && projekt->pi_Kind == PI_KIND_ZEZ && !(projekt->pi_Flags & kLinkedProject) &&
            strcasecmp(ProjectPath(projekt).c_str(), InternalPath(InternalMonitorProject).c_str()) == 0)
            slots[InternalMonitorProject] = projekt;
        return;
    }
    if (type == kClosing || type == kGoingAway)
    {
        if (slots[InternalDefaultProject] == projekt)
            slots[InternalDefaultProject] = nullptr;
        if (slots[InternalMonitorProject] == projekt && type == kClosing)
            slots[InternalMonitorProject] = nullptr;
    }
}

void OnMonitorTrackNotify(ProjektInfo* projekt, SampleInfo* track, NotifyType type, NotifySource source)
{
    ProjektInfo* monitor = Internal().projects[InternalMonitorProject];
    if (!monitor || projekt != monitor || !track)
        return;
    const std::vector<SampleInfo*> tracks = OrdinaryTracks(monitor);
    const bool first = !tracks.empty() && tracks.front() == track;
    if (type == kVolume && first && source != kNotifySourceMonitoring)
    {
        UnitLevelSettings levels = GetUnitLevelSettings();
        levels.monitoringVolume = track->si_MixerChannel ? GetChannelVolumeGain(track->si_MixerChannel, 0) : 1.0f;
        SetUnitLevelSettings(levels);
        NotifyGlobal(kMonitorVolumeChanged, kNotifySourceMonitoring);
        return;
    }
    if ((type == kRouting || type == kPreset) && first)
    {
        if (track->si_MixerChannel && track->si_MixerChannel->mc_Output >= -1)
        {
            UnitLevelSettings levels = GetUnitLevelSettings();
            levels.soloOutputDevice = track->si_MixerChannel->mc_Output;
            SetUnitLevelSettings(levels);
            NotifyProjectChanged(monitor, nullptr, kProjectSettings, 0);
        }
        type = kState;
    }
    if (type == kState)
        if (ProjektInfo* active = GetActiveProject(); active && active != monitor)
            NotifyProjectChanged(active, nullptr, kProjectSettings, 0);
}

void OnMonitorEventNotify(NotifyType type, NotifySource source)
{
    ProjektInfo*& monitor = Internal().projects[InternalMonitorProject];
    if (type == kDialogFinished)
    {
        if (monitor && monitor->pi_Changes != 0 && SaveZezFile(monitor, ProjectPath(monitor).c_str(), 0))
            monitor->pi_Changes = 0;
        return;
    }
    if (type == kSoloOutputChanged)
    {
        const int32_t device = GetUnitLevelSettings().soloOutputDevice;
        if (device < 0)
        {
            if (monitor)
            {
                ProjektInfo* closing = monitor;
                monitor = nullptr;
                CloseProjekt(closing, 0);
            }
            return;
        }
        if (ProjektInfo* loaded = GetMonitorProject(LoadFromFile))
            if (const std::vector<SampleInfo*> tracks = OrdinaryTracks(loaded);
                !tracks.empty() && tracks.front()->si_MixerChannel)
                tracks.front()->si_MixerChannel->mc_Output = device;
        return;
    }
    if (type == kMonitorVolumeChanged && source != kNotifySourceMonitoring && monitor)
    {
        if (const std::vector<SampleInfo*> tracks = OrdinaryTracks(monitor); !tracks.empty())
        {
            SampleInfo* first = tracks.front();
            SetMonitorVolume(first, GetUnitLevelSettings().monitoringVolume);
            NotifyTrackChanged(monitor, first, kVolume, kNotifySourceMonitoring);
        }
    }
}

void ConnectInternalProjectSignals()
{
    if (Internal().connected)
        return;
    Internal().connected = true;
    model::ProjectChangedSignal().connect(
        [](ProjektInfo* projekt, ProjektInfo*, NotifyType type, NotifySource) { OnInternalProjectNotify(projekt, type); });
    model::TrackChangedSignal().connect(OnMonitorTrackNotify);
    model::GlobalEventSignal().connect(OnMonitorEventNotify);
}
} // namespace halmora::tracks
