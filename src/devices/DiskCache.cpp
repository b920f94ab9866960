// The disk cache's state and thread, its start and stop around playback, samples going away,
// and its displays.
#include "devices/DiskCache.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "devices/DirectDiscAccess.h"
#include "devices/DiskCacheInternal.h"
#include "devices/RecordCache.h"
#include "devices/RecordUnit.h"
#include "dsp/BounceState.h"
#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/ModelHooks.h"
#include "model/projects/ProjektLists.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/FileLayer.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/ProgramPaths.h"
#include "osal/seams/AppServices.h"
#include "platform/base/WinFormat.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"
#include "platform/msg/WindowTable.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

namespace halmora
{
using namespace diskcache;

namespace
{
constexpr int32_t kCacheSettingHighPriority = 49;
constexpr int32_t kCacheSettingWaveProjects = 225;
constexpr DWORD kProjectFlagWaveLike = 0x4000000;
constexpr int64_t kRecordLoadFull = 0x20000000;
constexpr int kVkEscape = 0x1B, kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;

DiskCache g_diskCache;
CacheSettings g_cacheSettings;

struct CacheThreadState
{
    HANDLE thread = nullptr;
    std::atomic<DWORD> threadId{0};
    HANDLE workEvent = nullptr;
    HANDLE idleEvent = nullptr;
    std::atomic<int32_t> recordLoad{-1};
};
CacheThreadState g_cacheThread;

bool CacheKeyDown(int vk) { return (halmora::msg::AsyncKeyState(vk) & 0x8000) != 0; }

bool CacheEngineRuns() { return EngineClient().playing(); }

bool CacheRecordingWork()
{
    return GetRecordSession().recordRunning.load() || GetRecordPending() > 0;
}

// Record-cache turns while nothing streams: as long as turns of takes that are due succeed.
void CacheRecordTurns()
{
    const uint32_t started = GetTickCount();
    while (RecordCacheWriteStep(0) > 0 && !g_diskCache.dc_StopThread.load())
    {
    }
    g_diskCache.dc_BusyMs.fetch_add(GetTickCount() - started);
}

void CacheStreamingPass()
{
    DiskCache& dc = g_diskCache;
    bool progress = true;
    while (progress && dc.dc_Streaming.load() && CacheEngineRuns() && dc.segments && EngineClient().playFactor() > 0.0 &&
           !EngineClient().scrubbing() && !dc.dc_StopThread.load())
    {
        const uint32_t started = GetTickCount();
        const int32_t a = DistributeStagedRead();
        if (GetRecordSession().recordRunning.load())
            RecordCacheWriteStep(0);
        const int32_t b = FillCacheStep(dc.dc_Pos.load());
        dc.dc_BusyMs.fetch_add(GetTickCount() - started);
        progress = a || b;
    }
}

void CacheIdlePass()
{
    DiskCache& dc = g_diskCache;
    ProjektInfo* project = dc.dc_Project.load();
    if (!dc.dc_IdleCaching.load() || !project || !dc.segments)
        return;
    dc.touchedCount.store(0);
    dc.dc_PreloadEnd = project->pi_Length;
    int32_t passes = 0;
    bool progress = true;
    while (progress && dc.dc_IdleCaching.load() && !GetRecordSession().recordRunning.load() && dc.segments &&
           !dc.dc_StopThread.load())
    {
        const int32_t a = DistributeStagedRead();
        const int32_t b = FillCacheStep(-1);
        progress = a || b;
        if (++passes > 4 * std::max(dc.dc_Tracks, 1) || !progress)
        {
            if (project == EngineClient().playProject())
                halmora::seams::App().statusPaneText(1, "      Cache Preloaded", 1);
            if (!progress)
                break;
        }
    }
}

DWORD CacheThreadProc(LPVOID)
{
    g_cacheThread.threadId.store(GetCurrentThreadId());
    halmora::kernel::SetThreadName(GetCurrentThreadId(), "Cache");
    DiskCache& dc = g_diskCache;
    while (!dc.dc_StopThread.load())
    {
        CacheStreamingPass();
        if (CacheRecordingWork())
            CacheRecordTurns();
        CacheIdlePass();
        SetEvent(g_cacheThread.idleEvent);
        // Queued record data that is not due yet is looked at again soon.
        WaitForSingleObject(g_cacheThread.workEvent, GetRecordPending() > 0 ? 50 : INFINITE);
        ResetEvent(g_cacheThread.idleEvent);
    }
    SetEvent(g_cacheThread.idleEvent);
    return 0;
}

void CacheFreeStaging()
{
    DiskCache& dc = g_diskCache;
    FreeAlignedBuffer(dc.dc_Staging);
    dc.dc_Staging = nullptr;
    dc.dc_StagingSize = 0;
    dc.dc_StagedBytes = 0;
}

void CacheFreePool()
{
    ReleaseAllSampleCaches();
    FreeCachePool();
}

void CacheForEachOpenTrack(void (*fn)(SampleInfo* track))
{
    if (!g_ProjectStore)
        return;
    for (CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
        for (ListNode* p = GetHead(&list->cl_List); p; p = GetSucc(p))
            for (ListNode* t = GetHead(&static_cast<ProjektInfo*>(p)->pi_Tracks); t; t = GetSucc(t))
                fn(static_cast<SampleInfo*>(t));
}

void CacheCloseHandle(SampleInfo* sample)
{
    if (SiExtension* ext = sample->si_Extension)
    {
        CloseTrackSpeedHandle(static_cast<UnbufferedFile*>(ext->ext_hTrackSpeed));
        ext->ext_hTrackSpeed = nullptr;
    }
}
} // namespace

// ---- what the files of the cache share -------------------------------------------------------------
namespace diskcache
{
int32_t SampleFrameBytes(const SampleInfo* sample)
{
    const int32_t channels = std::max<LONG>(sample->si_Channels, 1);
    return channels * ((sample->si_Flags & SI_PACKED_24) ? 3 : std::max<LONG>(sample->si_FileValueSize, 1));
}

int64_t SampleFrames(const SampleInfo* sample)
{
    return sample->si_Length / std::max<LONG>(sample->si_Channels, 1);
}

bool IsTrackCached(ProjektInfo* project, SampleInfo* track)
{
    if (EngineClient().nonAudioTrack(track))
        return false;
    if ((track->si_RecFlags & 0x80000005u) == 0x80000001u || (track->si_State & (0x200000 | 0x100)))
        return false;
    if ((project->pi_Kind == PI_KIND_WAVE || (project->pi_Flags & kProjectFlagWaveLike)) &&
        halmora::model::Hooks().factorSetting(kCacheSettingWaveProjects) == 0)
        return false;
    return true;
}

bool IsTrackMutedOffline(const SampleInfo* track)
{
    return (track->si_RecFlags & 0x10) || ((track->si_RecFlags & 1) && !(track->si_RecFlags & 4)) ||
           (track->si_State & 0x400);
}

bool PlayModeAny(const ProjektInfo* project, uint32_t mask) { return (project->pi_PlayFlags & mask) != 0; }

void EditRange(const ProjektInfo* project, int64_t* left, int64_t* right)
{
    const RangeInfo& r = project->pi_RangeInfo;
    const bool empty = r.ri_Right <= r.ri_Left;
    *left = empty ? 0 : r.ri_Left;
    *right = empty ? project->pi_Length : r.ri_Right;
}

int32_t ProjectRate(const ProjektInfo* project) { return project->pi_SampleRate > 0 ? project->pi_SampleRate : 44100; }

bool IsListedPlayProject(const ProjektInfo* project) { return IsPLProjekt(const_cast<ProjektInfo*>(project)) != 0; }

bool AsioBackgroundIdle() { return IsAsioRunning(); }

void SetCacheThreadPriority(int32_t priority)
{
    if (g_cacheThread.thread)
        SetThreadPriority(g_cacheThread.thread, priority);
}
} // namespace diskcache

DiskCache& GetDiskCache() { return g_diskCache; }

CacheSettings GetCacheSettings() { return g_cacheSettings; }
void SetCacheSettings(const CacheSettings& settings) { g_cacheSettings = settings; }

// ---- the thread ---------------------------------------------------------------------------------------
int32_t StartCacheThread(ProjektInfo* project)
{
    if (!g_cacheThread.workEvent)
        g_cacheThread.workEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!g_cacheThread.idleEvent)
        g_cacheThread.idleEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!g_cacheThread.workEvent || !g_cacheThread.idleEvent)
    {
        g_diskCache.dc_Project.store(nullptr);
        return 0;
    }
    if (!g_cacheThread.thread)
    {
        g_diskCache.dc_StopThread.store(false);
        DWORD id = 0;
        g_cacheThread.thread = CreateThread(nullptr, 0, &CacheThreadProc, nullptr, 0, &id);
        if (!g_cacheThread.thread)
        {
            g_diskCache.dc_Project.store(nullptr);
            return 0;
        }
    }
    if (project && halmora::model::Hooks().factorSetting(kCacheSettingHighPriority) != 0)
        SetCacheThreadPriority(THREAD_PRIORITY_HIGHEST);
    SetCacheProject(project);
    return 1;
}

