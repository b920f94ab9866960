// The disk streaming cache ("TrackSpeed"): keeps the sample data that the objects of the playing
// multitrack project need in the next seconds in memory, so that the render thread rarely waits
// for the disk. The "Cache" thread reads ahead of the play position through unbuffered handles
// into a pool of fixed 16 KiB segments, one list of segments per sample; the render thread only
// copies out of segments. While playback is stopped the same thread fills the cache around the
// cursor (idle caching); during an offline render the rendering thread reads itself. The thread
// also writes the record cache of a running recording (devices/RecordCache.h).
//
// A read the cache cannot serve is no error: the render falls back to the page store, except
// for the dropout rule (under heavy disk load with many tracks a miss plays silence and the next
// block fades in).
//
// Threads: the cache thread; the render thread (ReadFromDiskCache, UpdateCachePosition and the
// reads of offline mode); the main thread (start, stop, locate, options, the dump). The render
// thread never waits: segment lists change only while it is not inside them (a gate it passes
// without waiting; when it cannot pass it counts a miss), and it reads whole segments or none.
#pragma once

#include "model/records/ModelTypes.h"

#include <atomic>
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

struct CacheSegment : ListNode
{
    int64_t cs_Start;                 // first frame held (position in the sample's own data)
    int64_t cs_End;                   // frame after the last one held
    std::atomic<int64_t> cs_LastUse;  // timeline position of the track at the last read; INT64_MAX just filled
    SampleInfo* cs_Sample;
    int32_t cs_Users;                 // needs of the current computation (0: evictable)
    uint8_t* cs_Data;                 // 16384 bytes of whole frames in the sample's file format
};
constexpr int32_t kCacheSegmentBytes = 16384;

