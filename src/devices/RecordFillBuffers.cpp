// The record fill buffers of the record units, their overflow nodes and the keeper thread that
// makes spare nodes ahead of need.
#include "devices/RecordFillBuffers.h"

#include "devices/BoundedQueue.h"
#include "devices/DeviceOptions.h"
#include "devices/SyncPorts.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/base/PostRing.h"
#include "model/store/SampleStoreSeams.h"
#include "osal/LogWriter.h"
#include "platform/base/WinFormat.h"
#include "platform/msg/WindowTable.h"
#include "osal/seams/AppServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

struct RecordNodePool
{
    explicit RecordNodePool(int32_t nodeCapacity) : free(kPoolSlots), capacity(nodeCapacity) {}
    static constexpr size_t kPoolSlots = 4096;
    halmora::BoundedQueue<RecordOverflowNode*> free;
    const int32_t capacity;          // data bytes of each node
    std::atomic<int32_t> made{0};    // nodes that exist (free, current, queued)
    std::atomic<int32_t> spares{4};  // free nodes the keeper keeps
    std::atomic<bool> refused{false}; // the memory rules refused a node: the recording was ended
    std::atomic<int32_t> starved{0}; // blocks a filling thread found no node for
};

namespace halmora
{
namespace
{
constexpr uint32_t kGateClosed = 0x80000000u;
constexpr int32_t kNodeMemType = 13;
constexpr int32_t kNodeSlack = 1000;
constexpr int64_t kFreeOverflowBytes = 33554432;   // 32 MiB
constexpr int64_t kMaxOverflowBytes = 268435456;   // 256 MiB
constexpr int64_t kMinFreePageFile = 268435456;
constexpr uint32_t kFlags9IgnoreStopKey = 0x800;
constexpr int kEscapeKey = 0x1B;

std::atomic<int64_t> g_overflowBytes{0};
std::atomic<int32_t> g_fillFaults{0};
std::atomic<int32_t> g_spareOverride{0};
// Serialises the threads that are not device threads (engine, main) on the units' gates.
std::mutex g_fillEngineMutex;

int64_t FillNodeBytes(int32_t capacity) { return static_cast<int64_t>(sizeof(RecordOverflowNode)) + capacity + kNodeSlack; }

// ---- the gate between a unit's filling thread and everyone else -----------------------------
bool FillUnitStopped(const RecordUnit* u) { return (u->ru_Flags.load() & (RU_F_DEVICE_STOPPED | RU_F_DEVICE_RESET)) != 0; }

bool FillEnter(RecordUnit* u)
{
    const uint32_t g = u->ru_FillGate.fetch_add(1);
    if ((g & kGateClosed) || FillUnitStopped(u))
    {
        u->ru_FillGate.fetch_sub(1);
        return false;
    }
    return true;
}
void FillLeave(RecordUnit* u) { u->ru_FillGate.fetch_sub(1); }

// Shuts the gate and waits until the filling thread has left (it is inside for one block's copy).
class FillGateShut
{
public:
    explicit FillGateShut(RecordUnit* u) : u_(u)
    {
        u_->ru_FillGate.fetch_or(kGateClosed);
        while ((u_->ru_FillGate.load() & ~kGateClosed) != 0)
            std::this_thread::yield();
    }
    ~FillGateShut() { u_->ru_FillGate.fetch_and(~kGateClosed); }
    FillGateShut(const FillGateShut&) = delete;
    FillGateShut& operator=(const FillGateShut&) = delete;

private:
    RecordUnit* u_;
};

// ---- nodes ------------------------------------------------------------------------------------
RecordOverflowNode* FillMakeNode(int32_t capacity)
{
    const int64_t bytes = FillNodeBytes(capacity);
    auto* node = static_cast<RecordOverflowNode*>(MyGlobalAllocMemPtr(static_cast<int32_t>(bytes), kNodeMemType));
    if (!node)
        return nullptr;
    node->next = nullptr;
    node->fill = 0;
    node->sequence = 0;
    node->capacity = capacity;
    node->spare = 0;
    g_overflowBytes.fetch_add(bytes);
    return node;
}

void FillFreeNode(RecordOverflowNode* node)
{
    if (!node)
        return;
    const int64_t bytes = FillNodeBytes(node->capacity);
    MyGlobalFreeMemPtr(node, static_cast<int32_t>(bytes), kNodeMemType);
    g_overflowBytes.fetch_sub(bytes);
}

// A node back to the unit's pool; freed when there is no pool of its size (engine threads only
// come here with the gate shut, so freeing is theirs to do).
void FillReleaseNode(RecordUnit* u, RecordOverflowNode* node, bool mayFree)
{
    node->next = nullptr;
    node->fill = 0;
    RecordNodePool* pool = u->ru_NodePool;
    if (pool && node->capacity == pool->capacity && pool->free.Push(node))
        return;
    if (mayFree)
    {
        if (pool)
            pool->made.fetch_sub(1);
        FillFreeNode(node);
    }
    // A device thread cannot free: the pool holds a slot for every node it made, so this is
    // only reached for a node of another size, which stays counted until the unit is cleared.
}

void FillQueueNode(RecordUnit* u, RecordOverflowNode* node)
{
    node->next = nullptr;
    if (u->ru_OverflowTail)
        u->ru_OverflowTail->next = node;
    else
        u->ru_OverflowHead = node;
    u->ru_OverflowTail = node;
    ++u->ru_OverflowCount;
}

RecordOverflowNode* FillUnqueueNode(RecordUnit* u)
{
    RecordOverflowNode* node = u->ru_OverflowHead;
    if (!node)
        return nullptr;
    u->ru_OverflowHead = node->next;
    if (!u->ru_OverflowHead)
        u->ru_OverflowTail = nullptr;
    --u->ru_OverflowCount;
    node->next = nullptr;
    return node;
}

// ---- handing buffers to the engine --------------------------------------------------------------
void FillSyncPosition(RecordUnit* u)
{
    if (u->ru_Lead && (GetOptionWord(kSyncOptionWord) & kSyncPositionSync))
        SyncWaveInPosition(u);
}

void FillPost(RecordUnit* u, int32_t index, int32_t bytes)
{
    WAVEHDR* h = u->ru_WaveHdr[index];
    if (!h)
        return;
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    h->dwBytesRecorded = static_cast<DWORD>(bytes);
    PostMessageDeferred(u->ru_Notify, MM_WIM_DATA, reinterpret_cast<WPARAM>(u->ru_hWaveIn),
                        reinterpret_cast<LPARAM>(h));
}

int32_t FillFreeBuffer(const RecordUnit* u)
{
    for (int32_t i = 0; i < u->ru_BufCount && i < kRecordUnitBuffers; ++i)
        if (u->ru_BufInfo[i] && u->ru_FillLevel[i].load(std::memory_order_acquire) == 0)
            return i;
    return -1;
}

// A finished node into buffer i (level 0, the caller's), handed to the engine in the node's turn.
void FillHandOver(RecordUnit* u, int32_t index, RecordOverflowNode* node, bool mayFree)
{
    u->ru_FillLevel[index].store(-1, std::memory_order_relaxed);
    FillSyncPosition(u);
    const int32_t bytes = std::min(node->fill, u->ru_BufLen);
    std::memcpy(u->ru_BufData[index], node->Data(), static_cast<size_t>(bytes));
    if (u->ru_BufInfo[index])
        u->ru_BufInfo[index]->rbi_Sequence = node->sequence;
    FillReleaseNode(u, node, mayFree);
    FillPost(u, index, bytes);
}

// Queued nodes into the buffers that came back, oldest first.
void FillDrainQueued(RecordUnit* u, bool mayFree)
{
    while (u->ru_OverflowHead)
    {
        const int32_t i = FillFreeBuffer(u);
        if (i < 0)
            return;
        FillHandOver(u, i, FillUnqueueNode(u), mayFree);
    }
}

bool FillPointerInside(const uint8_t* p, const uint8_t* base, int32_t length)
{
    return base && p >= base && p <= base + length;
}

// ---- the keeper -------------------------------------------------------------------------------------
int64_t FillMemInfo(const char* key)
{
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return -1;
    char line[256];
    int64_t value = -1;
    const size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0 && line[n] == ':')
        {
            long long kb = 0;
            if (std::sscanf(line + n + 1, "%lld", &kb) == 1)
                value = static_cast<int64_t>(kb) * 1024;
            break;
        }
    std::fclose(f);
    return value;
}

OverflowMemoryState FillMemoryState(const RecordUnit* u)
{
    OverflowMemoryState s;
    s.inUse = g_overflowBytes.load();
    const int64_t available = FillMemInfo("MemAvailable");
    const int64_t swapFree = FillMemInfo("SwapFree");
    s.freePhysical = available;
    s.freePageFile = std::max<int64_t>(available, 0) + std::max<int64_t>(swapFree, 0);
    s.drops = u->ru_Drops.load();
    s.stopKeyHeld = !OptionBit(9, kFlags9IgnoreStopKey) && halmora::seams::App().isForegroundProcess() &&
                    (halmora::msg::AsyncKeyState(kEscapeKey) & 0x8000) != 0;
    return s;
}

class OverflowKeeper
{
public:
    void Start()
    {
        std::lock_guard<std::mutex> lock(threadMutex_);
        if (thread_.joinable())
            return;
        if (wakeFd_ < 0)
            wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    }
    void Stop()
    {
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(threadMutex_);
            {
                std::lock_guard<std::mutex> w(waitMutex_);
                stop_ = true;
            }
            wakePending_.store(false);
            Wake();
            t = std::move(thread_);
        }
        if (t.joinable())
            t.join();
    }
    // Held while pools are made and freed.
    std::mutex& PoolMutex() { return poolMutex_; }
    // Device threads: the pool runs low. A write to an event descriptor: no lock, no allocation.
    void Wake()
    {
        if (wakeFd_ >= 0 && !wakePending_.exchange(true))
        {
            const uint64_t one = 1;
            (void)!::write(wakeFd_, &one, sizeof one);
        }
    }

private:
    void Run()
    {
        for (;;)
        {
            {
                std::lock_guard<std::mutex> w(waitMutex_);
                if (stop_)
                    return;
            }
            Pass();
            pollfd p{wakeFd_, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0)
            {
                uint64_t count = 0;
                (void)!::read(wakeFd_, &count, sizeof count);
            }
            wakePending_.store(false);
        }
    }
    void Pass()
    {
        const int32_t faults = g_fillFaults.exchange(0);
        if (faults > 0)
            ReportInternalFailure("ASIO: IO_ReturnRecordFillBuffer", "IO_Interface", 488, 0);
        std::lock_guard<std::mutex> lock(poolMutex_);
        for (int32_t i = 0; i < kRecordUnits; ++i)
            if (RecordUnit* u = GetRecordUnit(i); u && u->ru_NodePool)
                TopUp(u, u->ru_NodePool);
    }
    void TopUp(RecordUnit* u, RecordNodePool* pool)
    {
        const int32_t starved = pool->starved.exchange(0);
        if (starved > 0)
        {
            char line[160];
            halmora::Format(line, sizeof line, "IO_GetRecordFillBuffer - no overflow node ready: %ld blocks of unit %ld lost",
                            starved, GetRecordUnitIndex(u));
            WriteLogFile(line, 0);
        }
        const int32_t want = pool->spares.load();
        while (!pool->refused.load() && static_cast<int32_t>(pool->free.Size()) < want &&
               pool->made.load() < static_cast<int32_t>(pool->free.Capacity()))
        {
            const int64_t bytes = FillNodeBytes(pool->capacity);
            if (!MayMakeOverflowNode(FillMemoryState(u), bytes))
            {
                // Ending the recording while the spare nodes still take the input: nothing is lost.
                if (static_cast<int32_t>(pool->free.Size()) <= want / 2)
                    Refuse(pool);
                return;
            }
            RecordOverflowNode* node = FillMakeNode(pool->capacity);
            if (!node)
            {
                Refuse(pool);
                return;
            }
            pool->made.fetch_add(1);
            if (!pool->free.Push(node))
            {
                pool->made.fetch_sub(1);
                FillFreeNode(node);
                return;
            }
        }
    }
    void Refuse(RecordNodePool* pool)
    {
        if (pool->refused.exchange(true))
            return;
        char line[200];
        halmora::Format(line, sizeof line,
                        "IO_GetRecordFillBuffer - Abort Recording, No Memory for OverflowBuffer, RecordOverflowMemSize: %ld KB",
                        static_cast<int32_t>(g_overflowBytes.load() / 1024));
        WriteLogFile(line, 0);
        RecordSessionState& s = GetRecordSession();
        s.forcedStop.store(true);
        s.overload.store(true);
    }

