#include "model/store/SampleRecords.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/SampleFiles.h"

#include "model/base/ModelHooks.h"
#include "platform/files/FileApi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
constexpr const char* kSampleSource = "Intern";

void ReportSampleFailure(const char* text, int32_t line) { ReportInternalFailure(text, kSampleSource, line, 0); }

BlockEntry* SampleNextBlock(BlockEntry* block)
{
    ListNode* next = block->ln_Succ;
    return next && next->ln_Succ ? static_cast<BlockEntry*>(next) : nullptr;
}

BlockEntry* SampleFirstBlock(SampleInfo* s)
{
    ListNode* head = s->si_BlockList.lh_Head;
    return head && head->ln_Succ ? static_cast<BlockEntry*>(head) : nullptr;
}

void SampleSetBlockRange(BlockEntry* b, int64_t start, int32_t bytes, int32_t valueSize)
{
    b->be_Start = start;
    b->be_End = start + bytes / valueSize;
    b->be_FileStart = b->be_Start * valueSize;
    b->be_FileEnd = b->be_End * valueSize;
    b->be_Size = bytes;
}

void SampleFreeBlockMemory(BlockEntry* b)
{
    if (b->be_Memory && b->be_Allocated > 0)
        MyGlobalFreeMemPtr(b->be_Memory, b->be_Allocated, SAMPLE_BLOCK_MEM_TYPE);
    b->be_Memory = nullptr;
    b->be_Size = 0;
    b->be_Allocated = 0;
}

// Commits the pages of a memory block now, keeping its contents. A memory sample is edited
// right after it is made (pasted into, moved within, exchanged by undo), and the first write to
// each of its pages would otherwise fault one page at a time inside those edits; committing
// here also makes a shortage of memory show up when the project is made, not half-way
// through an edit.
void SampleCommitBlockMemory(BYTE* memory, int64_t bytes)
{
    static const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t first = (begin + pageSize - 1) & ~(pageSize - 1);
    const uintptr_t end = (begin + static_cast<uintptr_t>(bytes)) & ~(pageSize - 1);
    if (end <= first)
        return;
#ifdef MADV_POPULATE_WRITE
    if (madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    // Older kernels: a write to each page that leaves its byte as it was.
    for (uintptr_t page = first; page < end; page += pageSize)
    {
        auto* byte = reinterpret_cast<volatile BYTE*>(page);
        *byte = *byte;
    }
}

// Cuts `bytes` into blocks after the current end; MEM_RAM blocks get memory. Returns 1, or 0
// when a block or its memory cannot be had (reported as the caller says).
enum class SampleBlockFailure
{
    None,
    NoEntry,
    NoMemory
};

SampleBlockFailure SampleAppendBlocks(SampleInfo* s, int64_t bytes, bool withMemory)
{
    const int32_t valueSize = s->si_ValueSize;
    while (bytes > 0)
    {
        BlockEntry* b = CreateBlockEntry();
        if (!b)
            return SampleBlockFailure::NoEntry;
        const int32_t chunk = static_cast<int32_t>(std::min<int64_t>(PAGE_SIZE, bytes));
        b->be_Memory = nullptr;
        b->be_Allocated = 0;
        b->be_Page = nullptr;
        b->be_Flags = 0;
        SampleSetBlockRange(b, s->si_Length, chunk, valueSize);
        if (withMemory)
        {
            b->be_Memory = static_cast<BYTE*>(MyGlobalAllocMemPtr(chunk, SAMPLE_BLOCK_MEM_TYPE));
            if (!b->be_Memory)
            {
                b->be_Size = 0;
                FreeBlockEntry(b);
                return SampleBlockFailure::NoMemory;
            }
            SampleCommitBlockMemory(b->be_Memory, chunk);
            b->be_Allocated = chunk;
            b->be_Flags = BE_RESIDENT;
        }
        AddTailLocked(&s->si_BlockList, b, &s->si_Blocks, 0);
        s->si_Length += chunk / valueSize;
        bytes -= chunk;
    }
    return SampleBlockFailure::None;
}

} // namespace

bool IsSampleInMemory(const SampleInfo* s)
{
    return (s->si_Flags & SI_MEM_RAM) != 0 || (!(s->si_Flags & SI_FILE) && !s->si_Extension);
}