void StopCacheThread()
{
    // What the record cache holds is written before the thread goes; the thread is never killed.
    if (g_cacheThread.thread)
        FlushRecordCache();
    g_diskCache.dc_StopThread.store(true);
    g_diskCache.dc_Project.store(nullptr);
    if (g_cacheThread.thread)
    {
        SetEvent(g_cacheThread.workEvent);
        WaitForSingleObject(g_cacheThread.thread, INFINITE);
        CloseHandle(g_cacheThread.thread);
        g_cacheThread.thread = nullptr;
        g_cacheThread.threadId.store(0);
    }
    for (HANDLE* e : {&g_cacheThread.workEvent, &g_cacheThread.idleEvent})
        if (*e)
        {
            CloseHandle(*e);
            *e = nullptr;
        }
    g_diskCache.dc_Streaming.store(false);
    g_diskCache.dc_IdleCaching.store(false);
    CacheFreePool();
    CacheFreeStaging();
    g_diskCache.dc_StopThread.store(false);
}

void WakeCacheThread()
{
    // The thread counts as busy from the wake on, so that a wait for it right after waits for
    // the work it was woken for.
    if (g_cacheThread.idleEvent && g_cacheThread.threadId.load() != GetCurrentThreadId())
        ResetEvent(g_cacheThread.idleEvent);
    if (g_cacheThread.workEvent)
        SetEvent(g_cacheThread.workEvent);
}

