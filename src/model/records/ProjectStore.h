// The program-wide data-model record (memory type 0, zero-filled): the record pools, the lists
// of all projects, the page pool and the state the engine and video code keep beside them.
// Every list is a list header followed by its 32-bit count.
#pragma once

#include "model/records/ModelTypes.h"
#include "model/records/StorePools.h"

#include <cstdint>

class CGeneralProgramListenerAccu;

constexpr int32_t THREAD_SLOTS = 64;

struct ProjectStore
{
    // The record pools; start-up hands them to the pool code (SetStorePools).
    StorePools sb_Pools;

    // projects
    CountedList sb_Projekts;     // wave projects
    CountedList sb_PLProjekts;   // virtual projects
    CountedList sb_InsertSources; // head: the wave project inserted next as an object
    // The insert-source slot: the wave project the next insert-as-object call takes. A
    // project is a node of sb_Projekts already, so the slot is a plain pointer.
    ProjektInfo* sb_InsertSource;
    ProjektInfo* sb_CurrentProjekt;

    // page pool
    CountedList sb_Pages;
    LONG sb_PageLimit;           // 8 at start-up
    LONG sb_ReleaseClock;

    // playback engine: position queue and the level queues, per render thread
    CountedList sb_PeakQueues[THREAD_SLOTS + 1];

    CGeneralProgramListenerAccu* sb_Listeners;
    LONG sb_WaveOutDevCount;
    LONG sb_WaveInDevCount;
    LONG sb_WaveOutPairCount;
    LONG sb_WaveInPairCount;

    // video frame cache and thumbnails
    CountedList sb_FrameCache;
    CountedList sb_FreeFrameCache;
    DWORD sb_FrameCacheFlags;
    LONG sb_FrameGeneration;
    CountedList sb_Thumbnails;

    // engine clock and play state
    int64_t sb_StopPosition;     // -1 none
    DWORD sb_ClockStart;         // ms
    double sb_ClockOffset;       // ms
    LONG sb_ClockRate;
    int64_t sb_ClockPositions[2];
    LONG sb_ClockBlocks;
    int64_t sb_DisplayedPosition;
    LONG sb_DisplayedMillis;
    LONG sb_SurfaceAutomation;
    LONG sb_CachedFrames;
    LONG sb_RecordStart;
    BYTE sb_Status;
    LONG BounceUnitCount;
    DWORD sb_Flags;
    void* sb_ScratchBuffers[32];
    void* sb_ChannelBuffers[33];
};

// The program-wide record; null before start-up and after release.
extern ProjectStore* g_ProjectStore;
