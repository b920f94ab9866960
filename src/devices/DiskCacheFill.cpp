// The disk cache's pool, its need computation, the disk reads and their distribution into
// segments, and the render thread's read.
#include "devices/DirectDiscAccess.h"
#include "devices/DiskCacheInternal.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "devices/RecordUnit.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/store/FileLayer.h"
#include "model/base/ModelHooks.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/projects/ProjektLists.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "osal/SampleConvert.h"
#include "osal/seams/AppServices.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <thread>

namespace halmora
{
using namespace diskcache;

namespace
{
constexpr uint32_t kObjectModeNoMute = 0x100000;
constexpr uint32_t kObjectFlagLooped = 0x40;
constexpr uint32_t kObjectFlag2Excluded = 0x40000;
constexpr uint32_t kObjectFlagChainOff = 0x2000;
constexpr int64_t kTailFrames = 96000;
constexpr int32_t kSettingNoMuteOnOverload = 48;
constexpr int32_t kRecalcDistance = 16000;
constexpr int32_t kFillRecalcDistance = 16000;
constexpr DWORD kProjectDrawLock = 0x40000000;
constexpr DWORD kFillDrawLock = 0x2000;

std::atomic<int32_t> g_renderReaders{0};
std::atomic<bool> g_renderGateShut{false};

int64_t FillSourceEnd(const PlayListEntry* o)
{
    return o->ple_StartZeit - o->ple_SourceStart + (o->ple_SI ? SampleFrames(o->ple_SI) : 0);
}

bool FillObjectUsable(const PlayListEntry* o)
{
    const SampleInfo* s = o->ple_SI;
    return s && !(s->si_Flags & SI_NOT_CACHEABLE) && !(s->si_State & SIS_EXCLUDED) && o->ple_StretchFactor == 1.0f;
}

// The track of the cache's project that lies at timeline `position` on: first object on it.
PlayListEntry* FillFirstObject(SampleInfo* track) { return static_cast<PlayListEntry*>(GetHead(&track->si_Objects)); }
PlayListEntry* FillNextObject(PlayListEntry* o) { return static_cast<PlayListEntry*>(GetSucc(o)); }

// The segment of the sample that holds `frame`; a segment near it in the list (the one before)
// is looked at first: segments are mostly listed in the order of their frames.
CacheSegment* FillSegmentAt(SampleInfo* sample, int64_t frame, CacheSegment* near = nullptr)
{
    if (near)
        for (ListNode* n = GetSucc(near); n; n = nullptr)
        {
            auto* seg = static_cast<CacheSegment*>(n);
            if (frame >= seg->cs_Start && frame < seg->cs_End)
                return seg;
        }
    for (ListNode* n = GetHead(&sample->si_CacheSegs); n; n = GetSucc(n))
    {
        auto* seg = static_cast<CacheSegment*>(n);
        if (frame >= seg->cs_Start && frame < seg->cs_End)
            return seg;
    }
    return nullptr;
}

void FillCountUser(CacheSegment* seg)
{
    DiskCache& dc = GetDiskCache();
    if (seg->cs_Users++ == 0)
        dc.usedCount.fetch_add(1);
    dc.touchedCount.fetch_add(1);
}

// One track's earliest position not in the cache: its need.
void ComputeTrackNeed(ProjektInfo* project, SampleInfo* track, int64_t position)
{
    DiskCache& dc = GetDiskCache();
    const CacheSettings settings = GetCacheSettings();
    const int64_t rate = ProjectRate(project);
    const int64_t window = position + 2 * rate * settings.cachingTime;
    int64_t candidate = INT64_MAX;
    int64_t cursor = position;
    PlayListEntry* o = FillFirstObject(track);
    for (; o; o = FillNextObject(o))
    {
        if (o->ple_EndZeit > position)
            break;
        if (PlayModeAny(project, kPlayModeSkip) && (o->ple_Mode & 1))
            break;
    }
    for (; o; o = FillNextObject(o))
    {
        if (!IsObjectCacheable(o))
            continue;
        o->ple_CacheReadPos = 0;
        int64_t start = o->ple_StartZeit;
        int64_t offset = o->ple_SourceStart;
        if (PlayModeAny(project, kPlayModeSource))
        {
            if (o->ple_Mode & 1)
                continue;
            if (o->ple_Mode & 2)
            {
                start = o->ple_StartZeit - o->ple_SourceStart;
                offset = 0;
            }
        }
        if (window < start)
        {
            track->si_CacheNeedPos = std::min(track->si_CacheNeedPos, window);
            break;
        }
        if (cursor < start)
        {
            if (start >= track->si_CacheNeedPos)
                break;
            track->si_CacheNeedPos = cursor = start;
        }
        SampleInfo* source = o->ple_SI;
        int64_t m = std::min(o->ple_EndZeit, start - offset + SampleFrames(source));
        if (PlayModeAny(project, kPlayModeSkip) && (o->ple_Mode & 1) && o->ple_SourceProjekt)
            m = o->ple_SourceProjekt->pi_Length + start - offset;
        if (const SiExtension* ext = source->si_Extension)
        {
            // A file that is still growing is read as far as it was readable (or recorded since).
            const int64_t readable = std::max(ext->ext_ReadableEnd, ext->ext_ReadableEnd > 0 ? ext->ext_RecordedLen : 0);
            if (readable > 0 && start - offset + readable < m)
                m = start - offset + readable;
        }
        if (cursor >= m)
            continue;
        // Segments that cover the data from the cursor on without a gap.
        int64_t frame = offset + cursor - start;
        CacheSegment* seg = nullptr;
        while ((seg = FillSegmentAt(source, frame, seg)) != nullptr)
        {
            if (dc.dc_InitialPreload.load() && seg->cs_Start - offset + start > dc.dc_Pos.load() + dc.dc_TrackLen)
                break;
            FillCountUser(seg);
            frame = seg->cs_End;
        }
        int64_t u = frame - offset + start;
        if (dc.dc_InitialPreload.load() || dc.dc_IdleCaching.load())
            u = std::min(u, dc.dc_PreloadEnd);
        track->si_CacheNeedPos = u;
        o->ple_CacheReadPos = u;
        if (u < m)
            candidate = std::min(candidate, u);
        if (track->si_CacheNeedPos >= m)
            track->si_CacheNeedPos = project->pi_Length;
    }
    track->si_CacheNeedPos = std::min(track->si_CacheNeedPos, candidate);
}

// Moves n evictable segments (at least) to the free list. List lock held, render gate shut.
void EvictCacheSegments(int32_t n)
{
    DiskCache& dc = GetDiskCache();
    const bool protect = OptionBit(2, kFlags2NoEviction);
    const int64_t pos = dc.dc_Pos.load();
    dc.protectedCount.store(0);
    for (int32_t i = 0; i < dc.segmentCount && (n > 0 || !dc.dc_IdleCaching.load()); ++i)
    {
        CacheSegment* seg = &dc.segments[i];
        if (!seg->cs_Sample || seg->cs_Users > 0)
            continue;
        const int64_t last = seg->cs_LastUse.load(std::memory_order_relaxed);
        if (protect && last >= pos - dc.dc_HalfWindow && last < pos + dc.dc_HalfWindow)
        {
            dc.protectedCount.fetch_add(1);
            continue;
        }
        if (n <= 0)
            continue;
        Remove_NoProtection(seg, &seg->cs_Sample->si_CacheSegCount, -2);
        seg->cs_Sample = nullptr;
        AddTailLocked(&dc.freeList, seg, &dc.freeCount, -2);
        --n;
    }
}

// The track the next read is for: the earliest need, heard tracks before unheard ones.
SampleInfo* ChooseTrack(ProjektInfo* project, int64_t* need)
{
    DiskCache& dc = GetDiskCache();
    const int64_t rate = ProjectRate(project);
    const int64_t unheard = rate * GetCacheSettings().cachingTime / 2;
    SampleInfo* chosen = nullptr;
    bool chosenHeard = false;
    int64_t best = INT64_MAX;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
    {
        auto* t = static_cast<SampleInfo*>(n);
        const bool heard = !EngineClient().trackSilent(project, t, -1);
        const int64_t key = t->si_CacheNeedPos + (heard ? 0 : unheard);
        if (key < best || (heard && !chosenHeard && chosen &&
                           (t->si_CacheNeedPos == best || dc.dc_InitialPreload.load())))
        {
            best = t->si_CacheNeedPos;
            chosen = t;
            chosenHeard = heard;
        }
    }
    *need = best;
    return chosen;
}

// The first object of the track that the read at `need` is for.
PlayListEntry* ChooseObject(SampleInfo* track, int64_t need)
{
    DiskCache& dc = GetDiskCache();
    for (PlayListEntry* o = FillFirstObject(track); o; o = FillNextObject(o))
    {
        if (o->ple_StartZeit > need || need >= std::min(o->ple_EndZeit, FillSourceEnd(o) + kTailFrames))
            continue;
        if (dc.dc_InitialPreload.load() && need >= dc.dc_PreloadEnd)
            continue;
        if (o->ple_CacheReadPos != need || !FillObjectUsable(o))
            continue;
        return o;
    }
    return nullptr;
}

int64_t FillTail(const PlayListEntry* o)
{
    if (o->ple_EffectCount > 0 && !(o->ple_Flags & kObjectFlagChainOff))
        return kTailFrames;
    return std::max<int64_t>(o->ple_SavedFadeInLen, 0) + std::max<int64_t>(o->ple_SavedFadeOutLen, 0);
}

// Reads frames [sourcePos, sourcePos + d) of the object's source into the staging buffer.
int32_t StageRead(SampleInfo* source, int64_t sourcePos, int64_t d, LockListAccess& listLock)
{
    DiskCache& dc = GetDiskCache();
    SiExtension* ext = source->si_Extension;
    const int64_t frameBytes = SampleFrameBytes(source);
    const int64_t bytes = frameBytes * d;
    if (ext->ext_PartCount > 1)
    {
        // Split files are read through the sample store (which finds the parts).
        const int64_t want = std::min(bytes, dc.dc_StagingSize) / frameBytes * frameBytes;
        dc.dc_StagedSample = source;
        dc.dc_StagedPos = sourcePos * frameBytes;
        dc.dc_StagedSkip = 0;
        listLock.Unlock();
        const int64_t got = ReadSampleFileData(source, dc.dc_Staging, dc.dc_StagedPos, want, 1, nullptr);
        dc.dc_StagedBytes = std::max<int64_t>(got, 0) / frameBytes * frameBytes;
        dc.dc_Reads.fetch_add(1);
        return dc.dc_StagedBytes > 0 ? 1 : 0;
    }
    if (!ext->ext_hTrackSpeed)
        ext->ext_hTrackSpeed = OpenTrackSpeedHandle(ext->ext_FileName, false);
    auto* handle = static_cast<UnbufferedFile*>(ext->ext_hTrackSpeed);
    if (!handle)
        return 0;
    if (!dc.dc_Streaming.load() && !dc.dc_InitialPreload.load() && !dc.dc_IdleCaching.load() && !dc.dc_Offline.load())
        return 0;
    const int64_t dataOffset = std::max<LONG>(ext->ext_DataOffset, 0);
    int64_t sector = GetSectorSize(ext->ext_FileName);
    if (sector < 32 || sector > dc.dc_StagingSize / 4)
        sector = 512;
    const int64_t at = frameBytes * sourcePos + dataOffset;
    const int64_t readPos = at / sector * sector;
    const int64_t length = std::min(bytes / sector * sector + 2 * sector, dc.dc_StagingSize / sector * sector);
    if (readPos < dataOffset)
    {
        dc.dc_StagedSkip = dataOffset - readPos;
        dc.dc_StagedPos = 0;
    }
    else
    {
        const int64_t into = (readPos - dataOffset) % frameBytes;
        dc.dc_StagedSkip = into ? frameBytes - into : 0;
        dc.dc_StagedPos = readPos - dataOffset + dc.dc_StagedSkip;
    }
    dc.dc_StagedSample = source;
    listLock.Unlock();
    const int64_t got = std::max<int64_t>(handle->ReadAt(dc.dc_Staging, length, readPos), 0);
    const int64_t usable = std::max<int64_t>(got - dc.dc_StagedSkip, 0) / frameBytes * frameBytes;
    if (got < length && got < at - readPos + bytes)
    {
        const int64_t end = (dc.dc_StagedPos + usable) / frameBytes;
        ext->ext_ReadableEnd = end >= SampleFrames(source) ? 0 : end;
    }
    else
        ext->ext_ReadableEnd = 0;
    dc.dc_StagedBytes = usable;
    dc.dc_Reads.fetch_add(1);
    return usable > 0 ? 1 : 0;
}

// Copies frames of a segment into the render's destination.
void CopyOut(const SampleInfo* sample, const uint8_t* from, int64_t frames, void* dst, int64_t dstValue, bool to16)
{
    const int32_t channels = std::max<LONG>(sample->si_Channels, 1);
    const int32_t values = static_cast<int32_t>(frames * channels);
    if (sample->si_Flags & SI_PACKED_24)
    {
        if (to16)
        {
            auto* out = static_cast<int16_t*>(dst) + dstValue;
            for (int32_t v = 0; v < values; ++v)
                out[v] = static_cast<int16_t>(from[3 * v + 1] | (from[3 * v + 2] << 8));
        }
        else
            Int24ToFloat(static_cast<float*>(dst) + dstValue, from, values * 3);
        return;
    }
    const int32_t format = std::max<LONG>(sample->si_FileValueSize, 1);
    if (!to16)
    {
        StoredValuesToFloat(static_cast<float*>(dst) + dstValue, from, values, format);
        return;
    }
    auto* out = static_cast<int16_t*>(dst) + dstValue;
    if (format == 2)
        std::memcpy(out, from, static_cast<size_t>(values) * 2);
    else if (format == 4)
        for (int32_t v = 0; v < values; ++v)
        {
            float f;
            std::memcpy(&f, from + 4 * v, 4);
            out[v] = static_cast<int16_t>(std::clamp(f * 32768.0f, -32768.0f, 32767.0f));
        }
    else
        for (int32_t v = 0; v < values; ++v)
            out[v] = static_cast<int16_t>(static_cast<int8_t>(from[v]) * 256);
}

void FadeIn(void* dst, int32_t values, int32_t rate, bool to16)
{
    const int32_t n = std::max(std::min(values, rate / 16), 1);
    for (int32_t v = 0; v < n; ++v)
    {
        const int32_t gain = static_cast<int32_t>(static_cast<int64_t>(v) * 65535 / n);
        if (to16)
        {
            auto* s = static_cast<int16_t*>(dst) + v;
            *s = static_cast<int16_t>((*s * gain) / 65536);
        }
        else
            static_cast<float*>(dst)[v] *= static_cast<float>(gain) / 65536.0f;
    }
}
} // namespace

namespace diskcache
{
bool EnterRenderGate()
{
    g_renderReaders.fetch_add(1);
    if (g_renderGateShut.load())
    {
        g_renderReaders.fetch_sub(1);
        return false;
    }
    return true;
}
void LeaveRenderGate() { g_renderReaders.fetch_sub(1); }

RenderGateShut::RenderGateShut()
{
    g_renderGateShut.store(true);
    while (g_renderReaders.load() != 0)
        std::this_thread::yield();
}
RenderGateShut::~RenderGateShut() { g_renderGateShut.store(false); }
} // namespace diskcache

bool IsObjectCacheable(const PlayListEntry* o)
{
    if (!o || !FillObjectUsable(o) || (o->ple_Flags & kObjectFlagLooped) || (o->ple_Flags2 & kObjectFlag2Excluded))
        return false;
    // Sources read by a format's decoder are not cached: their reader is not in the tree yet.
    return !(o->ple_SI->si_Flags & SI_DECODED) && o->ple_SI->si_Extension != nullptr;
}

// ---- pool ---------------------------------------------------------------------------------------
int32_t AllocateCachePool(int64_t bytes)
{
    DiskCache& dc = GetDiskCache();
    const int32_t count = static_cast<int32_t>((bytes / kCacheSegmentBytes + 3) / 4 * 4);
    if (dc.dc_Streaming.load() || !CacheThreadRuns())
        return 0;
    if (count == dc.segmentCount && dc.segments)
        return 1;
    WaitForCacheIdle(1000);
    if (dc.poolCapacity < count)
    {
        FreeCachePool();
        auto* segments = new (std::nothrow) CacheSegment[static_cast<size_t>(std::max(count, 1))];
        auto* block = static_cast<uint8_t*>(AllocateAlignedBuffer(static_cast<int64_t>(count) * kCacheSegmentBytes));
        if (!segments || !block)
        {
            delete[] segments;
            FreeAlignedBuffer(block);
            return 0;
        }
        // The memory is committed now, not page by page while playback runs.
        std::memset(block, 0, static_cast<size_t>(count) * kCacheSegmentBytes);
        dc.segments = segments;
        dc.largeBlock = block;
        dc.poolCapacity = count;
        for (int32_t i = 0; i < count; ++i)
        {
            dc.segments[i].cs_Data = block + static_cast<int64_t>(i) * kCacheSegmentBytes;
            dc.segments[i].cs_Sample = nullptr;
        }
    }
    dc.segmentCount = count;
    ResetCachePool();
    return 1;
}

// Every listed segment leaves its sample's list (list lock held, render gate shut).
void FillUnlinkAllSegments()
{
    DiskCache& dc = GetDiskCache();
    for (int32_t i = 0; i < dc.poolCapacity; ++i)
        if (CacheSegment* seg = &dc.segments[i]; seg->cs_Sample)
        {
            Remove_NoProtection(seg, &seg->cs_Sample->si_CacheSegCount, -2);
            seg->cs_Sample = nullptr;
        }
    InitList(&dc.freeList, &dc.freeCount);
}

void diskcache::FreeCachePool()
{
    DiskCache& dc = GetDiskCache();
    LockListAccess lock(true, kCacheListLock);
    RenderGateShut shut;
    FillUnlinkAllSegments();
    delete[] dc.segments;
    FreeAlignedBuffer(dc.largeBlock);
    dc.segments = nullptr;
    dc.largeBlock = nullptr;
    dc.poolCapacity = dc.segmentCount = dc.freeCount = 0;
    dc.usedCount.store(0);
}

void ResetCachePool()
{
    DiskCache& dc = GetDiskCache();
    LockListAccess lock(true, kCacheListLock);
    RenderGateShut shut;
    FillUnlinkAllSegments();
    for (int32_t i = 0; i < dc.segmentCount; ++i)
    {
        CacheSegment* seg = &dc.segments[i];
        seg->cs_Users = 0;
        seg->cs_Start = seg->cs_End = 0;
        seg->cs_LastUse.store(INT64_MAX);
        AddTailLocked(&dc.freeList, seg, &dc.freeCount, -2);
    }
    dc.freeCount = dc.segmentCount;
    dc.usedCount.store(0);
    dc.protectedCount.store(0);
}

void ComputeReadBlock()
{
    DiskCache& dc = GetDiskCache();
    const CacheSettings s = GetCacheSettings();
    if (dc.dc_Offline.load())
    {
        dc.dc_ReadBlock.store(dc.dc_TrackLen * s.readPageReserve / 120);
        return;
    }
    int64_t base = dc.dc_TrackLen;
    if (OptionBit(2, kFlags2NoEviction))
        base -= dc.dc_HalfWindow;
    const int64_t reserve = s.readPageReserve - (dc.dc_FromCd || dc.dc_FromNetwork ? 10 : 0);
    dc.dc_ReadBlock.store(base * reserve / 120);
}

// ---- needs --------------------------------------------------------------------------------------------
void ComputeCacheNeeds(ProjektInfo* project, int64_t position, bool secondPass)
{
    DiskCache& dc = GetDiskCache();
    if (!project)
        return;
    if (!secondPass)
    {
        for (int32_t i = 0; i < dc.segmentCount; ++i)
            dc.segments[i].cs_Users = 0;
        dc.usedCount.store(0);
    }
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
    {
        auto* t = static_cast<SampleInfo*>(n);
        t->si_CacheNeedPos = project->pi_Length;
        if (IsTrackCached(project, t) && !(dc.dc_Offline.load() && IsTrackMutedOffline(t)))
            ComputeTrackNeed(project, t, position);
    }
    dc.dc_LastNeedPos.store(position);
}

// ---- fill ---------------------------------------------------------------------------------------------
int32_t FillCacheStep(int64_t position)
{
    DiskCache& dc = GetDiskCache();
    ProjektInfo* project = dc.dc_Project.load();
    if (dc.dc_StagedBytes > 0 || !project || !IsListedPlayProject(project) || (project->pi_DrawLock & kFillDrawLock) ||
        !dc.dc_Staging)
        return 0;
    LockListAccess lock(true, kCacheListLock);
    int64_t rangeStart = 0, rangeEnd = 0;
    EditRange(project, &rangeStart, &rangeEnd);
    if (position == -1)
        position = rangeStart;
    SampleInfo* track = nullptr;
    int64_t need = 0;
    for (bool secondPass = false;; secondPass = true)
    {
        // While streaming, the needs follow each read (the read below moves them on); they are
        // computed again once the position moved on by a recalculation distance (or jumped).
        const uint64_t moved = static_cast<uint64_t>(position - dc.dc_LastComputedPos);
        if (!dc.dc_Streaming.load() || secondPass || moved >= static_cast<uint64_t>(kFillRecalcDistance) ||
            dc.dc_LastComputedPos < 0)
        {
            ComputeCacheNeeds(project, position, secondPass);
            dc.dc_LastComputedPos = position;
        }
        track = ChooseTrack(project, &need);
        if (!track || EngineClient().nonAudioTrack(track))
            return 0;
        if (dc.dc_Offline.load() && IsTrackMutedOffline(track))
            return 0;
        if (!IsTrackCached(project, track))
            return 0;
        if (!PlayModeAny(project, kPlayModeWrap) && need >= rangeEnd && !secondPass && rangeStart < position)
        {
            position = rangeStart;
            continue;
        }
        break;
    }
    PlayListEntry* o = ChooseObject(track, need);
    if (!o)
        return 0;
    if ((dc.dc_InitialPreload.load() || dc.dc_IdleCaching.load()) && need >= dc.dc_PreloadEnd)
        return 0;
    SampleInfo* source = o->ple_SI;
    int64_t readableEnd = std::min(o->ple_EndZeit, FillSourceEnd(o));
    if (GetRecordSession().recordRunning.load() && source->si_Extension && source->si_Extension->ext_RecordedLen > 0)
        readableEnd = std::min(readableEnd, o->ple_StartZeit - o->ple_SourceStart + source->si_Extension->ext_RecordedLen);
    int64_t d = std::min(dc.dc_ReadBlock.load(), readableEnd - need);
    if (!PlayModeAny(project, kPlayModeWrap) && rangeEnd - need < d)
        d = rangeEnd - need + FillTail(o);
    if (d <= 0)
        return 0;
    const int64_t readBlock = dc.dc_ReadBlock.load();
    if (readBlock < dc.dc_MaxReadBlock && dc.dc_Reads.load() > dc.dc_TracksForSizing && dc.dc_TracksForSizing > 0 &&
        dc.dc_Streaming.load())
        dc.dc_ReadBlock.store(std::min(readBlock + (readBlock / dc.dc_TracksForSizing) / 8, dc.dc_MaxReadBlock));
    if (!source->si_Extension)
        return 0;
    d = std::min(d, dc.dc_StagingSize / SampleFrameBytes(source));
    const int64_t sourcePos = need - o->ple_StartZeit + o->ple_SourceStart;
    track->si_CacheNeedPos += d;
    o->ple_CacheReadPos += d;
    return StageRead(source, sourcePos, d, lock);
}

int32_t DistributeStagedRead()
{
    DiskCache& dc = GetDiskCache();
    if (dc.dc_StagedBytes <= 0 || !dc.segments)
        return 0;
    const bool idle = dc.dc_IdleCaching.load();
    if (!idle && static_cast<int64_t>(dc.segmentCount - dc.usedCount.load()) * kCacheSegmentBytes < dc.dc_StagedBytes)
        return 0;
    SampleInfo* sample = dc.dc_StagedSample;
    LockListAccess lock(true, kCacheListLock);
    const int32_t needed = static_cast<int32_t>((dc.dc_StagedBytes + kCacheSegmentBytes - 1) / kCacheSegmentBytes);
    if (dc.freeCount < needed)
    {
        RenderGateShut shut;
        EvictCacheSegments(needed - dc.freeCount);
    }
    if (dc.freeCount < needed && (!idle || dc.freeCount == 0))
        return 0;
    if (!sample || (sample->si_State & SIS_EXCLUDED))
    {
        dc.dc_StagedBytes = 0;
        return 0;
    }
    const int64_t frameBytes = SampleFrameBytes(sample);
    const uint8_t* data = dc.dc_Staging + dc.dc_StagedSkip;
    int64_t remaining = std::min(dc.dc_StagedBytes, dc.dc_StagingSize - dc.dc_StagedSkip);
    int64_t frame = dc.dc_StagedPos / frameBytes;
    int32_t filled = 0;
    // Segments are filled off the lists and linked in one short step, so a render thread is kept
    // out only for the links.
    CacheSegment* made[64];
    int32_t madeCount = 0;
    auto link = [&] {
        if (madeCount == 0)
            return;
        RenderGateShut shut;
        for (int32_t k = 0; k < madeCount; ++k)
            AddTailLocked(&sample->si_CacheSegs, made[k], &sample->si_CacheSegCount, -2);
        madeCount = 0;
    };
    while (remaining >= frameBytes)
    {
        if (CacheSegment* have = FillSegmentAt(sample, frame))
        {
            FillCountUser(have);
            const int64_t skip = std::min(have->cs_End - frame, remaining / frameBytes);
            frame += skip;
            data += skip * frameBytes;
            remaining -= skip * frameBytes;
            continue;
        }
        auto* seg = static_cast<CacheSegment*>(RemHead_NoProtection(&dc.freeList, &dc.freeCount, -2));
        if (!seg)
            break;
        int64_t k = std::min<int64_t>(remaining, kCacheSegmentBytes) / frameBytes;
        // A segment does not reach into a range another segment of the sample holds.
        for (ListNode* n = GetHead(&sample->si_CacheSegs); n; n = GetSucc(n))
        {
            const auto* other = static_cast<const CacheSegment*>(n);
            if (other->cs_Start > frame)
                k = std::min(k, other->cs_Start - frame);
        }
        for (int32_t m = 0; m < madeCount; ++m)
            if (made[m]->cs_Start > frame)
                k = std::min(k, made[m]->cs_Start - frame);
        std::memcpy(seg->cs_Data, data, static_cast<size_t>(k * frameBytes));
        seg->cs_Sample = sample;
        seg->cs_Start = frame;
        seg->cs_End = frame + k;
        seg->cs_Users = 1;
        seg->cs_LastUse.store(INT64_MAX);
        dc.usedCount.fetch_add(1);
        dc.touchedCount.fetch_add(1);
        made[madeCount++] = seg;
        if (madeCount == 64)
            link();
        ++filled;
        frame += k;
        data += k * frameBytes;
        remaining -= k * frameBytes;
    }
    link();
    dc.dc_StagedBytes = 0;
    return filled > 0 ? 1 : 0;
}

// ---- the render thread ------------------------------------------------------------------------------
int32_t ReadFromDiskCache(ProjektInfo* project, SampleInfo* track, SampleInfo* sample, PlayListEntry* object,
                          int64_t sourcePos, int32_t valueCount, void* dst, int32_t want16Bit)
{
    DiskCache& dc = GetDiskCache();
    if (OptionBit(6, kFlags6CacheOff) || !project || project != dc.dc_Project.load() ||
        (!dc.dc_Streaming.load() && !dc.dc_Offline.load()) || !dc.segments || !sample || !dst || valueCount <= 0 ||
        !IsObjectCacheable(object) || object->ple_SI != sample || (project->pi_DrawLock & kProjectDrawLock))
        return 0;
    const int32_t channels = std::max<LONG>(sample->si_Channels, 1);
    int64_t frames = valueCount / channels;
    const float speed = object->ple_StretchFactor;
    const int64_t trackPos = (speed != 0.0f ? static_cast<int64_t>(sourcePos / speed) : sourcePos) +
                             object->ple_StartZeit - object->ple_SourceStart;
    if (track)
        track->si_CachePlayPos = trackPos;
    const bool to16 = want16Bit != 0;
    int64_t frame = sourcePos;
    int64_t doneValues = 0;
    bool miss = false;
    if (!EnterRenderGate())
        miss = true;
    else
    {
        const int64_t frameBytes = SampleFrameBytes(sample);
        CacheSegment* seg = nullptr;
        while (frames > 0)
        {
            seg = FillSegmentAt(sample, frame, seg);
            if (!seg)
            {
                miss = true;
                break;
            }
            const int64_t n = std::min(seg->cs_End - frame, frames);
            CopyOut(sample, seg->cs_Data + (frame - seg->cs_Start) * frameBytes, n, dst, doneValues, to16);
            seg->cs_LastUse.store(trackPos, std::memory_order_relaxed);
            frame += n;
            frames -= n;
            doneValues += n * channels;
        }
        LeaveRenderGate();
    }
    if (!miss)
    {
        if (track && (track->si_State & SIS_CACHE_FADE_IN))
        {
            track->si_State &= ~SIS_CACHE_FADE_IN;
            FadeIn(dst, valueCount, ProjectRate(project), to16);
        }
        return 1;
    }
    dc.dc_Misses.fetch_add(1);
    const int32_t load = dc.dc_DiskLoad.load();
    if (dc.dc_TracksForSizing > 4 && !PlayModeAny(project, kPlayModeSpecial) && !dc.dc_Offline.load() &&
        (load > 90 || load == -1) && halmora::model::Hooks().factorSetting(kSettingNoMuteOnOverload) == 0 &&
        !(object->ple_Mode & kObjectModeNoMute))
    {
        dc.dc_Overload.store(true);
        if (!dc.dc_ShowNone.load())
            dc.dc_Dropout.store(true);
        if (dc.dc_TracksForSizing >= 16)
            dc.dc_ReadBlock.store(dc.dc_MaxReadBlock);
        const size_t bytes = static_cast<size_t>(valueCount - doneValues) * (to16 ? 2 : 4);
        std::memset(static_cast<uint8_t*>(dst) + doneValues * (to16 ? 2 : 4), 0, bytes);
        if (track)
            track->si_State |= SIS_CACHE_FADE_IN;
        return 1;
    }
    if (track)
        track->si_State &= ~SIS_CACHE_FADE_IN;
    return 0;
}

int32_t ReadFromDiskCacheForRender(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int64_t sourcePos,
                                   int32_t values, float* dst)
{
    return object ? ReadFromDiskCache(project, track, object->ple_SI, object, sourcePos, values, dst, 0) : 0;
}


void UpdateCachePosition(ProjektInfo* project, int64_t position)
{
    DiskCache& dc = GetDiskCache();
    if (!project || project != dc.dc_Project.load() || (!dc.dc_Streaming.load() && !dc.dc_Offline.load()))
        return;
    int64_t rangeStart = 0, rangeEnd = 0;
    EditRange(project, &rangeStart, &rangeEnd);
    int64_t pos = position;
    if (!PlayModeAny(project, kPlayModeWrap) && pos >= rangeEnd && rangeEnd > rangeStart)
        pos = position + rangeStart - rangeEnd;
    dc.dc_Pos.store(pos);
    if (dc.dc_Offline.load())
    {
        for (int32_t round = 0; round <= dc.dc_Tracks; ++round)
        {
            const int32_t a = DistributeStagedRead();
            const int32_t b = FillCacheStep(pos);
            if (!a && !b)
                break;
        }
        return;
    }
    if (dc.dc_StagedBytes <= 0)
    {
        WakeCacheThread();
        return;
    }
    const uint64_t moved = static_cast<uint64_t>(pos - dc.dc_LastNeedPos.load());
    if (moved < static_cast<uint64_t>(kRecalcDistance))
        return;
    {
        LockListAccess lock(true, kCacheListLock);
        ComputeCacheNeeds(project, pos, false);
        int64_t smallest = INT64_MAX;
        for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
            smallest = std::min(smallest, static_cast<SampleInfo*>(n)->si_CacheNeedPos);
        if (!PlayModeAny(project, kPlayModeWrap) && smallest >= rangeEnd && rangeStart < pos)
            ComputeCacheNeeds(project, rangeStart, true);
    }
    WakeCacheThread();
}

void LocateDiskCache(ProjektInfo* project, int64_t position)
{
    DiskCache& dc = GetDiskCache();
    if (position == dc.dc_Pos.load() || !project || project != dc.dc_Project.load() || project->pi_Kind != PI_KIND_ZEZ ||
        !dc.dc_IdleCaching.load() || OptionBit(2, kFlags2NoIdleCaching))
        return;
    halmora::seams::App().statusPaneText(1, "", 0);
    SetCacheTrackPositions(project, position);
    {
        LockListAccess lock(true, kCacheListLock);
        for (int32_t i = 0; i < dc.segmentCount; ++i)
            dc.segments[i].cs_Users = 0;
    }
    dc.protectedCount.store(0);
    dc.usedCount.store(0);
    dc.dc_Pos.store(position);
    dc.dc_PreloadEnd = position + dc.dc_TrackLen;
    WakeCacheThread();
}

void SetCacheTrackPositions(ProjektInfo* project, int64_t position)
{
    ProjektInfo* p = GetDiskCache().dc_Project.load();
    if (!p || p != project)
        return;
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        static_cast<SampleInfo*>(n)->si_CachePlayPos = position;
}

CacheTrackFacts ExamineCacheTracks(ProjektInfo* project)
{
    CacheTrackFacts f;
    if (!project)
        return f;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
    {
        auto* t = static_cast<SampleInfo*>(n);
        if (!IsTrackCached(project, t))
            continue;
        bool counted = false;
        for (PlayListEntry* o = FillFirstObject(t); o; o = FillNextObject(o))
        {
            SampleInfo* s = o->ple_SI;
            if (!s)
                continue;
            counted = true;
            f.maxFrameBytes = std::max(f.maxFrameBytes, SampleFrameBytes(s));
            if (s->si_Flags & SI_DECODED)
                f.hasDecoded = true;
            if (s->si_Extension && s->si_Extension->ext_FileName[0] == '\\')
                f.fromNetwork = true;
        }
        if (counted)
            ++f.tracks;
    }
    f.forSizing = f.tracks + (f.fromCd && !f.hasDecoded ? 8 : 0);
    return f;
}

void CountCacheTracks(ProjektInfo* project, int64_t position)
{
    DiskCache& dc = GetDiskCache();
    const CacheTrackFacts f = ExamineCacheTracks(project);
    dc.dc_Tracks = f.tracks;
    dc.dc_TracksForSizing = f.forSizing;
    dc.dc_MaxFrameBytes = f.maxFrameBytes;
    dc.dc_FromCd = f.fromCd;
    dc.dc_FromNetwork = f.fromNetwork;
    dc.dc_HasDecoded = f.hasDecoded;
    if (!project)
        return;
    for (ListNode* n = GetHead(&project->pi_Tracks); n; n = GetSucc(n))
    {
        static_cast<SampleInfo*>(n)->si_CachePlayPos = position;
        static_cast<SampleInfo*>(n)->si_CacheNeedPos = position;
    }
}

void diskcache::FreeSampleSegments(SampleInfo* sample)
{
    DiskCache& dc = GetDiskCache();
    RenderGateShut shut;
    while (ListNode* n = RemHead_NoProtection(&sample->si_CacheSegs, &sample->si_CacheSegCount, -2))
    {
        auto* seg = static_cast<CacheSegment*>(n);
        if (seg->cs_Users > 0)
            dc.usedCount.fetch_sub(1);
        seg->cs_Users = 0;
        seg->cs_Sample = nullptr;
        AddTailLocked(&dc.freeList, seg, &dc.freeCount, -2);
    }
    if (dc.dc_StagedSample == sample)
    {
        dc.dc_StagedBytes = 0;
        dc.dc_StagedSample = nullptr;
    }
}
} // namespace halmora