bool WaitForCacheIdle(uint32_t ms)
{
    if (!g_cacheThread.thread || !g_cacheThread.idleEvent ||
        g_cacheThread.threadId.load() == GetCurrentThreadId())
        return true;
    return WaitForSingleObject(g_cacheThread.idleEvent, ms) == WAIT_OBJECT_0;
}

bool CacheThreadRuns() { return g_cacheThread.thread != nullptr; }

bool SuspendIdleCaching()
{
    const bool was = g_diskCache.dc_IdleCaching.exchange(false);
    if (was)
        WaitForCacheIdle(1000);
    return was;
}

void ResumeIdleCaching(bool wasOn)
{
    if (!wasOn)
        return;
    g_diskCache.dc_IdleCaching.store(true);
    WakeCacheThread();
}

// ---- playback --------------------------------------------------------------------------------------
void SetCacheProject(ProjektInfo* project)
{
    DiskCache& dc = g_diskCache;
    ProjektInfo* old = dc.dc_Project.load();
    if (project == old)
        return;
    if (old)
        StopDiskCache(old, 0);
    dc.dc_IdleCaching.store(false);
    WaitForCacheIdle(1000);
    ReleaseAllSampleCaches();
    dc.dc_Project.store(project);
    halmora::seams::App().statusPaneText(1, "", 0);
}