namespace halmora
{
// The process-wide cache state. Counters and flags other threads read are atomics.
struct DiskCache
{
    std::atomic<ProjektInfo*> dc_Project{nullptr};
    std::atomic<int64_t> dc_Pos{-1};
    int64_t dc_PreloadEnd = 0;
    int64_t dc_TrackLen = 22050;
    std::atomic<int64_t> dc_ReadBlock{0};
    int64_t dc_MaxReadBlock = 0;
    int64_t dc_HalfWindow = 0;
    uint8_t* dc_Staging = nullptr;
    int64_t dc_StagingSize = 0;
    SampleInfo* dc_StagedSample = nullptr;
    int64_t dc_StagedPos = 0;
    int64_t dc_StagedSkip = 0;
    int64_t dc_StagedBytes = 0;
    std::atomic<bool> dc_Streaming{false};
    std::atomic<bool> dc_IdleCaching{false};
    std::atomic<bool> dc_Offline{false};
    std::atomic<bool> dc_InitialPreload{false};
    std::atomic<bool> dc_StopThread{false};
    std::atomic<bool> dc_NoMemory{false};
    int32_t dc_Tracks = 0;
    int32_t dc_TracksForSizing = 0;
    int32_t dc_MaxFrameBytes = 0;
    bool dc_FromCd = false, dc_FromNetwork = false, dc_HasDecoded = false;
    std::atomic<int64_t> dc_LastNeedPos{0};
    int64_t dc_LastComputedPos = -1;
    std::atomic<int32_t> dc_Reads{0};
    std::atomic<int32_t> dc_Misses{0};
    std::atomic<int64_t> dc_BusyMs{0};
    std::atomic<uint32_t> dc_MeasureStart{0};
    std::atomic<int32_t> dc_DiskLoad{-1};
    std::atomic<bool> dc_Dropout{false};
    std::atomic<bool> dc_ShowNone{false};
    std::atomic<bool> dc_Overload{false};
    // the segment pool
    CacheSegment* segments = nullptr;
    uint8_t* largeBlock = nullptr;
    int32_t poolCapacity = 0;
    int32_t segmentCount = 0;
    ListHeader freeList{};
    int32_t freeCount = 0;
    std::atomic<int32_t> usedCount{0};
    std::atomic<int32_t> touchedCount{0};
    std::atomic<int32_t> protectedCount{0};
};
DiskCache& GetDiskCache();

// The settings of the cache (section "Factors"; the options page changes them).
struct CacheSettings
{
    int32_t cachingTime = 6;      // seconds read ahead
    int32_t preloadingTime = 0;   // percent read before a start: -1 none, 0 minimum, 25..100
    int32_t readPageReserve = 40; // read block relative to the per-track share, percent
};
CacheSettings GetCacheSettings();
void SetCacheSettings(const CacheSettings& settings);

// ---- the thread -------------------------------------------------------------------------------
// Makes the events and the "Cache" thread when missing, then SetCacheProject(project) (the record
// cache's lists exist from the program's start). 0 when an event or the thread cannot be made.
int32_t StartCacheThread(ProjektInfo* project);
// Program exit: the thread writes everything the record cache holds and ends (it is never
// killed); the pool and staging buffer are freed.
void StopCacheThread();
void WakeCacheThread();
// Waits up to ms for the thread to wait for work; true when it does (or no thread runs).
bool WaitForCacheIdle(uint32_t ms);
bool CacheThreadRuns();
// Idle caching off for a while (waiting up to 1000 ms for the thread); the state before.
bool SuspendIdleCaching();
void ResumeIdleCaching(bool wasOn);

// ---- playback ---------------------------------------------------------------------------------
void SetCacheProject(ProjektInfo* project);
void StartDiskCache(ProjektInfo* project, int64_t position, int32_t noPreload, int32_t offline);
void StopDiskCache(ProjektInfo* project, int32_t keepIdle);
// Render thread: valueCount interleaved values of `sample` from frame sourcePos for `object` on
// `track`, as floats (or 16-bit values with want16Bit). 1 when dst was filled (from segments, or
// with silence by the dropout rule); 0 when the caller reads through the page store.
int32_t ReadFromDiskCache(ProjektInfo* project, SampleInfo* track, SampleInfo* sample, PlayListEntry* object,
                          int64_t sourcePos, int32_t valueCount, void* dst, int32_t want16Bit);
void UpdateCachePosition(ProjektInfo* project, int64_t position);
// The render's object read: floats of an object's source from the cache; 1 served, 0 the
// object's reader must read them. The device layer's table gives it to playback, with
// UpdateCachePosition after every rendered block.
int32_t ReadFromDiskCacheForRender(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int64_t sourcePos,
                                   int32_t values, float* dst);
void LocateDiskCache(ProjektInfo* project, int64_t position);
void SetCacheTrackPositions(ProjektInfo* project, int64_t position);

// ---- steps (the thread, the preload loop and offline mode) -------------------------------------
int32_t FillCacheStep(int64_t position);
int32_t DistributeStagedRead();
void ComputeCacheNeeds(ProjektInfo* project, int64_t position, bool secondPass);
void ComputeReadBlock();
int32_t AllocateCachePool(int64_t bytes);
void ResetCachePool();
// The tracks of a project the cache serves: those with objects and the frame sizes and places
// of their sources. Examining changes nothing; counting also sets the cache's counts and every
// track's cache positions.
struct CacheTrackFacts
{
    int32_t tracks = 0;
    int32_t forSizing = 0; // plus 8 for a source on a disc drive (none here)
    int32_t maxFrameBytes = 0;
    bool fromCd = false, fromNetwork = false, hasDecoded = false;
};
CacheTrackFacts ExamineCacheTracks(ProjektInfo* project);
void CountCacheTracks(ProjektInfo* project, int64_t position);
bool IsObjectCacheable(const PlayListEntry* object);

// ---- samples going away, pages written -----------------------------------------------------------
void ReleaseSampleCache(SampleInfo* sample);
void ReleaseAllSampleCaches();
void ReleaseWaveProjectCache(ProjektInfo* project);
void FlushAllSamplePages();

// ---- displays ---------------------------------------------------------------------------------
void AppendDiskStatus(char* text, int32_t room);
void ShowCacheStatistics();
int32_t ShowRecordDiskLoad(int32_t elapsedMs);
// The dump of the cache's content into "CacheContent.log" of the program's log folder.
void WriteCacheContentLog();
// Start-up, before the settings are read: the defaults of the memory settings of the options page.
void DefaultCacheSizes();
} // namespace halmora