    std::mutex threadMutex_;
    std::mutex waitMutex_;
    std::mutex poolMutex_;
    bool stop_ = false;
    int wakeFd_ = -1;
    std::atomic<bool> wakePending_{false};
    std::thread thread_;
};

OverflowKeeper& Keeper()
{
    static OverflowKeeper keeper;
    return keeper;
}

int32_t FillSpareNodes(const RecordUnit* u)
{
    if (const int32_t n = g_spareOverride.load(); n > 0)
        return n;
    const int64_t rate = u->ru_SampleRate > 0 ? u->ru_SampleRate : 48000;
    const int64_t frame = static_cast<int64_t>(std::max(u->ru_Channels, 2)) * std::max(u->ru_BytesPerSample, 4);
    const int64_t quarter = rate * frame / 4;
    return static_cast<int32_t>(std::clamp<int64_t>((quarter + u->ru_BufLen - 1) / std::max(u->ru_BufLen, 1), 4, 1024));
}

// Every node of the unit freed and its pool with them. Gate shut, pool lock held.
void FillFreeUnitNodes(RecordUnit* u)
{
    if (u->ru_FillNode)
        FillFreeNode(u->ru_FillNode);
    u->ru_FillNode = nullptr;
    while (RecordOverflowNode* n = FillUnqueueNode(u))
        FillFreeNode(n);
    u->ru_OverflowCount = 0;
    if (RecordNodePool* pool = u->ru_NodePool)
    {
        RecordOverflowNode* n = nullptr;
        while (pool->free.Pop(&n))
            FillFreeNode(n);
        delete pool;
    }
    u->ru_NodePool = nullptr;
}