void StartDiskCache(ProjektInfo* project, int64_t position, int32_t noPreload, int32_t offline)
{
    DiskCache& dc = g_diskCache;
    dc.dc_DiskLoad.store(-1);
    dc.dc_Streaming.store(false);
    dc.dc_Offline.store(false);
    dc.dc_IdleCaching.store(false);
    dc.dc_NoMemory.store(false);
    dc.dc_Dropout.store(false);
    if (!project || OptionBit(6, kFlags6CacheOff))
        return;
    if ((project->pi_Kind == PI_KIND_WAVE || (project->pi_Flags & kProjectFlagWaveLike)) &&
        halmora::model::Hooks().factorSetting(kCacheSettingWaveProjects) == 0)
        return;
    if (!g_cacheThread.thread && !StartCacheThread(nullptr))
        return;
    if (!WaitForCacheIdle(30000))
        return;
    CountCacheTracks(project, position);
    const CacheSettings s = g_cacheSettings;
    const int64_t rate = ProjectRate(project);
    if (!AllocateCachePool(rate * s.cachingTime * dc.dc_TracksForSizing * 8))
    {
        dc.dc_NoMemory.store(true);
        return;
    }
    if (project != dc.dc_Project.load())
        ResetCachePool();
    dc.dc_TrackLen = dc.dc_Tracks > 0 && dc.dc_MaxFrameBytes > 0
                         ? static_cast<int64_t>(kCacheSegmentBytes) * dc.segmentCount / dc.dc_Tracks / dc.dc_MaxFrameBytes
                         : 22050;
    if (dc.dc_MaxFrameBytes <= 0)
        dc.dc_MaxFrameBytes = 4;
    const int64_t staging = (dc.dc_TrackLen * dc.dc_MaxFrameBytes + 4095) / 4096 * 4096;
    if (staging != dc.dc_StagingSize)
    {
        CacheFreeStaging();
        dc.dc_Staging = static_cast<uint8_t*>(AllocateAlignedBuffer(staging));
        if (!dc.dc_Staging)
        {
            dc.dc_NoMemory.store(true);
            return;
        }
        std::memset(dc.dc_Staging, 0, static_cast<size_t>(staging));
        dc.dc_StagingSize = staging;
    }
    const int32_t reserve = s.readPageReserve - (dc.dc_FromCd || dc.dc_FromNetwork ? 10 : 0);
    dc.dc_StagedBytes = 0;
    dc.dc_LastNeedPos.store(position);
    dc.dc_Pos.store(position);
    dc.dc_LastComputedPos = -1;
    dc.dc_Project.store(project);
    dc.dc_ReadBlock.store(dc.dc_TrackLen * reserve / 100);
    dc.dc_HalfWindow = dc.dc_TrackLen / 2;
    SetCacheTrackPositions(project, position);
    dc.dc_InitialPreload.store(true);
    const WaveBufferSettings buffers = GetWaveBufferSettings();
    const int64_t minBlock = static_cast<int64_t>(buffers.bufferNumber) * buffers.studioBuffer;
    dc.dc_ReadBlock.store(std::max(dc.dc_ReadBlock.load(), minBlock));
    dc.dc_MaxReadBlock = dc.dc_ReadBlock.load();
    dc.touchedCount.store(0);

    int64_t percent = s.preloadingTime;
    int32_t readLimit = 999;
    if (dc.dc_TracksForSizing > 16 && s.preloadingTime == 0)
    {
        percent = 50;
        if (!PlayModeAny(project, kPlayModeSpecial))
            readLimit = 8;
    }
    const int64_t share = dc.dc_TrackLen * 98 / 100;
    int64_t length = std::max(share * percent / 100, 2 * minBlock);
    if (s.preloadingTime == -1 || noPreload)
        length = 0;
    length = std::min(length, share);
    if (offline)
        length = 0;
    dc.dc_PreloadEnd = position + length;
    dc.dc_ReadBlock.store(std::max(dc.dc_ReadBlock.load(), length));
    if (dc.dc_ReadBlock.load() > 0 && length > 0)
    {
        dc.dc_Reads.store(0);
        halmora::seams::App().workProgressBegin("Preload file cache...", std::min(dc.dc_TracksForSizing, readLimit));
        bool progress = true;
        for (int32_t round = 0; progress && dc.dc_Reads.load() <= readLimit && round < 9999; ++round)
        {
            const int32_t a = DistributeStagedRead();
            const int32_t b = FillCacheStep(position);
            progress = a || b;
            halmora::seams::App().workProgressStep(dc.dc_Reads.load());
            if (CacheKeyDown(kVkEscape) && !CacheKeyDown(kVkShift) && !CacheKeyDown(kVkControl) && !CacheKeyDown(kVkMenu))
                break;
        }
        DistributeStagedRead();
        halmora::seams::App().workProgressEnd();
        halmora::seams::App().statusPaneText(1, "", 0);
    }
    dc.dc_InitialPreload.store(false);
    ComputeReadBlock();
    dc.dc_MaxReadBlock = dc.dc_ReadBlock.load();
    if (dc.usedCount.load() < dc.poolCapacity / 2 && !offline)
        dc.dc_ReadBlock.store(std::min(dc.dc_ReadBlock.load(), std::max(length, 2 * minBlock)));
    dc.dc_Reads.store(0);
    dc.dc_ShowNone.store(true);
    dc.dc_Dropout.store(false);
    dc.dc_BusyMs.store(0);
    dc.dc_Misses.store(0);
    dc.dc_MeasureStart.store(GetTickCount());
    if (offline)
    {
        dc.dc_Offline.store(true);
        return;
    }
    if (dc.dc_Staging)
    {
        dc.dc_Streaming.store(true);
        const bool high = halmora::model::Hooks().factorSetting(kCacheSettingHighPriority) != 0;
        const bool idle = AsioBackgroundIdle();
        SetCacheThreadPriority(high ? (idle ? THREAD_PRIORITY_NORMAL : THREAD_PRIORITY_HIGHEST)
                                    : (idle ? THREAD_PRIORITY_LOWEST : THREAD_PRIORITY_NORMAL));
    }
    WakeCacheThread();
}

