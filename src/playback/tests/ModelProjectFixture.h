// Virtual projects made of the data model's own records, for the render tests and the render
// benchmark: the store as start-up leaves it, tracks with default track channels, source tracks
// on existing WAV files and objects that play them.
#pragma once

#include "model/base/ExecListOps.h"
#include "model/records/NewProjekt.h"
#include "model/tracks/ObjectRecords.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleRecords.h"
#include "model/records/StorePools.h"
#include "model/tracks/SampleLife.h"
#include "playback/ChannelRecords.h"
#include "playback/MixerChannel.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace halmora::modelproject
{
// The store with its pools and page pool (limit 8, as start-up sets it) becomes the program's.
// The pools must outlive every record made from them.
inline void StartModelStore(ProjectStore& store, StorePools& pools)
{
    model::InitStorePools(&pools);
    model::SetStorePools(&pools);
    InitList(&store.sb_Projekts.cl_List, &store.sb_Projekts.cl_Count);
    InitList(&store.sb_PLProjekts.cl_List, &store.sb_PLProjekts.cl_Count);
    InitList(&store.sb_Pages.cl_List, &store.sb_Pages.cl_Count);
    store.sb_PageLimit = 8;
    g_ProjectStore = &store;
}

// A virtual project of `tracks` tracks, each given a default track channel on output 0 (the
// channels are the caller's: `channels` owns them).
inline ProjektInfo* NewChannelProject(int32_t tracks, int32_t rate, int64_t length, const std::string& folder,
                                      std::vector<std::unique_ptr<MixerChannel>>& channels)
{
    char name[] = "render";
    char dir[MAX_PATH];
    std::snprintf(dir, sizeof dir, "%s", folder.c_str());
    NewProjekt request{};
    request.np_Kind = PI_KIND_ZEZ;
    request.np_Tracks = tracks;
    request.np_SampleRate = rate;
    request.np_Bits = 32;
    request.np_Length = length;
    request.np_Name = name;
    request.np_ProjektDir = dir;
    request.np_Options = NPO_NO_MASTER_TRACK | NPO_NO_SPACE_CHECK | NPO_NEVER_REUSE | NPO_NO_DEFAULT_ROUTING;
    request.np_SampleFlags = NPS_FILES_EXIST;
    ProjektInfo* project = CreateProjekt(&request);
    if (!project)
        return nullptr;
    project->pi_Length = length;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
    {
        channels.push_back(std::make_unique<MixerChannel>());
        MixerChannel* c = channels.back().get();
        InitMixerChannel(c);
        InitTrackChannelDefaults(c, kKeepCenterReduction, 0.0f);
        c->mc_Output = 0;
        static_cast<SampleInfo*>(n)->si_MixerChannel = c;
    }
    return project;
}

// Deletes the project and the engine data of its channels (the master with it); the track
// channels stay with their owner.
inline void DeleteChannelProject(ProjektInfo* project)
{
    if (!project)
        return;
    FreeProjectChannels(project);
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
        static_cast<SampleInfo*>(n)->si_MixerChannel = nullptr;
    DeleteProjekt(project);
}

// A stereo 16-bit WAV file of `frames` frames opened as a source track.
inline SampleInfo* OpenStereoWav(const std::string& path, int64_t frames, int32_t rate)
{
    NewSample request{};
    request.ns_Length = frames;
    request.ns_Bits = 16;
    request.ns_Flags = SI_KIND_EXISTING_FILE | SI_FILE | SI_WAVE_FILE | SI_STEREO;
    char file[MAX_PATH];
    std::snprintf(file, sizeof file, "%s", path.c_str());
    SampleInfo* si = CreateSample(nullptr, &request, file, 0);
    if (si)
        si->si_SampleRate = rate;
    return si;
}

// An object on `track` over [start, end) that plays `source` from its start.
inline PlayListEntry* AddSourceObject(SampleInfo* track, SampleInfo* source, int64_t start, int64_t end)
{
    PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__, PLE_KIND_OBJECT);
    if (!o)
        return nullptr;
    o->ple_StartZeit = start;
    o->ple_EndZeit = end;
    o->ple_SourceStart = 0;
    o->ple_SourceEnd = end - start;
    o->ple_SI = source;
    AddTailLocked(&track->si_Objects, o, &track->si_ObjectCount, -2);
    return o;
}

// Track `index` of the project's list.
inline SampleInfo* TrackAt(ProjektInfo* project, int32_t index)
{
    ListNode* n = GetHead(&project->pi_Tracks);
    for (int32_t i = 0; n && i < index; ++i)
        n = GetSucc(n);
    return static_cast<SampleInfo*>(n);
}
} // namespace halmora::modelproject