void FillResetIndex(RecordUnit* u)
{
    u->ru_FillIdx = -1;
    u->ru_FillSeq = 0;
    u->ru_NextDoneSeq = 1;
    for (auto& level : u->ru_FillLevel)
        level.store(-1);
}
} // namespace

// ---- device threads -----------------------------------------------------------------------------
uint8_t* IO_GetRecordFillBuffer(RecordUnit* u, int32_t* space)
{
    if (space)
        *space = 0;
    if (!u || u->ru_BufLen <= 0 || !FillEnter(u))
        return nullptr;
    FillDrainQueued(u, false);
    if (u->ru_FillIdx == kRecordFillNode && u->ru_FillNode)
    {
        RecordOverflowNode* node = u->ru_FillNode;
        if (space)
            *space = node->capacity - node->fill;
        return node->Data() + node->fill;
    }
    if (u->ru_FillIdx < 0)
        for (int32_t i = 0; i < u->ru_BufCount && i < kRecordUnitBuffers; ++i)
        {
            const int32_t level = u->ru_FillLevel[i].load(std::memory_order_acquire);
            if (level >= 0 && level < u->ru_BufLen && u->ru_BufInfo[i])
            {
                u->ru_BufInfo[i]->rbi_Sequence = ++u->ru_FillSeq;
                u->ru_FillIdx = i;
                break;
            }
        }
    if (u->ru_FillIdx >= 0 && u->ru_FillIdx < kRecordFillNode)
    {
        const int32_t level = u->ru_FillLevel[u->ru_FillIdx].load(std::memory_order_relaxed);
        if (space)
            *space = u->ru_BufLen - level;
        return u->ru_BufData[u->ru_FillIdx] + level;
    }
    RecordOverflowNode* node = nullptr;
    RecordNodePool* pool = u->ru_NodePool;
    if (!pool || !pool->free.Pop(&node))
    {
        // The rest of this block is lost: counted, and logged by the keeper.
        if (pool && !pool->refused.load())
            pool->starved.fetch_add(1);
        u->ru_Drops.fetch_add(1);
        FillLeave(u);
        return nullptr;
    }
    if (static_cast<int32_t>(pool->free.Size()) < pool->spares.load(std::memory_order_relaxed) / 2)
        Keeper().Wake();
    node->fill = 0;
    node->next = nullptr;
    node->sequence = ++u->ru_FillSeq;
    u->ru_FillIdx = kRecordFillNode;
    u->ru_FillNode = node;
    if (space)
        *space = node->capacity;
    return node->Data();
}