void StopDiskCache(ProjektInfo* project, int32_t keepIdle)
{
    DiskCache& dc = g_diskCache;
    if (!project || project != dc.dc_Project.load() || !dc.dc_Streaming.load())
        return;
    dc.dc_Streaming.store(false);
    if (OptionBit(2, kFlags2ShowCache))
        halmora::model::PostChange(
            halmora::model::Change::OfView(project, halmora::model::kViewWindow, nullptr, 0, 1));
    if (OptionBit(2, kFlags2NoIdleCaching))
        return;
    dc.dc_StagedBytes = 0;
    dc.dc_Pos.store(-1);
    if (!keepIdle)
    {
        dc.dc_IdleCaching.store(true);
        SetCacheThreadPriority(AsioBackgroundIdle() ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_BELOW_NORMAL);
    }
    int64_t left = 0, right = 0;
    EditRange(project, &left, &right);
    LocateDiskCache(project, left);
}

// ---- samples going away ----------------------------------------------------------------------------
void ReleaseSampleCache(SampleInfo* sample)
{
    if (!sample)
        return;
    DiskCache& dc = g_diskCache;
    if (dc.dc_Streaming.load() && sample->si_CacheSegCount > 0)
        EngineClient().stopOutput(17);
    ReleaseRecordTake(sample);
    const bool idle = SuspendIdleCaching();
    WaitForCacheIdle(1000);
    {
        LockListAccess lock(true, kCacheListLock);
        FreeSampleSegments(sample);
    }
    CacheCloseHandle(sample);
    ResumeIdleCaching(idle);
}

