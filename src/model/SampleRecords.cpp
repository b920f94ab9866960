#include "model/SampleRecords.h"
#include "model/TrackObjectBlocks.h"

#include "model/EngineLocks.h"
#include "model/CountedText.h"
#include "model/ExecListOps.h"
#include "model/InternalFailure.h"
#include "model/Memory.h"
#include "model/ModelNeighbours.h"
#include "model/NewProjekt.h"
#include "model/ObjectRecords.h"
#include "model/PlayListEntry.h"
#include "model/ProjektInfo.h"
#include "model/ProjektLists.h"
#include "model/SampleFiles.h"
#include "model/SampleInfo.h"
#include "model/SiExtension.h"
#include "model/PoolRecords.h"
#include "model/StorePools.h"

#include "model/ModelHooks.h"
#include "platform/files/FileApi.h"
#include "platform/kernel/Threads.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace
{
constexpr const char* kSampleSource = "Intern";
constexpr int32_t kLabelMemType = 8;
constexpr int32_t kPlaceholderValues = 100;

void ReportSampleFailure(const char* text, int32_t line) { ReportInternalFailure(text, kSampleSource, line, 0); }

// A sample whose data lives in memory blocks: MEM_RAM, and also a placeholder that is not
// file-backed (its blocks own memory though its kind does not say MEM_RAM).
bool SampleInMemory(const SampleInfo* s)
{
    return (s->si_Flags & SI_MEM_RAM) != 0 || (!(s->si_Flags & SI_FILE) && !s->si_Extension);
}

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
            b->be_Allocated = chunk;
            b->be_Flags = BE_RESIDENT;
        }
        AddTailLocked(&s->si_BlockList, b, &s->si_Blocks, 0);
        s->si_Length += chunk / valueSize;
        bytes -= chunk;
    }
    return SampleBlockFailure::None;
}

void InitSampleRecord(SampleInfo* s)
{
    InitList(&s->si_BlockList, &s->si_Blocks);
    InitList(&s->si_Objects, &s->si_ObjectCount);
    InitList(&s->si_List1, &s->si_List1Count);
    InitList(&s->si_List2, &s->si_List2Count);
    InitList(&s->si_ExtraChannels, &s->si_ExtraChannelCount);
    InitList(&s->si_MovedList, &s->si_MovedCount);
    InitList(&s->si_CacheSegs, &s->si_CacheSegCount);
    InitListLocked(&s->si_Pointers, &s->si_PointerCount, 2);
    InitListLocked(&s->si_CurvePoints, &s->si_CurvePointCount, 0);
    s->si_State = SIS_INITIAL;
    s->si_Length = 0;
    s->si_Linked = nullptr;
    s->si_Label = static_cast<TrackLabelRecord*>(MyGlobalAllocMemPtr(sizeof(TrackLabelRecord), kLabelMemType));
    if (s->si_Label)
        std::strcpy(s->si_Label->tlr_Text, "--");
    s->si_CreationTime = static_cast<DWORD>(static_cast<uint64_t>(std::time(nullptr)));
    for (LONG& value : s->si_MixerStart)
        value = -1;
    for (int64_t& value : s->si_MixerStart64)
        value = -1;
    s->si_MixerStart16 = -1;
    s->si_MixerStart4 = 4;
    s->si_MixerStart1 = 1;
    s->si_MidiRecObj = -1;
    s->si_CurrentCurveId = -1;
    s->si_Colour = 0xFFFFFFFFu;
    halmora::model::Neighbours().initTrackRecords(s);
}
} // namespace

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