void IO_ReturnRecordFillBuffer(RecordUnit* u, uint8_t* pointer, int32_t bytes)
{
    if (!u)
        return;
    const int32_t index = u->ru_FillIdx;
    if (index >= 0 && index < kRecordFillNode)
    {
        const int32_t level = u->ru_FillLevel[index].load(std::memory_order_relaxed);
        const int32_t now = level + bytes;
        if (!FillPointerInside(pointer, u->ru_BufData[index], u->ru_BufLen) || bytes < 0 || now > u->ru_BufLen)
            g_fillFaults.fetch_add(1);
        else if (now < u->ru_BufLen)
            u->ru_FillLevel[index].store(now, std::memory_order_relaxed);
        else
        {
            u->ru_FillIdx = -1;
            u->ru_FillNode = nullptr;
            u->ru_FillLevel[index].store(-1, std::memory_order_relaxed);
            FillSyncPosition(u);
            FillPost(u, index, u->ru_BufLen);
        }
    }
    else if (index == kRecordFillNode && u->ru_FillNode)
    {
        RecordOverflowNode* node = u->ru_FillNode;
        const int32_t now = node->fill + bytes;
        if (!FillPointerInside(pointer, node->Data(), node->capacity) || bytes < 0 || now > node->capacity)
            g_fillFaults.fetch_add(1);
        else
        {
            node->fill = now;
            if (now >= node->capacity)
            {
                u->ru_FillIdx = -1;
                u->ru_FillNode = nullptr;
                FillQueueNode(u, node);
                FillDrainQueued(u, false);
            }
        }
    }
    else
        g_fillFaults.fetch_add(1);
    FillLeave(u);
}