// ---- formats --------------------------------------------------------------------------------
int32_t BitsToValueSize(int32_t bits)
{
    const auto b = static_cast<uint32_t>(bits);
    if (b <= 8)
        return 1;
    if (b <= 16)
        return 2;
    if (b <= 32)
        return 4;
    ReportSampleFailure("Bad bit resolution", __LINE__);
    return 0;
}

int32_t BitsToFileValueSize(int32_t bits)
{
    const auto b = static_cast<uint32_t>(bits);
    if (b <= 8)
        return 1;
    if (b <= 16)
        return 2;
    if (b <= 24)
        return 3;
    if (b <= 32)
        return 4;
    ReportSampleFailure("Bad bit resolution", __LINE__);
    return 0;
}

void SetSampleFormat(SampleInfo* sample, int32_t bits, int32_t valueSize)
{
    if (!sample)
        return;
    sample->si_ValueSize = valueSize;
    sample->si_FileValueSize = valueSize;
    sample->si_Bits = bits;
    const uint32_t shift = static_cast<uint32_t>(bits - 1) & 31u;
    if (bits == 32)
    {
        // 32-bit values are floats; their integer range is that of 24 bits.
        sample->si_MinValue = static_cast<LONG>(0xFF800000u);
        sample->si_MaxValue = 0x7FFFFF;
        return;
    }
    sample->si_MinValue = static_cast<LONG>(0xFFFFFFFFu << shift);
    sample->si_MaxValue = static_cast<LONG>((1u << shift) - 1u);
}

// ---- creation -----------------------------------------------------------------------------
int32_t AllocSampleMem(SampleInfo* sample, int64_t length, int32_t bits, const char* /*name*/, DWORD flags)
{
    const int32_t valueSize = BitsToValueSize(bits);
    if (!sample || valueSize == 0)
        return 0;
    sample->si_Flags = flags & ~SI_NO_SIZE_FLAG;
    sample->si_Channels = (flags & SI_STEREO) ? 2 : 1;
    if (flags & SI_LENGTH_ONLY)
    {
        sample->si_Length = length;
        SetSampleFormat(sample, bits, valueSize);
        return 1;
    }
    sample->si_ValueSize = valueSize;
    const SampleBlockFailure failure = SampleAppendBlocks(sample, length * valueSize, true);
    if (failure != SampleBlockFailure::None)
    {
        if (failure == SampleBlockFailure::NoEntry)
            ReportSampleFailure("No BE in AllocSampleMem", __LINE__);
        FreeSampleData(sample, nullptr);
        return 0;
    }
    SetSampleFormat(sample, bits, valueSize);
    return 1;
}

int32_t AllocFileBlocks(SampleInfo* sample, int32_t valueSize, int64_t count)
{
    if (!sample || valueSize <= 0)
        return 0;
    sample->si_ValueSize = valueSize;
    if (SampleAppendBlocks(sample, count * valueSize, false) != SampleBlockFailure::None)
    {
        halmora::model::Hooks().messageBox("No BlockEntry in AllocSampleMem");
        return 0;
    }
    return 1;
}

// ---- blocks ----------------------------------------------------------------------------------
BlockEntry* FindBlockEntry(SampleInfo* sample, int64_t index)
{
    if (!sample || index >= sample->si_Length || index < 0)
        return nullptr;
    BlockEntry* b = SampleFirstBlock(sample);
    for (int32_t i = 0; b && i < sample->si_Blocks; ++i, b = SampleNextBlock(b))
        if (b->be_End > index)
            return b;
    return nullptr;
}

BlockEntry* FindLastBlockEntry(SampleInfo* sample)
{
    if (!sample)
        return nullptr;
    if (sample->si_Blocks < 0)
    {
        ReportSampleFailure("Negativ SI->si_Blocks FindLastBlockEntry", __LINE__);
        return nullptr;
    }
    BlockEntry* b = sample->si_Blocks ? SampleFirstBlock(sample) : nullptr;
    for (int32_t i = 1; b && i < sample->si_Blocks; ++i)
        b = SampleNextBlock(b);
    return b;
}