SampleInfo* CreateSample(ProjektInfo* projekt, NewSample* request, char* fileName, int32_t flag)
{
    if (!request)
        return nullptr;
    auto* s = static_cast<SampleInfo*>(MyGlobalAllocMemPtr(sizeof(SampleInfo), SAMPLE_RECORD_MEM_TYPE));
    if (!s)
    {
        ReportSampleFailure("No SI in CreateSample", __LINE__);
        return nullptr;
    }
    std::memset(static_cast<void*>(s), 0, sizeof(SampleInfo));
    InitSampleRecord(s);

    const DWORD flags = request->ns_Flags;
    int64_t length = request->ns_Length;
    if (flags & SI_STEREO)
        length *= 2;
    const int32_t bits = request->ns_Bits;
    int32_t ok = 0;
    switch (flags & SI_KIND_MASK)
    {
    case SI_KIND_MEMORY:
        ok = AllocSampleMem(s, length, bits, fileName, flags);
        break;
    case SI_KIND_NEW_FILE:
        ok = AllocSampleMemFile(projekt, s, length, bits, fileName, flags, request);
        break;
    case SI_KIND_EXISTING_FILE:
        ok = OpenSampleMemFile(projekt, s, length, bits, fileName, flags, flag, request);
        break;
    case SI_KIND_PLACEHOLDER:
        ok = AllocSampleMem(s, kPlaceholderValues, bits, fileName, flags);
        if (ok)
            s->si_Length = request->ns_Length;
        break;
    default:
        ok = AllocSampleMem(s, kPlaceholderValues, bits, fileName, flags);
        if (ok)
            s->si_Length = length;
        break;
    }
    if (ok)
        return s;
    // Nothing of a failed sample survives: its label, its data and the record.
    FreeSampleData(s, nullptr);
    if (s->si_Label)
        MyGlobalFreeMemPtr(s->si_Label, sizeof(TrackLabelRecord), kLabelMemType);
    MyGlobalFreeMemPtr(s, sizeof(SampleInfo), SAMPLE_RECORD_MEM_TYPE);
    return nullptr;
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
        if (SampleInMemory(sample))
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
        const SampleBlockFailure failure = SampleAppendBlocks(sample, bytesToAdd, SampleInMemory(sample));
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

    if (!SampleInMemory(sample) && sample->si_Extension && !keepFileSize &&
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
        if (!SampleInMemory(sample))
            ShortenBlockPage(sample, cut, target);
        if (SampleInMemory(sample))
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
        if (SampleInMemory(sample))
            SampleFreeBlockMemory(last);
        else
            DropRemovedBlockPage(sample, last);
        RemoveLocked(last, &sample->si_Blocks, 0);
        FreeBlockEntry(last);
    }

    if (!SampleInMemory(sample) && sample->si_Extension && !keepFileSize &&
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
    if (SampleInMemory(sample))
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

void FreeTrackObjects(ListHeader* objects, int32_t* counter, DWORD flags)
{
    if (!objects)
        return;
    for (;;)
    {
        ListNode* node = RemHeadLocked(objects, counter, 0);
        if (!node)
            break;
        auto* object = static_cast<PlayListEntry*>(node);
        // Only an ordinary object has a use counter; proxies and marker entries are not claimed.
        const bool ordinary = object->ple_Kind == PLE_KIND_OBJECT;
        if (ordinary)
        {
            // Wait until no other thread works on the object; the last attempt keeps the claim.
            for (int32_t attempt = 1; attempt <= 30; ++attempt)
            {
                const uint32_t keep = attempt == 30 ? kCountedKeepOnGiveUp : 0;
                if (TryEnterCounted(&object->ple_Access, 999999, keep) || attempt == 30)
                    break;
                Sleep(10);
            }
            if (object->ple_SI && IsOpenProjektTrack(object->ple_SI))
                UnLockSample(object->ple_SI);
        }
        // An object shared with an undo step lives on: give its claim back.
        const bool survives = ordinary && object->ple_RefCount > 1;
        FreePlayListEntry(object, flags);
        if (survives)
            LeaveCounted(&object->ple_Access);
    }
    if (counter)
        *counter = 0;
}

void DeleteSample(ProjektInfo* projekt, SampleInfo* sample, DWORD objectFlags)
{
    if (!sample)
    {
        ReportSampleFailure("No SampleInfo in DeleteSample", __LINE__);
        return;
    }
    if (!SampleInMemory(sample) && sample->si_Extension)
        FlushSamplePages(projekt, sample);

    halmora::model::Neighbours().releaseTrackRecords(projekt, sample);
    FreeTrackBlocks(sample);
    if (sample->si_Label)
    {
        MyGlobalFreeMemPtr(sample->si_Label, sizeof(TrackLabelRecord), kLabelMemType);
        sample->si_Label = nullptr;
    }
    FreeTrackObjects(&sample->si_Objects, &sample->si_ObjectCount, objectFlags);
    if (sample->si_Name)
    {
        MyGlobalFreeMemPtr(sample->si_Name, static_cast<int32_t>(std::strlen(sample->si_Name)) + 4,
                           SAMPLE_RECORD_MEM_TYPE);
        sample->si_Name = nullptr;
    }
    if (sample->si_Lanes)
    {
        std::free(sample->si_Lanes);
        sample->si_Lanes = nullptr;
        sample->si_LaneCount = 0;
    }
    FreeCountedText(&sample->si_Description);
    FreeSampleData(sample, projekt);
    MyGlobalFreeMemPtr(sample, sizeof(SampleInfo), SAMPLE_RECORD_MEM_TYPE);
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