// ---- the engine ---------------------------------------------------------------------------------------
void IO_AddRecordBuffer(RecordUnit* u, int32_t index)
{
    if (!u || index < 0 || index >= u->ru_BufCount || index >= kRecordUnitBuffers)
        return;
    if (u->ru_BufInfo[index])
        u->ru_BufInfo[index]->rbi_Sequence = 0;
    WAVEHDR* h = u->ru_WaveHdr[index];
    std::lock_guard<std::mutex> lock(g_fillEngineMutex);
    if (FillUnitStopped(u))
    {
        FillGateShut shut(u);
        if (RecordOverflowNode* node = FillUnqueueNode(u))
        {
            FillHandOver(u, index, node, true);
            return;
        }
    }
    if (h)
        h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    u->ru_FillLevel[index].store(0, std::memory_order_release);
}

int32_t AddRecordBufferByHeader(RecordUnit* u, WAVEHDR* header)
{
    if (!u || !header)
        return -1;
    for (int32_t i = 0; i < u->ru_BufCount && i < kRecordUnitBuffers; ++i)
        if (u->ru_BufData[i] && reinterpret_cast<LPSTR>(u->ru_BufData[i]) == header->lpData)
        {
            IO_AddRecordBuffer(u, i);
            return 0;
        }
    return -1;
}