int32_t SetSampleSize(SampleInfo* sample, int64_t newLength, int32_t force, int32_t keepFileSize,
                      int32_t reserveWholePage)
{
    if (!sample)
        return 0;
    if (newLength < 0)
    {
        ReportSampleFailure("NewSize<0 in SetSampleSize", __LINE__);
        return 0;
    }
    int64_t target = newLength;
    if (sample->si_OverviewLevel != 0 && (sample->si_ProcFlags & SIP_MINMAX_PAIRS))
        target *= 2;
    int32_t result = 1;
    if (target > sample->si_Length || (target == sample->si_Length && force))
        result = SetSampleSizeAdd(sample, target, keepFileSize, reserveWholePage);
    else if (target < sample->si_Length)
        result = SetSampleSizeSub(sample, target, keepFileSize);
    if (sample->si_Linked)
        SetSampleSize(sample->si_Linked, static_cast<int32_t>(newLength / 128), force, keepFileSize,
                      reserveWholePage);
    return result;
}

int32_t SetSampleSizeAdd(SampleInfo* sample, int64_t target, int32_t keepFileSize, int32_t reserveWholePage)
{
    const int64_t lengthAtCall = sample->si_Length;
    const int32_t valueSize = sample->si_ValueSize;
    if (valueSize <= 0)
        return 0;
    int64_t bytesToAdd = (target - sample->si_Length) * valueSize;

    BlockEntry* last = FindLastBlockEntry(sample);
    if (last && last->be_Size < PAGE_SIZE && bytesToAdd > 0)
    {
        const int32_t oldSize = last->be_Size;
        const int32_t newSize = static_cast<int32_t>(std::min<int64_t>(PAGE_SIZE, oldSize + bytesToAdd));
        if (IsSampleInMemory(sample))
        {
            if (last->be_Allocated < newSize)
            {
                const int32_t allocation = reserveWholePage ? PAGE_SIZE : newSize;
                auto* memory = static_cast<BYTE*>(MyGlobalAllocMemPtr(allocation, SAMPLE_BLOCK_MEM_TYPE));
                if (!memory)
                {
                    ReportSampleFailure("Not enough memory in SetSampleSizeAdd", __LINE__);
                    return 0; // nothing was added yet: the length is as it was
                }
                SampleCommitBlockMemory(memory, allocation);
                if (last->be_Memory && oldSize > 0)
                    std::memcpy(memory, last->be_Memory, static_cast<size_t>(oldSize));
                SampleFreeBlockMemory(last);
                last->be_Memory = memory;
                last->be_Allocated = allocation;
                last->be_Flags |= BE_RESIDENT;
            }
        }
        else if (!DetachGrowingBlockPage(sample, last))
            return 0;
        const int32_t added = newSize - oldSize;
        last->be_End = last->be_Start + newSize / valueSize;
        last->be_FileEnd = last->be_End * valueSize;
        last->be_Size = newSize;
        sample->si_Length += added / valueSize;
        bytesToAdd -= added;
    }

    if (bytesToAdd > 0)
    {
        const int64_t lengthBefore = sample->si_Length;
        const SampleBlockFailure failure = SampleAppendBlocks(sample, bytesToAdd, IsSampleInMemory(sample));
        if (failure == SampleBlockFailure::NoEntry)
        {
            ReportSampleFailure("No BE in SetSampleSizeAdd", __LINE__);
            FreeSampleData(sample, nullptr);
            return 0;
        }
        if (failure == SampleBlockFailure::NoMemory)
        {
            ReportSampleFailure("Not enough memory in SetSampleSizeAdd", __LINE__);
            if (sample->si_Length > lengthBefore)
                SetSampleSizeSub(sample, lengthBefore, keepFileSize);
            return 0;
        }
    }

    if (!IsSampleInMemory(sample) && sample->si_Extension && !keepFileSize &&
        !ResizeSampleFile(sample, target, lengthAtCall * sample->si_Bits / 8, false))
        return 0;
    sample->si_Length = target;
    return 1;
}

