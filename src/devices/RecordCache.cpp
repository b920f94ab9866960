// The record cache: queued take blocks, the write turns of the cache thread, the 24-bit path and
// the take headers that follow every turn.
#include "devices/RecordCache.h"
#include "osal/PathUtils.h"

#include "devices/DeviceOptions.h"
#include "devices/DeviceServices.h"
#include "devices/EngineClient.h"
#include "devices/DirectDiscAccess.h"
#include "devices/DiskCache.h"
#include "devices/RecordUnit.h"
#include "model/base/EngineLocks.h"
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/store/PagedMemory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleOverview.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/records/SiExtension.h"
#include "osal/LogWriter.h"
#include "platform/base/WinFormat.h"
#include "platform/files/Mmio.h"
#include "platform/kernel/Time.h"
#include "osal/seams/AppServices.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace halmora
{
namespace
{
constexpr int32_t kRecordListLock = 4;
constexpr int32_t kRecordLock = 6;
constexpr int32_t kEntryMemType = 22;
constexpr int64_t kReservePerTrack = 0x400000;
constexpr int64_t kWriteAtOnce = 0x20000000;
constexpr int64_t kTurnThreshold = 0x80000;
constexpr uint32_t kTurnAgeMs = 250;
constexpr int64_t kMinRecordPage = 0x200000;
constexpr int64_t kPleaseWaitBytes = 0x400001;
constexpr int32_t kSettingBypassRecordDithering = 168;
constexpr int32_t kSettingOld24BitRecordWriting = 189;

// What the cache knows of one take: how much of it lies in its file, where its header keeps
// the sizes, and the packed 24-bit rest of its last turn.
struct RecordTake
{
    SampleInfo* sample = nullptr;
    int64_t pending = 0;     // bytes queued, as queued
    uint32_t queuedSince = 0; // when the oldest queued byte came (ms)
    // End of the data in the file (file bytes after the header). Written under the record lock
    // by the turn that wrote the bytes; read by others under the list lock only.
    std::atomic<int64_t> writtenEnd{0};
    int64_t headerEnd = -1;  // what the header's sizes say
    // the header layout, read once
    bool layoutRead = false;
    bool layoutOk = false;
    bool rf64 = false;
    int64_t dataSizeAt = 0;  // the "data" chunk's size field
    int64_t ds64At = -1;     // the "ds64" chunk (RF64), or a "JUNK" reserve that can become one
    bool reserveIsJunk = false;
    bool sizeCapLogged = false;
    UnbufferedFile headerFile; // buffered
    // the 24-bit carry: file bytes that wait for the next turn
    // carryLen is written under the record lock and read under the list lock (is a take due?).
    int64_t carryPos = 0;
    std::atomic<int32_t> carryLen{0};
    std::vector<uint8_t> carry;
    // The overview follows the data in whole groups of 128 frames; a group that a block leaves
    // incomplete waits here for the values of the next block (under the record lock).
    int64_t overviewNext = -1; // the audio value after the last one seen
    int32_t overviewCarried = 0;
    alignas(8) uint8_t overviewCarry[2 * kOverviewBucket * 4] = {};
};

struct RecordList
{
    RecordCacheEntry* head = nullptr;
    RecordCacheEntry* tail = nullptr;
    int32_t count = 0;

    void Append(RecordCacheEntry* e) { InsertBefore(e, nullptr); }
    void InsertBefore(RecordCacheEntry* e, RecordCacheEntry* before)
    {
        e->rce_Succ = before;
        e->rce_Pred = before ? before->rce_Pred : tail;
        (e->rce_Pred ? e->rce_Pred->rce_Succ : head) = e;
        (before ? before->rce_Pred : tail) = e;
        ++count;
    }
    void Unlink(RecordCacheEntry* e)
    {
        (e->rce_Pred ? e->rce_Pred->rce_Succ : head) = e->rce_Succ;
        (e->rce_Succ ? e->rce_Succ->rce_Pred : tail) = e->rce_Pred;
        e->rce_Succ = e->rce_Pred = nullptr;
        --count;
    }
};

struct RecordCacheState
{
    RecordList queue;
    RecordList free;
    std::atomic<int64_t> pending{0};
    std::atomic<int32_t> writeErrors{0};
    std::atomic<int64_t> writeMs{0};
    uint8_t* page = nullptr; // under the record lock
    int64_t pageSize = 0;
    std::vector<std::unique_ptr<RecordTake>> takes; // under the list lock
    bool noReaderLogged = false;
    std::atomic<int64_t> writeAtOnce{kWriteAtOnce}; // queued bytes above which blocks go straight to the file
};
RecordCacheState g_record;

int32_t EntryBytes(int32_t len) { return static_cast<int32_t>(sizeof(RecordCacheEntry)) + len; }

RecordCacheEntry* NewEntry(int32_t len)
{
    auto* e = static_cast<RecordCacheEntry*>(MyGlobalAllocMemPtr(EntryBytes(len), kEntryMemType));
    if (e)
    {
        e->rce_Succ = e->rce_Pred = nullptr;
        e->rce_Len = len;
        e->rce_Flags = 0;
    }
    return e;
}
void FreeEntry(RecordCacheEntry* e) { MyGlobalFreeMemPtr(e, EntryBytes(e->rce_Len), kEntryMemType); }

// Under the list lock.
RecordTake* FindTake(const SampleInfo* sample)
{
    for (auto& t : g_record.takes)
        if (t->sample == sample)
            return t.get();
    return nullptr;
}
RecordTake* EnsureTake(SampleInfo* sample)
{
    if (RecordTake* t = FindTake(sample))
        return t;
    g_record.takes.push_back(std::make_unique<RecordTake>());
    g_record.takes.back()->sample = sample;
    return g_record.takes.back().get();
}

void ExtendWritten(RecordTake* take, int64_t end)
{
    if (end > take->writtenEnd.load())
        take->writtenEnd.store(end);
}

void CountPending(RecordTake* take, SampleInfo* sample, int64_t delta)
{
    if (take->pending <= 0 && delta > 0)
        take->queuedSince = GetTickCount();
    take->pending += delta;
    g_record.pending.fetch_add(delta);
    if (SiExtension* ext = sample->si_Extension)
        ext->ext_RecordPending = static_cast<LONG>(std::min<int64_t>(take->pending, INT32_MAX));
}

bool BypassDithering() { return halmora::model::Hooks().factorSetting(kSettingBypassRecordDithering) != 0; }

void LogLine(const char* text, bool header) { WriteLogFile(text, header ? 1 : 0); }

// ---- the take header -------------------------------------------------------------------------------
uint32_t ReadLe32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe64(uint8_t* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void ReadTakeLayout(RecordTake* take, const SiExtension* ext)
{
    take->layoutRead = true;
    if (!take->headerFile.IsOpen() && !take->headerFile.Open(ext->ext_FileName, UnbufferedFile::kReadWrite, false, false))
        return;
    uint8_t head[4096];
    const int64_t got = take->headerFile.ReadAt(head, sizeof head, 0);
    if (got < 12 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return;
    take->rf64 = std::memcmp(head, "RF64", 4) == 0;
    if (!take->rf64 && std::memcmp(head, "RIFF", 4) != 0)
        return;
    for (int64_t at = 12; at + 8 <= got;)
    {
        const uint32_t size = ReadLe32(head + at + 4);
        if (std::memcmp(head + at, "ds64", 4) == 0 || (std::memcmp(head + at, "JUNK", 4) == 0 && size >= 28 && at == 12))
        {
            take->ds64At = at;
            take->reserveIsJunk = std::memcmp(head + at, "JUNK", 4) == 0;
        }
        if (std::memcmp(head + at, "data", 4) == 0)
        {
            take->dataSizeAt = at + 4;
            take->layoutOk = at + 8 == ext->ext_DataOffset || ext->ext_DataOffset <= 0;
            return;
        }
        at += 8 + size + (size & 1);
    }
}

// The header's sizes up to the bytes the file holds: a killed program leaves a readable take.
void PatchTakeHeader(RecordTake* take, SampleInfo* sample)
{
    const SiExtension* ext = sample->si_Extension;
    if (!ext || take->writtenEnd == take->headerEnd)
        return;
    if (!take->layoutRead)
        ReadTakeLayout(take, ext);
    if (!take->layoutOk)
        return;
    const int64_t dataOffset = take->dataSizeAt + 4;
    const int64_t data = take->writtenEnd;
    const int64_t riff = dataOffset + data - 8;
    uint8_t word[8];
    if (!take->rf64 && riff > 0xFFFFFFFFll && take->ds64At > 0 && take->reserveIsJunk)
    {
        // The reserve becomes the "ds64" chunk; its values first, the ids last.
        uint8_t ds64[28] = {};
        PutLe64(ds64 + 0, static_cast<uint64_t>(riff));
        PutLe64(ds64 + 8, static_cast<uint64_t>(data));
        take->headerFile.WriteAt(ds64, 24, take->ds64At + 8);
        PutLe32(word, 0xFFFFFFFFu);
        take->headerFile.WriteAt(word, 4, take->dataSizeAt);
        take->headerFile.WriteAt(word, 4, 4);
        take->headerFile.WriteAt("ds64", 4, take->ds64At);
        take->headerFile.WriteAt("RF64", 4, 0);
        take->rf64 = true;
        take->reserveIsJunk = false;
    }
    else if (take->rf64 && take->ds64At > 0)
    {
        PutLe64(word, static_cast<uint64_t>(riff));
        take->headerFile.WriteAt(word, 8, take->ds64At + 8);
        PutLe64(word, static_cast<uint64_t>(data));
        take->headerFile.WriteAt(word, 8, take->ds64At + 16);
    }
    else
    {
        if (riff > 0xFFFFFFFFll && !take->sizeCapLogged)
        {
            take->sizeCapLogged = true;
            LogLine("WriteRecordCacheForSI - take beyond 4 GB without a ds64 reserve: its header sizes stay at the limit", false);
        }
        PutLe32(word, static_cast<uint32_t>(std::min<int64_t>(data, 0xFFFFFFFFll - dataOffset)));
        take->headerFile.WriteAt(word, 4, take->dataSizeAt);
        PutLe32(word, static_cast<uint32_t>(std::min<int64_t>(riff, 0xFFFFFFFFll)));
        take->headerFile.WriteAt(word, 4, 4);
    }
    take->headerEnd = take->writtenEnd;
}

// ---- writing ------------------------------------------------------------------------------------------
int64_t FileLayerWrite(SampleInfo* sample, const uint8_t* data, int64_t pos, int64_t bytes, bool packed)
{
    const int64_t written = WritePositionBlock(sample, data, pos, bytes, 0, BypassDithering() ? 1 : 0, nullptr,
                                               packed ? 1 : 0);
    if (HMMIO h = sample->si_Extension->ext_Handle)
        mmioFlush(h, 0);
    return written;
}

void LogWriteFailure(const char* what, int64_t len, int64_t written, int64_t pos, const char* path)
{
    char line[600];
    halmora::Format(line, sizeof line, "WriteRecordCacheForSI - %s writing failed:  Len %ld  Written %ld  BytePos %ld  Path %s",
                    what, static_cast<int32_t>(len), static_cast<int32_t>(written), static_cast<int32_t>(pos), path);
    LogLine(line, false);
    g_record.writeErrors.fetch_add(1);
}

// The unit of aligned writes: the drive's sector, at least a page, so that the edges written
// through the buffered file layer never share a page with an unbuffered write (the system would
// write that page out and drop it before every such write).
int32_t SectorOfTake(const SiExtension* ext)
{
    int32_t s = GetSectorSize(ext->ext_FileName);
    if (s < 32 || s > g_record.pageSize / 2)
        s = 512;
    return std::max<int32_t>(s, kDirectBufferAlignment);
}

bool EnsurePage()
{
    const int64_t transfer = halmora::RecordClient().recordTransferSize();
    const int64_t want = std::max<int64_t>(kMinRecordPage, 2 * transfer);
    if (g_record.page && g_record.pageSize >= want)
        return true;
    FreeAlignedBuffer(g_record.page);
    g_record.page = static_cast<uint8_t*>(AllocateAlignedBuffer(want));
    g_record.pageSize = g_record.page ? want : 0;
    return g_record.page != nullptr;
}

// A remainder entry of a take, queued before the take's later entries. False without memory
// (logged: the recording is stopped).
bool QueueRemainder(RecordTake* take, SampleInfo* sample, const uint8_t* data, int64_t pos, int64_t bytes,
                    int32_t flags)
{
    RecordCacheEntry* e = NewEntry(static_cast<int32_t>(bytes));
    if (!e)
    {
        LogLine("WriteRecordCacheForSI - Record Abort - No Memory for RecordCache - RestBytes", true);
        g_record.writeErrors.fetch_add(1);
        GetRecordSession().forcedStop.store(true);
        return false;
    }
    std::memcpy(e->Data(), data, static_cast<size_t>(bytes));
    e->rce_Sample = sample;
    e->rce_Pos = pos;
    e->rce_Flags = flags | RCE_F_REMAINDER;
    LockListAccess lock(true, kRecordListLock);
    RecordCacheEntry* before = g_record.queue.head;
    while (before && (before->rce_Sample != sample || before->rce_Pos <= pos))
        before = before->rce_Succ;
    g_record.queue.InsertBefore(e, before);
    CountPending(take, sample, bytes);
    return true;
}

// Bytes that could not be written go back into the queue, so that nothing is lost; the
// recording ends with the disk-full message.
void RequeueUnwritten(RecordTake* take, SampleInfo* sample, const uint8_t* data, int64_t pos, int64_t bytes,
                      int32_t flags)
{
    GetRecordSession().diskFull.store(true);
    if (bytes > 0)
        QueueRemainder(take, sample, data, pos, bytes, flags);
}

// A write through the file layer that came short: the bytes that reached the file belong to the
// take (of a packed run only whole turns count), the rest is queued again.
void KeepShortWrite(RecordTake* take, SampleInfo* sample, const uint8_t* data, int64_t pos, int64_t bytes,
                    int64_t written, bool packed, int32_t flags)
{
    const int64_t done = packed ? 0 : std::clamp<int64_t>(written, 0, bytes);
    if (done > 0)
        ExtendWritten(take, pos + done);
    RequeueUnwritten(take, sample, data + done, pos + done, bytes - done, flags);
}

// The first data position at or after `start` whose file offset is a multiple of `sector`.
int64_t RecordAlignedFrom(int64_t dataOffset, int64_t start, int64_t sector)
{
    return (dataOffset + start + sector - 1) / sector * sector - dataOffset;
}

// The entries of one take that follow each other from its first one, unlinked (list lock).
struct Collected
{
    std::vector<RecordCacheEntry*> entries;
};

// Whether a turn has enough to write without a flush: two sectors of the take queued that
// follow each other from its first entry (or two sectors queued at all: then it flushes).
// Returns 0 nothing to do, 1 a turn, 2 a turn as a flush.
int32_t TurnWanted(const RecordTake* take, const SampleInfo* sample, int64_t sector, int32_t bytesPer4)
{
    // The queue's threads change `pending` under the list lock.
    LockListAccess lock(true, kRecordListLock);
    if (take->pending * bytesPer4 / 4 < 2 * sector)
        return 0;
    int64_t end = -1;
    int64_t run = 0;
    int32_t visited = 0;
    for (RecordCacheEntry* e = g_record.queue.head; e && visited < 2 * g_record.queue.count + 2; e = e->rce_Succ, ++visited)
    {
        if (e->rce_Sample != sample)
            continue;
        if (end >= 0 && e->rce_Pos != end)
            break;
        run += static_cast<int64_t>(e->rce_Len) * bytesPer4 / 4;
        end = e->rce_Pos + e->rce_Len;
        if (run >= 2 * sector)
            return 1;
    }
    return 2;
}

// Takes the take's leading run of entries that fits into `room` bytes of the page (file bytes:
// `scale` numerator / 4 of the queued bytes for the 24-bit path).
void CollectEntries(RecordTake* take, SampleInfo* sample, int64_t room, int32_t fileBytesPer4, Collected* out)
{
    LockListAccess lock(true, kRecordListLock);
    int64_t end = -1;
    int64_t used = 0;
    RecordCacheEntry* e = g_record.queue.head;
    int32_t visited = 0;
    while (e && visited < 2 * g_record.queue.count + 2)
    {
        RecordCacheEntry* next = e->rce_Succ;
        ++visited;
        if (e->rce_Sample == sample)
        {
            const int64_t fileLen = static_cast<int64_t>(e->rce_Len) * fileBytesPer4 / 4;
            if ((end >= 0 && e->rce_Pos != end) || used + fileLen > room)
                break;
            g_record.queue.Unlink(e);
            CountPending(take, sample, -e->rce_Len);
            out->entries.push_back(e);
            used += fileLen;
            end = e->rce_Pos + e->rce_Len;
        }
        e = next;
    }
}

void RecycleEntry(RecordCacheEntry* e)
{
    if (e->rce_Flags & RCE_F_REMAINDER)
    {
        FreeEntry(e);
        return;
    }
    LockListAccess lock(true, kRecordListLock);
    g_record.free.Append(e);
}

// Values of a run that lies unaligned in the record page are aligned here before the overview
// reads them (under the record lock, as every write turn).
alignas(8) uint8_t g_overviewAligned[64 * 2 * kOverviewBucket * 4];

// Groups of values (the last one may be incomplete) into the first overview level, which grows
// to hold them as a level made for the take's length would.
void OverviewGroups(SampleInfo* sample, int64_t first, int64_t count, const uint8_t* data)
{
    SampleInfo* level = sample->si_Linked;
    const int64_t target = (first + count) / kOverviewBucket * ((sample->si_ProcFlags & SIP_MINMAX_PAIRS) ? 2 : 1);
    if (target > level->si_Length && !SetSampleSizeAdd(level, target, 0, 0))
        return;
    const int64_t valueBytes = std::max<LONG>(sample->si_ValueSize, 1);
    if (reinterpret_cast<uintptr_t>(data) % static_cast<uintptr_t>(valueBytes) == 0)
        BuildSubSampleForData(sample, first, count, data);
    else
    {
        const int64_t group = kOverviewBucket * (level->si_Channels == 2 ? 2 : 1);
        const int64_t step = static_cast<int64_t>(sizeof g_overviewAligned) / valueBytes / group * group;
        for (int64_t done = 0; done < count; done += step)
        {
            const int64_t n = std::min(step, count - done);
            std::memcpy(g_overviewAligned, data + done * valueBytes, static_cast<size_t>(n * valueBytes));
            BuildSubSampleForData(sample, first + done, n, g_overviewAligned);
        }
    }
    if (SiExtension* ext = sample->si_Extension)
        ext->ext_PeakPos = first + count;
}

// The overview of data on its way to the file (pos and len as queued), in the groups a rebuild
// from the file makes: a block that ends inside a group leaves its values in the carry, and
// that incomplete group is written as it stands (the take may end there) until the next block
// completes it. Data seen before (a requeued rest) is skipped; after a gap the next whole group
// starts afresh.
void DataOverview(RecordTake* take, SampleInfo* sample, int64_t pos, int64_t len, const void* data)
{
    const SampleInfo* level = sample->si_Linked;
    if (!level || !take)
        return;
    const int64_t valueBytes = std::max<LONG>(sample->si_ValueSize, 1);
    if (valueBytes > 4)
        return;
    const int64_t group = kOverviewBucket * (level->si_Channels == 2 ? 2 : 1);
    int64_t first = pos / valueBytes;
    int64_t count = len / valueBytes;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (take->overviewNext >= 0 && first < take->overviewNext)
    {
        const int64_t seen = std::min(count, take->overviewNext - first);
        first += seen;
        count -= seen;
        bytes += seen * valueBytes;
    }
    if (count <= 0)
        return;
    if (first != take->overviewNext)
    {
        take->overviewCarried = 0;
        const int64_t into = first % group; // a group begun before the gap is left out
        if (into)
        {
            const int64_t skip = std::min(count, group - into);
            first += skip;
            count -= skip;
            bytes += skip * valueBytes;
        }
    }
    take->overviewNext = first + count;
    if (take->overviewCarried > 0)
    {
        const int64_t n = std::min<int64_t>(count, group - take->overviewCarried);
        std::memcpy(take->overviewCarry + take->overviewCarried * valueBytes, bytes, static_cast<size_t>(n * valueBytes));
        take->overviewCarried += static_cast<int32_t>(n);
        first += n;
        count -= n;
        bytes += n * valueBytes;
        if (take->overviewCarried == group)
        {
            OverviewGroups(sample, first - group, group, take->overviewCarry);
            take->overviewCarried = 0;
        }
    }
    if (take->overviewCarried == 0)
    {
        const int64_t whole = count / group * group;
        if (whole > 0)
            OverviewGroups(sample, first, whole, bytes);
        take->overviewCarried = static_cast<int32_t>(count - whole);
        std::memcpy(take->overviewCarry, bytes + whole * valueBytes, static_cast<size_t>((count - whole) * valueBytes));
    }
    if (take->overviewCarried > 0)
        OverviewGroups(sample, take->overviewNext - take->overviewCarried, take->overviewCarried, take->overviewCarry);
}

void EntryOverview(RecordTake* take, SampleInfo* sample, RecordCacheEntry* e)
{
    DataOverview(take, sample, e->rce_Pos, e->rce_Len, e->Data());
}

// The write of one collected run: the unaligned head through the file layer, the sector-aligned
// middle through the unbuffered handle, the rest through the file layer (flush) or back into the
// queue (the carry for the 24-bit path). `start` is the run's first file byte, `bytes` its length
// at page offset `offset`. Returns 1 when everything written or kept, 0 after a failure.
int32_t WriteRun(RecordTake* take, SampleInfo* sample, int64_t start, int64_t bytes, int64_t offset, int32_t sector,
                 bool flush, bool packed, int32_t flags, bool headNeedsWholeSector)
{
    SiExtension* ext = sample->si_Extension;
    const uint8_t* page = g_record.page + offset;
    const int64_t dataOffset = std::max<LONG>(ext->ext_DataOffset, 0);
    const int64_t aligned = RecordAlignedFrom(dataOffset, start, sector);
    int64_t head = std::min(aligned - start, bytes);
    const bool split = ext->ext_PartCount > 1;
    UnbufferedFile* handle = GetRecordWriteHandle(sample, aligned, bytes - head);
    const bool fitsFirstPart = split || ext->ext_FirstPartEnd <= 0 || ext->ext_FirstPartEnd >= start + bytes;
    bool direct = handle && handle->IsWritable() && fitsFirstPart && bytes - head >= (headNeedsWholeSector ? sector : 1);
    // Writes `n` bytes through the file layer; on a short write it logs and keeps the `keep`
    // bytes from `data` on that did not all reach the file queued.
    const auto layerWrite = [&](const char* what, const uint8_t* data, int64_t at, int64_t n, int64_t keep) {
        const int64_t w = FileLayerWrite(sample, data, at, n, packed);
        if (w != n)
        {
            LogWriteFailure(what, n, w, at, ext->ext_FileName);
            KeepShortWrite(take, sample, data, at, keep, w, packed, flags);
            return false;
        }
        ExtendWritten(take, at + n);
        return true;
    };
    if (!direct)
        return layerWrite("backup", page, start, bytes, bytes) ? 1 : 0;
    if (head > 0 && !layerWrite("unaligned", page, start, head, bytes))
        return 0;
    const int64_t middle = (bytes - head) / sector * sector;
    if (middle > 0)
    {
        const int64_t w = handle->WriteAt(page + head, middle, dataOffset + aligned);
        if (w != middle)
        {
            LogWriteFailure("aligned", middle, w, aligned, ext->ext_FileName);
            const int64_t done = std::max<int64_t>(w, 0) / sector * sector;
            ExtendWritten(take, aligned + done);
            RequeueUnwritten(take, sample, page + head + done, aligned + done, bytes - head - done, flags);
            return 0;
        }
        ExtendWritten(take, aligned + middle);
    }
    const int64_t restAt = aligned + middle;
    const int64_t rest = bytes - head - middle;
    if (rest <= 0)
        return 1;
    const uint8_t* restData = page + head + middle;
    if (flush)
        return layerWrite("flush", restData, restAt, rest, rest) ? 1 : 0;
    if (packed)
    {
        // Less than a sector: the next turn puts it in front of its data.
        take->carry.assign(restData, restData + rest);
        take->carryPos = restAt;
        take->carryLen = static_cast<int32_t>(rest);
        return 1;
    }
    return QueueRemainder(take, sample, restData, restAt, rest, flags) ? 1 : 0;
}

int32_t WritePlain(RecordTake* take, SampleInfo* sample, bool flush, int32_t sector)
{
    SiExtension* ext = sample->si_Extension;
    Collected c;
    CollectEntries(take, sample, g_record.pageSize - sector, 4, &c);
    if (c.entries.empty())
        return 0;
    const int64_t start = c.entries.front()->rce_Pos;
    const int64_t dataOffset = std::max<LONG>(ext->ext_DataOffset, 0);
    const int64_t aligned = RecordAlignedFrom(dataOffset, start, sector);
    const int64_t offset = sector - (aligned - start);
    int64_t bytes = 0;
    int32_t flags = 0;
    for (RecordCacheEntry* e : c.entries)
    {
        std::memcpy(g_record.page + offset + bytes, e->Data(), static_cast<size_t>(e->rce_Len));
        bytes += e->rce_Len;
        flags |= e->rce_Flags & RCE_F_NO_DITHER;
        RecycleEntry(e);
    }
    // The overview of the run once its audio had its turn at the disk (the page keeps it).
    const int32_t written = WriteRun(take, sample, start, bytes, offset, sector, flush, false, flags, false);
    DataOverview(take, sample, start, bytes, g_record.page + offset);
    return written;
}

int32_t Write24(RecordTake* take, SampleInfo* sample, bool flush, int32_t sector)
{
    SiExtension* ext = sample->si_Extension;
    // A carry that does not meet the next queued data is written alone.
    int64_t firstQueued = -1;
    {
        LockListAccess lock(true, kRecordListLock);
        for (RecordCacheEntry* e = g_record.queue.head; e; e = e->rce_Succ)
            if (e->rce_Sample == sample)
            {
                firstQueued = e->rce_Pos;
                break;
            }
    }
    if (take->carryLen > 0 && (firstQueued < 0 || take->carryPos + take->carryLen != firstQueued / 4 * 3))
    {
        if (firstQueued >= 0 || flush)
        {
            std::memcpy(g_record.page, take->carry.data(), static_cast<size_t>(take->carryLen));
            const int64_t pos = take->carryPos;
            const int64_t len = take->carryLen;
            take->carryLen = 0;
            return WriteRun(take, sample, pos, len, 0, sector, true, true, 0, true);
        }
        return 0;
    }
    const int64_t start = take->carryLen > 0 ? take->carryPos : firstQueued / 4 * 3;
    if (firstQueued < 0 && take->carryLen == 0)
        return 0;
    const int64_t dataOffset = std::max<LONG>(ext->ext_DataOffset, 0);
    const int64_t aligned = RecordAlignedFrom(dataOffset, start, sector);
    const int64_t offset = sector - (aligned - start);
    int64_t bytes = take->carryLen;
    if (take->carryLen > 0)
        std::memcpy(g_record.page + offset, take->carry.data(), static_cast<size_t>(take->carryLen));
    take->carryLen = 0;
    Collected c;
    CollectEntries(take, sample, g_record.pageSize - offset - bytes, 3, &c);
    int32_t flags = 0;
    for (RecordCacheEntry* e : c.entries)
    {
        EntryOverview(take, sample, e);
        const int32_t values = e->rce_Len / 4;
        const bool noDither = (e->rce_Flags & RCE_F_NO_DITHER) || BypassDithering();
        EngineClient().packTo24(g_record.page + offset + bytes, reinterpret_cast<const float*>(e->Data()), values,
                                noDither ? 1 : 0);
        bytes += static_cast<int64_t>(values) * 3;
        flags |= e->rce_Flags & RCE_F_NO_DITHER;
        RecycleEntry(e);
    }
    if (bytes == 0)
        return 0;
    return WriteRun(take, sample, start, bytes, offset, sector, flush, true, flags, true);
}

bool IsPackedTake(const SampleInfo* sample) { return (sample->si_Flags & SI_PACKED_24) != 0; }

int64_t FileFrameBytes(const SampleInfo* sample)
{
    const int64_t channels = std::max<LONG>(sample->si_Channels, 1);
    return channels * (IsPackedTake(sample) ? 3 : std::max<LONG>(sample->si_FileValueSize, 1));
}

// Material that is 24-bit already (or a deeper ASIO input not asked to dither) is packed
// without dither.
bool SkipsDithering(const RecordUnit* unit)
{
    return unit && (unit->ru_Bits == 24 || (IsAsioDeviceMode() && unit->ru_Bits > 24 && !(GetOptionWord(2) & 0x300)));
}

// A block written at once, past the queue (the queue is too long). A packed 24-bit take gets its
// floats packed as a write turn would pack them, a page at a time. Under the record lock. The
// end of the written data in the file, or -1 after a failure (logged).
int64_t WriteDirect(const RecordUnit* unit, SampleInfo* sample, const uint8_t* data, int32_t bytes, int64_t bytePos)
{
    SiExtension* ext = sample->si_Extension;
    const bool old24 = halmora::model::Hooks().factorSetting(kSettingOld24BitRecordWriting) != 0;
    if (!IsPackedTake(sample) || old24)
    {
        const int64_t w = FileLayerWrite(sample, data, bytePos, bytes, false);
        if (w != bytes)
        {
            LogWriteFailure("direct", bytes, w, bytePos, ext->ext_FileName);
            return -1;
        }
        return bytePos + bytes;
    }
    if (!EnsurePage())
    {
        LogLine("WriteRecordCacheForSI - g_pRecordCachePage allocation failed", true);
        return -1;
    }
    const int32_t noDither = (SkipsDithering(unit) || BypassDithering()) ? 1 : 0;
    const int64_t valuesPerPage = g_record.pageSize / 3;
    const int64_t values = bytes / 4;
    int64_t filePos = bytePos / 4 * 3;
    for (int64_t done = 0; done < values;)
    {
        const int64_t n = std::min(values - done, valuesPerPage);
        EngineClient().packTo24(g_record.page, reinterpret_cast<const float*>(data) + done, static_cast<int32_t>(n),
                                noDither);
        const int64_t w = FileLayerWrite(sample, g_record.page, filePos, n * 3, true);
        if (w != n * 3)
        {
            LogWriteFailure("direct", n * 3, w, filePos, ext->ext_FileName);
            return -1;
        }
        filePos += n * 3;
        done += n;
    }
    return filePos;
}
} // namespace

int32_t AddToRecordCache(RecordUnit* unit, SampleInfo* sample, const void* data, int32_t bytes, int64_t bytePos,
                         int32_t flag)
{
    (void)flag;
    if (!sample || !data || bytes <= 0)
        return 0;
    SiExtension* ext = sample->si_Extension;
    if (ext && unit && unit->ru_Lead)
    {
        const int64_t free = FileSystemFreeBytes(ext->ext_FileName);
        const int64_t reserve = kReservePerTrack * std::max(GetRecordSession().recordTrackCount.load(), 1);
        if (free >= 0 && free - reserve <= bytes + g_record.pending.load())
        {
            GetRecordSession().diskFull.store(true);
            return 0;
        }
    }
    if (ext && g_record.pending.load() > g_record.writeAtOnce.load())
    {
        if (halmora::RecordClient().recordsThroughExportWriter())
        {
            RecordSessionState& s = GetRecordSession();
            s.forcedStop.store(true);
            s.overload.store(true);
            return 0;
        }
        LockListAccess recordLock(true, kRecordLock);
        RecordTake* take;
        {
            LockListAccess lock(true, kRecordListLock);
            take = EnsureTake(sample);
        }
        const int64_t end = WriteDirect(unit, sample, static_cast<const uint8_t*>(data), bytes, bytePos);
        if (end < 0)
        {
            GetRecordSession().diskFull.store(true);
            return 0;
        }
        DataOverview(take, sample, bytePos, bytes, data);
        ExtendWritten(take, end);
        ext->ext_RecordedLen = take->writtenEnd / FileFrameBytes(sample);
        PatchTakeHeader(take, sample);
        return 1;
    }
    RecordCacheEntry* e = nullptr;
    {
        LockListAccess lock(true, kRecordListLock);
        if (RecordCacheEntry* head = g_record.free.head)
        {
            g_record.free.Unlink(head);
            if (head->rce_Len == bytes)
                e = head;
            else
                FreeEntry(head);
        }
    }
    if (!e && !(e = NewEntry(bytes)))
    {
        LogLine("Record Abort - No Memory for RecordCache", true);
        return 0;
    }
    std::memcpy(e->Data(), data, static_cast<size_t>(bytes));
    e->rce_Sample = sample;
    e->rce_Len = bytes;
    e->rce_Pos = bytePos;
    e->rce_Flags = SkipsDithering(unit) ? RCE_F_NO_DITHER : 0;
    {
        LockListAccess lock(true, kRecordListLock);
        g_record.queue.Append(e);
        CountPending(EnsureTake(sample), sample, bytes);
    }
    WakeCacheThread();
    return 1;
}

void SetRecordCacheDirectWriteThresholdForTesting(int64_t bytes)
{
    g_record.writeAtOnce.store(bytes < 0 ? kWriteAtOnce : bytes);
}

int32_t WriteRecordCacheForSI(SampleInfo* sample, int32_t flush)
{
    if (!sample || !sample->si_Extension)
        return 0;
    LockListAccess recordLock(true, kRecordLock);
    RecordTake* take;
    int32_t queued;
    {
        LockListAccess lock(true, kRecordListLock);
        take = FindTake(sample);
        queued = g_record.queue.count;
    }
    if (!take || (queued == 0 && take->carryLen == 0))
        return 0;
    if (!EnsurePage())
    {
        LogLine("WriteRecordCacheForSI - g_pRecordCachePage allocation failed", true);
        return 0;
    }
    const bool old24 = halmora::model::Hooks().factorSetting(kSettingOld24BitRecordWriting) != 0;
    const bool packed = IsPackedTake(sample) && !old24;
    const int32_t sector = SectorOfTake(sample->si_Extension);
    // Without a flush a turn waits for two sectors that follow each other (file bytes: 3 of
    // every 4 queued for the 24-bit path); two sectors with a gap are written as a flush.
    if (!flush)
    {
        const int32_t turn = TurnWanted(take, sample, sector, packed ? 3 : 4);
        if (turn == 0)
            return 0;
        flush = turn == 2 ? 1 : 0;
    }
    int32_t result;
    if (packed)
        result = Write24(take, sample, flush != 0, sector);
    else
    {
        if (IsPackedTake(sample) && !sample->si_Extension->ext_Reader && !g_record.noReaderLogged)
        {
            g_record.noReaderLogged = true;
            LogLine("WriteRecordCacheForSI - 24Bit Recording - No ReaderInterface", true);
        }
        result = WritePlain(take, sample, flush != 0, sector);
    }
    sample->si_Extension->ext_RecordedLen = take->writtenEnd / FileFrameBytes(sample);
    PatchTakeHeader(take, sample);
    return result;
}

int32_t RecordCacheWriteStep(int32_t force)
{
    if (halmora::RecordClient().jamRecordersExist())
        halmora::RecordClient().flushJamRecorders();
    const uint32_t started = GetTickCount();
    SampleInfo* chosen = nullptr;
    {
        // The take with the most bytes queued among those due: half a megabyte waits, or its
        // oldest bytes waited a quarter second (so that a killed program loses less than that).
        // With force every take is due, and one with a carry too.
        LockListAccess lock(true, kRecordListLock);
        int64_t most = -1;
        for (auto& t : g_record.takes)
        {
            if (t->sample->si_Flags & SI_SPLIT_CHANNELS)
                continue;
            const bool due = force ? (t->pending > 0 || t->carryLen > 0)
                                   : t->pending > 0 && (t->pending >= kTurnThreshold ||
                                                        started - t->queuedSince >= kTurnAgeMs);
            if (due && t->pending > most)
            {
                most = t->pending;
                chosen = t->sample;
            }
        }
    }
    if (!chosen)
        return 0;
    const int32_t result = WriteRecordCacheForSI(chosen, force);
    g_record.writeMs.fetch_add(GetTickCount() - started);
    return result;
}

void FlushRecordCache()
{
    const bool idle = SuspendIdleCaching();
    WaitForCacheIdle(20000);
    const int64_t total = g_record.pending.load();
    const bool progress = total >= kPleaseWaitBytes;
    if (progress)
        halmora::seams::App().workProgressBegin("Writing recorded data...", total / 1024);
    // The record lock keeps a busy cache thread and this thread apart: everything queued is
    // written here, step by step, until a step writes nothing (or a write fails).
    while (g_record.pending.load() > 0 || [] {
               LockListAccess lock(true, kRecordListLock);
               for (auto& t : g_record.takes)
                   if (t->carryLen > 0)
                       return true;
               return false;
           }())
    {
        if (RecordCacheWriteStep(1) <= 0)
            break;
        if (progress)
            halmora::seams::App().workProgressStep((total - std::max<int64_t>(g_record.pending.load(), 0)) / 1024);
    }
    if (progress)
        halmora::seams::App().workProgressEnd();
    {
        LockListAccess recordLock(true, kRecordLock);
        FreeAlignedBuffer(g_record.page);
        g_record.page = nullptr;
        g_record.pageSize = 0;
    }
    {
        LockListAccess lock(true, kRecordListLock);
        while (RecordCacheEntry* e = g_record.free.head)
        {
            g_record.free.Unlink(e);
            FreeEntry(e);
        }
    }
    ResumeIdleCaching(idle);
}

void WriteRecordCacheOfWaveProject(ProjektInfo* project)
{
    if (!project || project->pi_Kind != PI_KIND_WAVE)
        return;
    for (ListNode* n = project->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
        WriteRecordCacheForSI(static_cast<SampleInfo*>(n), 1);
}

UnbufferedFile* GetRecordWriteHandle(SampleInfo* sample, int64_t pos, int64_t len)
{
    SiExtension* ext = sample ? sample->si_Extension : nullptr;
    if (!ext)
        return nullptr;
    if (!ext->ext_hTrackSpeed)
        ext->ext_hTrackSpeed = OpenTrackSpeedHandle(ext->ext_FileName, true);
    auto* handle = static_cast<UnbufferedFile*>(ext->ext_hTrackSpeed);
    if (!handle)
        return nullptr;
    if (ext->ext_PartCount > 1 && pos + len >= ext->ext_FirstPartEnd)
        return nullptr;
    return handle;
}

void ReleaseRecordTake(SampleInfo* sample)
{
    if (!sample)
        return;
    bool queued = false;
    {
        LockListAccess lock(true, kRecordListLock);
        RecordTake* take = FindTake(sample);
        if (!take)
            return;
        queued = take->pending > 0 || take->carryLen > 0;
    }
    for (int32_t turns = 0; queued && turns < 100000 && WriteRecordCacheForSI(sample, 1) > 0; ++turns)
    {
        LockListAccess lock(true, kRecordListLock);
        RecordTake* take = FindTake(sample);
        queued = take && (take->pending > 0 || take->carryLen > 0);
    }
    LockListAccess recordLock(true, kRecordLock);
    LockListAccess lock(true, kRecordListLock);
    // What could not be written goes with the sample.
    for (RecordCacheEntry* e = g_record.queue.head; e;)
    {
        RecordCacheEntry* next = e->rce_Succ;
        if (e->rce_Sample == sample)
        {
            g_record.queue.Unlink(e);
            g_record.pending.fetch_sub(e->rce_Len);
            FreeEntry(e);
        }
        e = next;
    }
    auto& takes = g_record.takes;
    takes.erase(std::remove_if(takes.begin(), takes.end(), [sample](const auto& t) { return t->sample == sample; }),
                takes.end());
    if (SiExtension* ext = sample->si_Extension)
        ext->ext_RecordPending = 0;
}

int64_t GetRecordPending() { return g_record.pending.load(); }

int32_t GetRecordCacheEntryCount()
{
    LockListAccess lock(true, kRecordListLock);
    return g_record.queue.count;
}

int32_t GetRecordWriteErrors() { return g_record.writeErrors.load(); }

int64_t TakeRecordWriteMilliseconds() { return g_record.writeMs.exchange(0); }

int64_t GetTakeBytesWritten(SampleInfo* sample)
{
    LockListAccess lock(true, kRecordListLock);
    const RecordTake* take = FindTake(sample);
    return take ? take->writtenEnd.load() : 0;
}

void VisitRecordCacheEntries(void (*visit)(RecordCacheEntry* entry, void* context), void* context)
{
    LockListAccess lock(true, kRecordListLock);
    for (RecordCacheEntry* e = g_record.queue.head; e;)
    {
        RecordCacheEntry* next = e->rce_Succ;
        visit(e, context);
        e = next;
    }
}
} // namespace halmora