void FlushRecordFillBuffers(RecordUnit* u)
{
    if (!u)
        return;
    std::lock_guard<std::mutex> lock(g_fillEngineMutex);
    FillGateShut shut(u);
    if (u->ru_FillIdx == kRecordFillNode && u->ru_FillNode)
    {
        RecordOverflowNode* node = u->ru_FillNode;
        u->ru_FillNode = nullptr;
        u->ru_FillIdx = -1;
        // A partly filled node is finished: its bytes go to the engine like a full node's.
        if (node->fill > 0)
            FillQueueNode(u, node);
        else
            FillReleaseNode(u, node, true);
    }
    const int32_t current = u->ru_FillIdx;
    u->ru_FillIdx = -1;
    u->ru_FillNode = nullptr;
    if (current >= 0 && current < kRecordFillNode)
    {
        const int32_t level = u->ru_FillLevel[current].load();
        if (level > 0)
        {
            u->ru_FillLevel[current].store(-1);
            FillPost(u, current, level);
        }
    }
    FillDrainQueued(u, true);
    for (int32_t i = 0; i < u->ru_BufCount && i < kRecordUnitBuffers; ++i)
    {
        const int32_t level = u->ru_FillLevel[i].load();
        if (level >= 0 && u->ru_WaveHdr[i])
        {
            u->ru_FillLevel[i].store(-1);
            FillPost(u, i, level);
        }
    }
}

void InitRecordFillState(RecordUnit* u)
{
    if (!u)
        return;
    FreeRecordFillState(u);
    FillResetIndex(u);
    u->ru_IdleHdrs = nullptr;
}

void ClearRecordOverflow(RecordUnit* u)
{
    if (!u)
        return;
    {
        std::lock_guard<std::mutex> lock(g_fillEngineMutex);
        FillGateShut shut(u);
        std::lock_guard<std::mutex> pools(Keeper().PoolMutex());
        FillFreeUnitNodes(u);
        FillResetIndex(u);
        if (u->ru_BufLen > 0)
        {
            auto* pool = new RecordNodePool(u->ru_BufLen);
            pool->spares.store(FillSpareNodes(u));
            // The first spares are made here, so that the first blocks find them.
            for (int32_t k = 0; k < pool->spares.load(); ++k)
                if (RecordOverflowNode* node = FillMakeNode(pool->capacity))
                {
                    pool->made.fetch_add(1);
                    pool->free.Push(node);
                }
            u->ru_NodePool = pool;
        }
    }
    if (u->ru_BufLen > 0)
        Keeper().Start();
}

void FreeRecordFillState(RecordUnit* u)
{
    if (!u)
        return;
    std::lock_guard<std::mutex> lock(g_fillEngineMutex);
    std::lock_guard<std::mutex> pools(Keeper().PoolMutex());
    FillFreeUnitNodes(u);
}

int64_t GetRecordOverflowMemSize() { return g_overflowBytes.load(); }

bool MayMakeOverflowNode(const OverflowMemoryState& s, int64_t nodeBytes)
{
    if (s.inUse <= kFreeOverflowBytes)
        return true;
    return s.freePhysical > 2 * nodeBytes && s.freePageFile > kMinFreePageFile && s.drops < 3 &&
           s.inUse < kMaxOverflowBytes && !s.stopKeyHeld;
}

void StopRecordOverflowKeeper() { Keeper().Stop(); }

void SetRecordOverflowSpares(int32_t nodes) { g_spareOverride.store(std::max(nodes, 0)); }

bool RecordOverflowSparesReady(RecordUnit* u)
{
    std::lock_guard<std::mutex> pools(Keeper().PoolMutex());
    RecordNodePool* pool = u ? u->ru_NodePool : nullptr;
    return !pool || pool->refused.load() || static_cast<int32_t>(pool->free.Size()) >= pool->spares.load();
}
} // namespace halmora
