#include "platform/kernel/Handles.h"

#include "platform/kernel/LastError.h"

#include <mutex>
#include <new>

namespace halmora::kernel
{
namespace
{
// A handle value is (generation << 32) | ((slot + 1) << 2): never 0, never -1 or -2 (the
// low two bits are clear), and a slot's generation advances on every close.
struct HandleSlot
{
    std::shared_ptr<KernelObject> object;
    uint32_t generation = 1;
    uint32_t nextFree = 0; // 1-based index of the next free slot, 0 = end of the free list
};

// Slots live in chunks that never move, and a chunk is allocated outside the lock: a
// real-time thread looking up an event never waits behind the allocator.
constexpr uint32_t kSlotsPerChunk = 256;
constexpr uint32_t kMaxChunks = 4096; // about a million handles

struct HandleTable
{
    std::mutex lock;
    std::unique_ptr<HandleSlot[]> chunks[kMaxChunks];
    uint32_t chunkCount = 0;
    uint32_t slotCount = 0; // slots ever handed out
    uint32_t firstFree = 0;
    size_t open = 0;

    HandleSlot& At(uint32_t slot) { return chunks[slot / kSlotsPerChunk][slot % kSlotsPerChunk]; }
};

HandleTable& Table()
{
    // Never destroyed: threads and timers may still close handles while the program exits.
    static HandleTable* table = new HandleTable;
    return *table;
}

HANDLE MakeHandle(uint32_t slot, uint32_t generation)
{
    const uint64_t value = (static_cast<uint64_t>(generation) << 32) | ((static_cast<uint64_t>(slot) + 1) << 2);
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
}

// The slot a handle names, or -1 when the handle is not one of ours.
int64_t SlotOf(HandleTable& table, HANDLE handle)
{
    const uint64_t value = reinterpret_cast<uintptr_t>(handle);
    if ((value & 3) != 0 || (value & 0xFFFFFFFFu) == 0)
        return -1;
    const uint64_t slot = ((value & 0xFFFFFFFFu) >> 2) - 1;
    if (slot >= table.slotCount)
        return -1;
    const HandleSlot& s = table.At(static_cast<uint32_t>(slot));
    if (!s.object || s.generation != static_cast<uint32_t>(value >> 32))
        return -1;
    return static_cast<int64_t>(slot);
}

// With the table lock held: a free slot, a new one of the last chunk, or one of the spare
// chunk (which the table then takes). -1 when a chunk is needed first.
int64_t TakeSlot(HandleTable& table, std::unique_ptr<HandleSlot[]>& spare)
{
    if (table.firstFree != 0)
    {
        const uint32_t slot = table.firstFree - 1;
        table.firstFree = table.At(slot).nextFree;
        return slot;
    }
    if (table.slotCount < table.chunkCount * kSlotsPerChunk)
        return table.slotCount++;
    if (!spare || table.chunkCount == kMaxChunks)
        return -1;
    table.chunks[table.chunkCount++] = std::move(spare);
    return table.slotCount++;
}
} // namespace

HANDLE RegisterObject(std::shared_ptr<KernelObject> object)
{
    if (!object)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HandleTable& table = Table();
    std::unique_ptr<HandleSlot[]> spare; // freed after the lock when another thread added a chunk first
    for (;;)
    {
        {
            std::lock_guard<std::mutex> guard(table.lock);
            const int64_t slot = TakeSlot(table, spare);
            if (slot >= 0)
            {
                HandleSlot& s = table.At(static_cast<uint32_t>(slot));
                s.object = std::move(object);
                s.nextFree = 0;
                ++table.open;
                return MakeHandle(static_cast<uint32_t>(slot), s.generation);
            }
            if (table.chunkCount == kMaxChunks)
            {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
        }
        spare.reset(new (std::nothrow) HandleSlot[kSlotsPerChunk]);
        if (!spare)
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
}

std::shared_ptr<KernelObject> LookupObject(HANDLE handle)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    const int64_t slot = SlotOf(table, handle);
    if (slot < 0)
        return nullptr;
    return table.At(static_cast<uint32_t>(slot)).object;
}

size_t OpenHandleCount()
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    return table.open;
}
} // namespace halmora::kernel

BOOL CloseHandle(HANDLE hObject)
{
    using namespace halmora::kernel;
    if (hObject == GetCurrentProcess() || hObject == GetCurrentThread())
        return TRUE;
    std::shared_ptr<KernelObject> released;
    {
        HandleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        const int64_t slot = SlotOf(table, hObject);
        if (slot < 0)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        HandleSlot& s = table.At(static_cast<uint32_t>(slot));
        released = std::move(s.object);
        s.object.reset();
        s.generation = s.generation == 0xFFFFFFFFu ? 1 : s.generation + 1;
        s.nextFree = table.firstFree;
        table.firstFree = static_cast<uint32_t>(slot) + 1;
        --table.open;
    }
    // Both run outside the table lock: they may close descriptors or take other locks. The
    // destructor runs here only when no other call still holds the object.
    released->OnHandleClosed();
    released.reset();
    return TRUE;
}