int32_t SetSampleSizeSub(SampleInfo* sample, int64_t target, int32_t keepFileSize)
{
    const int64_t oldLength = sample->si_Length;
    const int32_t valueSize = sample->si_ValueSize;
    BlockEntry* cut = FindBlockEntry(sample, target);
    if (!cut)
    {
        ReportSampleFailure("No FindBlockRntry in SetSampleSizeSub", __LINE__);
        return 0;
    }
    BlockEntry* newLast;
    if (target == cut->be_Start)
    {
        ListNode* pred = cut->ln_Pred;
        newLast = pred && pred->ln_Pred ? static_cast<BlockEntry*>(pred) : nullptr;
    }
    else
    {
        newLast = cut;
        const int32_t newSize = static_cast<int32_t>((target - cut->be_Start) * valueSize);
        if (!IsSampleInMemory(sample))
            ShortenBlockPage(sample, cut, target);
        if (IsSampleInMemory(sample))
        {
            auto* memory = static_cast<BYTE*>(MyGlobalAllocMemPtr(newSize, SAMPLE_BLOCK_MEM_TYPE));
            if (memory)
            {
                std::memcpy(memory, cut->be_Memory, static_cast<size_t>(newSize));
                SampleFreeBlockMemory(cut);
                cut->be_Memory = memory;
                cut->be_Allocated = newSize;
            }
        }
        cut->be_Size = newSize;
        cut->be_End = target;
        cut->be_FileEnd = target * valueSize;
    }

    // Remove every block after the new last one.
    for (;;)
    {
        BlockEntry* last = FindLastBlockEntry(sample);
        if (!last || last == newLast)
            break;
        if (IsSampleInMemory(sample))
            SampleFreeBlockMemory(last);
        else
            DropRemovedBlockPage(sample, last);
        RemoveLocked(last, &sample->si_Blocks, 0);
        FreeBlockEntry(last);
    }

    if (!IsSampleInMemory(sample) && sample->si_Extension && !keepFileSize &&
        !ResizeSampleFile(sample, target, oldLength * sample->si_Bits / 8, true))
        return 0;
    sample->si_Length = target;
    return 1;
}

void MarkSampleBlocksModified(SampleInfo* sample, int64_t first, int64_t last)
{
    if (!sample)
        return;
    BlockEntry* b = SampleFirstBlock(sample);
    for (int32_t i = 0; b && i < sample->si_Blocks; ++i, b = SampleNextBlock(b))
        if (b->be_Start >= first && b->be_End <= last)
            b->be_Flags |= BE_MODIFIED;
}

void MarkBlocksModified(ProjektInfo* projekt, int64_t first, int64_t last)
{
    if (!projekt)
        return;
    ListNode* node = projekt->pi_Tracks.lh_Head;
    for (int32_t i = 0; node && node->ln_Succ && i <= projekt->pi_Mode; ++i, node = node->ln_Succ)
    {
        auto* track = static_cast<SampleInfo*>(node);
        const int64_t c = track->si_Channels > 0 ? track->si_Channels : 1;
        MarkSampleBlocksModified(track, first * c, last * c);
    }
}

void ClearBlocksModified(SampleInfo* sample, int64_t first, int64_t last)
{
    if (!sample)
        return;
    BlockEntry* b = SampleFirstBlock(sample);
    for (int32_t i = 0; b && i < sample->si_Blocks; ++i, b = SampleNextBlock(b))
        if (b->be_Start <= last && b->be_End > first)
            b->be_Flags &= ~BE_MODIFIED;
}

// ---- release ---------------------------------------------------------------------------------
void FreeSampleData(SampleInfo* sample, ProjektInfo* projekt)
{
    if (!sample)
        return;
    if (IsSampleInMemory(sample))
    {
        BlockEntry* b = SampleFirstBlock(sample);
        for (int32_t i = 0; b && i < sample->si_Blocks; ++i, b = SampleNextBlock(b))
            SampleFreeBlockMemory(b);
    }
    else if (sample->si_Extension)
        ReleaseSampleFile(sample, projekt);
    sample->si_Length = 0;
    while (ListNode* node = RemHeadLocked(&sample->si_BlockList, &sample->si_Blocks, 0))
        FreeBlockEntry(static_cast<BlockEntry*>(node));
    sample->si_Blocks = 0;
}

void UnLockSample(SampleInfo* sample)
{
    if (!sample)
        return;
    LONG users;
    {
        LockListAccess lock(true, 0);
        users = --sample->si_Users;
    }
    if (users < 0)
    {
        char text[MAX_PATH + 64];
        std::snprintf(text, sizeof(text), "Negative SI->si_Users in UnLockSample - File: %s",
                      sample->si_Extension ? sample->si_Extension->ext_FileName : "");
        ReportSampleFailure(text, __LINE__);
    }
}

int64_t GetSampleFileTime(const SiExtension* extension)
{
    if (!extension || extension->ext_FileName[0] == '\0')
        return 0;
    // By name, without wildcards: a '?' in a file name is a character here.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(extension->ext_FileName, GetFileExInfoStandard, &data))
        return 0;
    return static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                                data.ftLastWriteTime.dwLowDateTime);
}