void ReleaseAllSampleCaches()
{
    LockListAccess lock(true, kCacheListLock);
    CacheForEachOpenTrack([](SampleInfo* t) {
        FreeSampleSegments(t);
        CacheCloseHandle(t);
    });
    // Segments of samples outside the open projects (sources opened on their own) go as well.
    DiskCache& dc = g_diskCache;
    for (int32_t i = 0; i < dc.segmentCount; ++i)
        if (SampleInfo* s = dc.segments[i].cs_Sample)
            FreeSampleSegments(s);
}

void ReleaseWaveProjectCache(ProjektInfo* project)
{
    if (!project || project->pi_Kind != PI_KIND_WAVE)
        return;
    for (ListNode* t = GetHead(&project->pi_Tracks); t; t = GetSucc(t))
        ReleaseSampleCache(static_cast<SampleInfo*>(t));
    WriteRecordCacheOfWaveProject(project);
}

void FlushAllSamplePages()
{
    if (!g_diskCache.dc_Project.load())
        return;
    const bool idle = SuspendIdleCaching();
    halmora::seams::App().statusPaneText(1, "", 0);
    ResetCachePool();
    if (g_ProjectStore)
        for (CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
            for (ListNode* p = GetHead(&list->cl_List); p; p = GetSucc(p))
                for (ListNode* t = GetHead(&static_cast<ProjektInfo*>(p)->pi_Tracks); t; t = GetSucc(t))
                    WriteAllPagesForSI(static_cast<ProjektInfo*>(p), static_cast<SampleInfo*>(t), 0);
    ResumeIdleCaching(idle);
}

// ---- displays ---------------------------------------------------------------------------------------
void AppendDiskStatus(char* text, int32_t room)
{
    DiskCache& dc = g_diskCache;
    if (!text || room <= 0)
        return;
    const size_t used = std::strlen(text);
    if (used + 1 >= static_cast<size_t>(room))
        return;
    char* out = text + used;
    const size_t left = static_cast<size_t>(room) - used;
    if (dc.dc_Streaming.load())
    {
        const uint32_t now = GetTickCount();
        const uint32_t elapsed = now - dc.dc_MeasureStart.load();
        const int64_t busy = dc.dc_BusyMs.load();
        const int32_t load = elapsed < 1 ? 0 : static_cast<int32_t>(std::min<int64_t>(100, busy * 100 / elapsed));
        dc.dc_DiskLoad.store(load);
        if (dc.dc_Overload.exchange(false))
        {
            if (dc.dc_ShowNone.load())
                halmora::Format(out, left, "   Disk: ---");
            else
                halmora::Format(out, left, "   Disk: >100 %%");
        }
        else
        {
            halmora::Format(out, left, "   Disk: %s%ld %%", load < 10 ? "  " : "", load);
            dc.dc_ShowNone.store(false);
        }
        dc.dc_MeasureStart.store(dc.dc_MeasureStart.load() + elapsed / 4);
        dc.dc_BusyMs.store(busy * 3 / 4);
        return;
    }
    if (CacheEngineRuns())
        halmora::Format(out, left, "  (%s%s)", "TrackSpeed disabled", dc.dc_NoMemory.load() ? " - No memory available" : "");
}

void ShowCacheStatistics()
{
    DiskCache& dc = g_diskCache;
    if (!OptionBit(2, kFlags2ShowCache))
        return;
    char text[96];
    halmora::Format(text, sizeof text, "%ldK  %ld%%  %ld misses",
                    static_cast<int32_t>(static_cast<int64_t>(dc.dc_MaxFrameBytes) * dc.dc_ReadBlock.load() / 1024),
                    dc.poolCapacity > 0 ? dc.usedCount.load() * 100 / dc.poolCapacity : -1, dc.dc_Misses.load());
    halmora::seams::App().statusPaneText(2, text, 8);
}

int32_t ShowRecordDiskLoad(int32_t elapsedMs)
{
    const int64_t spent = TakeRecordWriteMilliseconds();
    int32_t load = elapsedMs > 0 ? static_cast<int32_t>(spent * 100 / elapsedMs) : 0;
    const int32_t before = g_cacheThread.recordLoad.load();
    if (before >= 0)
        load = (load + before) / 2;
    bool lost = false;
    for (int32_t i = 0; i < kRecordUnits && !lost; ++i)
        lost = GetRecordUnit(i)->ru_Drops.load() > 0;
    if (lost || GetRecordPending() > kRecordLoadFull || load > 100)
        load = 100;
    g_cacheThread.recordLoad.store(load);
    if (load >= 0 && GetBounceStateWord() == 0 && EngineClient().playFactor() == 1.0)
    {
        char text[32];
        halmora::Format(text, sizeof text, "Disk: %ld %%", load);
        halmora::seams::App().statusPaneText(0, text, 0);
    }
    return load;
}

void WriteCacheContentLog()
{
    DiskCache& dc = g_diskCache;
    char crash[MAX_PATH];
    GetProgramPath(58, crash, MAX_PATH);
    std::string path(crash);
    const size_t slash = path.find_last_of('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "CacheContent.log";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f)
        return;
    LockListAccess lock(true, kCacheListLock);
    char line[600];
    halmora::Format(line, sizeof line, "ActualPlayPosition %I64d\n", dc.dc_Pos.load());
    std::fputs(line, f);
    halmora::Format(line, sizeof line, "UsedSegments %ld  FreeSegments %d  Sum %ld  Allocated %ld\n", dc.usedCount.load(),
                    dc.freeCount, dc.usedCount.load() + dc.freeCount, dc.poolCapacity);
    std::fputs(line, f);
    int64_t filled = 0;
    if (g_ProjectStore)
        for (CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
            for (ListNode* p = GetHead(&list->cl_List); p; p = GetSucc(p))
            {
                auto* project = static_cast<ProjektInfo*>(p);
                for (ListNode* t = GetHead(&project->pi_Tracks); t; t = GetSucc(t))
                {
                    auto* track = static_cast<SampleInfo*>(t);
                    if (!track->si_Extension)
                        continue;
                    halmora::Format(line, sizeof line, "%ld Segments for %s\n", track->si_CacheSegCount,
                                    track->si_Extension->ext_FileName);
                    std::fputs(line, f);
                    const int64_t frameBytes = std::max<int64_t>(1, SampleFrameBytes(track));
                    for (ListNode* n = GetHead(&track->si_CacheSegs); n; n = GetSucc(n))
                    {
                        const auto* seg = static_cast<const CacheSegment*>(n);
                        const int64_t len = (seg->cs_End - seg->cs_Start) * frameBytes;
                        filled += len;
                        halmora::Format(line, sizeof line, "Start %ld  End %ld  Len %ld  User %ld\n",
                                        static_cast<int32_t>(seg->cs_Start), static_cast<int32_t>(seg->cs_End),
                                        static_cast<int32_t>(len), seg->cs_Users);
                        std::fputs(line, f);
                    }
                }
            }
    halmora::Format(line, sizeof line, "%.1f MB filled\n\n\n", static_cast<double>(filled) / 1048576.0);
    std::fputs(line, f);
    halmora::Format(line, sizeof line, "RecordCache %d Entries  %ld KB\n", GetRecordCacheEntryCount(),
                    static_cast<int32_t>(GetRecordPending() / 1024));
    std::fputs(line, f);
    struct Dump
    {
        FILE* file;
    } dump{f};
    VisitRecordCacheEntries(
        [](RecordCacheEntry* e, void* context) {
            auto* d = static_cast<Dump*>(context);
            char text[600];
            const SampleInfo* s = e->rce_Sample;
            halmora::Format(text, sizeof text, "Page: %ld Bytes   Complete: %ld Bytes   %s\n", e->rce_Len,
                            s && s->si_Extension ? s->si_Extension->ext_RecordPending : 0,
                            s && s->si_Extension ? s->si_Extension->ext_FileName : "");
            std::fputs(text, d->file);
        },
        &dump);
    std::fclose(f);
}
} // namespace halmora
