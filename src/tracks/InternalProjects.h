// The two internal virtual projects the program keeps in the templates folder: the default
// project ("Template.ZEZ"), whose settings new projects inherit, and the monitoring project
// ("Monitor.ZEZ", only with program feature 171), whose first tracks are the monitor buses
// "Monitor 1" and "Monitor 2" and the "TalkBack" track. Each is loaded or created on demand and
// forgotten when it goes away; the monitoring settings "SoloOutputDevice" and
// "MonitoringVolume" (the playback units' level settings) follow the monitoring project's first
// track through the change signals.
//
// Threads: main thread; the signal handlers run inside the signalling call.
#pragma once

#include "model/program/Notifications.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::tracks
{
enum : int32_t
{
    InternalDefaultProject = 0,
    InternalMonitorProject = 1,
};
enum : int32_t
{
    LoadLoadedOnly = 0,   // only an already loaded project
    LoadFromFile = -1,    // also load the file when it exists
    LoadOrCreate = 1,     // also create a default project when the file does not open
};
// Program feature that makes the monitoring section available.
constexpr int32_t kFeatureMonitoringSection = 171;
// Change source of the monitoring code's own volume writes (ignored when they come back).
constexpr NotifySource kNotifySourceMonitoring = 10;

ProjektInfo* GetInternalProject(int32_t loadMode, int32_t index);
ProjektInfo* GetDefaultProject(int32_t loadMode);
ProjektInfo* GetMonitorProject(int32_t loadMode);
// Gives the monitoring project at least four tracks, their blocks, the bus flag of the two
// monitor buses, the names of the first three, and track 0 the solo output and monitor volume.
void PrepareMonitorProjectTracks(ProjektInfo* monitor);
// Connects the project, track and global signal handlers (once).
void ConnectInternalProjectSignals();
// Forgets both projects (program end; tests). The projects themselves are not closed.
void ForgetInternalProjects();

void OnInternalProjectNotify(ProjektInfo* projekt, NotifyType type);
void OnMonitorTrackNotify(ProjektInfo* projekt, SampleInfo* track, NotifyType type, NotifySource source);
void OnMonitorEventNotify(NotifyType type, NotifySource source);
} // namespace halmora::tracks
