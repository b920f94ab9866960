#include "model/store/PagedMemory.h"

#include "model/base/Diagnostics.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/records/ModelTypes.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/VPointer.h"
#include "model/store/WaveHeader.h"
#include "model/store/seams/FormatsServices.h"
#include "model/store/seams/ProjectioServices.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace
{
std::atomic<int32_t> g_pageReadMisses{0};
std::atomic<halmora::model::PageWriteObserver> g_pageWriteObserver{nullptr};

void PageReport(const char* text, int32_t line) { ReportInternalFailure(text, "Prim", line, 0); }

CountedList* PagePool() { return g_ProjectStore ? &g_ProjectStore->sb_Pages : nullptr; }

template <typename F>
PageEntry* PageFind(F&& match)
{
    CountedList* pool = PagePool();
    if (!pool)
        return nullptr;
    int32_t left = pool->cl_Count;
    for (ListNode* n = GetHead(&pool->cl_List); n && left-- > 0; n = GetSucc(n))
    {
        auto* page = static_cast<PageEntry*>(n);
        if (match(page))
            return page;
    }
    return nullptr;
}

bool PageIsModified(const PageEntry* p) { return (p->pe_Flags & PE_MODIFIED) != 0; }

// 8-bit values are signed in memory and unsigned (offset by 128) in files.
void PageFlipSign(BYTE* data, int64_t n)
{
    for (int64_t i = 0; i < n; ++i)
        data[i] = static_cast<BYTE>(data[i] + 128);
}

bool PageIsEightBit(const SampleInfo* si) { return si->si_Bits < 9; }
} // namespace

namespace halmora::model
{
PageWriteObserver SetPageWriteObserver(PageWriteObserver observer) { return g_pageWriteObserver.exchange(observer); }
} // namespace halmora::model

int32_t TakeSampleReadMisses() { return g_pageReadMisses.exchange(0); }

PageEntry* CreatePage(bool beyondLimit)
{
    CountedList* pool = PagePool();
    if (!pool)
        return nullptr;
    const LONG limit = g_ProjectStore->sb_PageLimit * (beyondLimit ? 2 : 1);
    if (pool->cl_Count >= limit)
        return nullptr;
    auto* page = static_cast<PageEntry*>(MyGlobalAllocMemPtr(sizeof(PageEntry), PAGE_RECORD_MEM_TYPE));
    if (!page)
    {
        PageReport("No memory for PE", __LINE__);
        return nullptr;
    }
    std::memset(static_cast<void*>(page), 0, sizeof(PageEntry));
    page->pe_Memory = static_cast<BYTE*>(MyGlobalAllocMemPtr(PAGE_SIZE, PAGE_MEMORY_MEM_TYPE));
    if (!page->pe_Memory)
    {
        if (beyondLimit)
            PageReport("No memory for PageMemory!", __LINE__);
        MyGlobalFreeMemPtr(page, sizeof(PageEntry), PAGE_RECORD_MEM_TYPE);
        return nullptr;
    }
    page->pe_Size = PAGE_SIZE;
    page->pe_Owner = nullptr;
    AddTailLocked(&pool->cl_List, page, &pool->cl_Count, 0);
    return page;
}

PageEntry* GetPage()
{
    if (PageEntry* free = PageFind([](PageEntry* p) { return p->pe_Users == 0 && !p->pe_Owner; }))
        return free;
    if (PageEntry* fresh = CreatePage(false))
        return fresh;
    PageEntry* oldest = nullptr;
    const LONG clock = g_ProjectStore->sb_ReleaseClock;
    PageFind([&](PageEntry* p) {
        if (p->pe_Users == 0 && p->pe_ReleaseStamp < clock && (!oldest || p->pe_ReleaseStamp < oldest->pe_ReleaseStamp))
            oldest = p;
        return false;
    });
    if (oldest && (!PageIsModified(oldest) || WritePageChain(oldest)))
    {
        oldest->pe_Owner = nullptr;
        return oldest;
    }
    return CreatePage(true);
}

int32_t AllocPage(VPointer* vp)
{
    if (!vp)
    {
        PageReport("No BP in AllocPage", __LINE__);
        return 0;
    }
    vp->vp_Noise = GetDitherNoiseTable() + (std::rand() % 32768) * 40000 / 32767;
    BlockEntry* block = vp->vp_Block;
    if (block->be_Flags & BE_RESIDENT)
        return 1;
    SampleInfo* si = vp->vp_Sample;
    LockPageAccess lock(true);
    PageEntry* page = FindthisPage(vp);
    if (!page)
    {
        page = GetPage();
        if (!page)
        {
            // The block's last page went to another block: the pointer must not read it.
            block->be_Memory = nullptr;
            block->be_Page = nullptr;
            halmora::model::CountDiagnosticMessage("No GetPage in AllocPage");
            return 0;
        }
        if (!(block->be_Flags & BE_MODIFIED)
            && ReadSampleBytes(si, page->pe_Memory, block->be_Size, block->be_FileStart) == 0)
            block->be_Flags |= BE_READ_FAILED;
        if (PageIsEightBit(si))
            PageFlipSign(page->pe_Memory, block->be_Size);
        page->pe_Owner = si;
        page->pe_Flags = 0;
        page->pe_Start = block->be_Start;
        page->pe_End = block->be_End;
        page->pe_PhysStart = block->be_FileStart;
        page->pe_PhysEnd = block->be_FileEnd;
        page->pe_Block = block;
    }
    block->be_Memory = page->pe_Memory;
    block->be_Page = page;
    ++page->pe_Users;
    page->pe_Flags |= vp->vp_Access;
    return 1;
}

void FreePage(VPointer* vp)
{
    if (!vp)
    {
        PageReport("No BP in FreePage", __LINE__);
        return;
    }
    BlockEntry* block = vp->vp_Block;
    if (!block)
    {
        PageReport("FreePage: BlockEntry Pointer is Zero", __LINE__);
        return;
    }
    if (block->be_Flags & BE_RESIDENT)
        return;
    LockPageAccess lock(true);
    PageEntry* page = block->be_Page;
    if (page && page->pe_Users > 0 && --page->pe_Users == 0)
        page->pe_ReleaseStamp = g_ProjectStore->sb_ReleaseClock++;
}

PageEntry* FindPageOfBlock(SampleInfo* si, BlockEntry* block)
{
    if (!si || !block)
        return nullptr;
    return PageFind([&](PageEntry* p) {
        return p->pe_Owner == si && p->pe_Start == block->be_Start && p->pe_End == block->be_End;
    });
}

PageEntry* FindthisPage(VPointer* vp)
{
    if (!vp)
    {
        PageReport("No BP in FindthisPage", __LINE__);
        return nullptr;
    }
    return FindPageOfBlock(vp->vp_Sample, vp->vp_Block);
}

int32_t WritePage(PageEntry* page)
{
    if (!page)
    {
        PageReport("No PageEntry in WritePage", __LINE__);
        return 0;
    }
    SampleInfo* si = page->pe_Owner;
    if (!si)
        return 0;
    const int64_t n = page->pe_PhysEnd - page->pe_PhysStart;
    if (auto observer = g_pageWriteObserver.load())
        observer(si, page->pe_PhysStart, n);
    if (PageIsEightBit(si))
        PageFlipSign(page->pe_Memory, n);
    const int32_t ok = WritePosition(si, page->pe_Memory, n, page->pe_PhysStart, 1, 0);
    if (PageIsEightBit(si))
        PageFlipSign(page->pe_Memory, n);
    if (!ok)
    {
        if (!(si->si_ProcFlags & (SIP_FILE_ERROR | SIP_QUIET_READS)))
            PageReport("WritePosition in WritePage", __LINE__);
        si->si_ProcFlags |= SIP_FILE_ERROR;
        return 0;
    }
    page->pe_Flags &= ~PE_MODIFIED;
    if (page->pe_Block)
        page->pe_Block->be_Flags &= ~BE_MODIFIED;
    return 1;
}

namespace
{
PageEntry* PageAdjoining(const PageEntry* page, bool before)
{
    return PageFind([&](PageEntry* p) {
        return p != page && p->pe_Owner == page->pe_Owner && p->pe_Users == 0 && PageIsModified(p)
               && (before ? p->pe_PhysEnd == page->pe_PhysStart : p->pe_PhysStart == page->pe_PhysEnd);
    });
}

// Writes the run of adjoining modified pages in front of `page`, front to back.
bool PageWriteBefore(PageEntry* page)
{
    PageEntry* pred = PageAdjoining(page, true);
    if (!pred)
        return true;
    return PageWriteBefore(pred) && WritePage(pred);
}
} // namespace

int32_t WritePageChain(PageEntry* page)
{
    if (!page || !PageWriteBefore(page) || !WritePage(page))
        return 0;
    PageEntry* last = page;
    while (PageEntry* next = PageAdjoining(last, false))
    {
        if (!WritePage(next))
            return 0;
        last = next;
    }
    return 1;
}

int32_t WriteAllPagesForSI(ProjektInfo* pi, SampleInfo* si, int32_t finish)
{
    if (!si)
    {
        PageReport("No SI in WriteAllPagesForSI", __LINE__);
        return 0;
    }
    if (si->si_Flags & SI_MEM_RAM)
        return 1;
    bool failed = false;
    PageFind([&](PageEntry* p) {
        if (p->pe_Owner == si && p->pe_Users == 0 && PageIsModified(p) && !WritePageChain(p))
            failed = true;
        return failed;
    });
    if (failed)
        return 0;
    if (finish)
    {
        // A decoded sample's reader finishes its own file (format code).
        SaveWaveHeader(si, pi, -1, 0);
        LargeWave_WriteHeaders(si, pi);
    }
    return 1;
}

int32_t WriteAllPagesForProjekt(ProjektInfo* pi)
{
    if (!pi)
        return 0;
    for (ListNode* n = GetHead(&pi->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        track->si_SampleRate = pi->pi_SampleRate;
        if (!(pi->pi_Flags & PI_F_READ_ONLY))
            WriteAllPagesForSI(pi, track, 1);
        if (track->si_Linked)
            WriteAllPagesForSI(pi, track->si_Linked, 1);
    }
    return 0;
}

int32_t FreeAllPagesForSI(SampleInfo* si)
{
    if (!si)
    {
        PageReport("No SI in FreeAllPagesForSI", __LINE__);
        return 0;
    }
    bool stopped = false;
    PageFind([&](PageEntry* p) {
        if (p->pe_Owner != si)
            return false;
        if (p->pe_Users > 0)
        {
            PageReport("Page used in FreeAllPagesForSI", __LINE__);
            return false;
        }
        if (PageIsModified(p))
        {
            PageReport("Page not written in FreeAllPagesForSI", __LINE__);
            stopped = true;
            return true;
        }
        p->pe_Owner = nullptr;
        return false;
    });
    return stopped ? 0 : 1;
}

void FreeAllPagesForProjekt(ProjektInfo* pi)
{
    if (!pi || (pi->pi_Flags & PI_F_READ_ONLY))
        return;
    for (ListNode* n = GetHead(&pi->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        FreeAllPagesForSI(track);
        if (track->si_Linked)
            FreeAllPagesForSI(track->si_Linked);
    }
}

int32_t ReReadAllPagesForSI(SampleInfo* si, int64_t newLength)
{
    if (!si)
    {
        PageReport("No SI in ReReadAllPagesForSI", __LINE__);
        return 0;
    }
    FreeAllPagesForSI(si);
    if (si->si_Flags & SI_MEM_RAM)
        return 1;
    si->si_Length = newLength;
    bool failed = false;
    PageFind([&](PageEntry* p) {
        if (p->pe_Owner != si)
            return false;
        if (p->pe_Users > 0)
            PageReport("Page used in ReReadAllPagesForSI", __LINE__);
        failed = ReadSampleBytes(si, p->pe_Memory, p->pe_PhysEnd - p->pe_PhysStart, p->pe_PhysStart) == 0;
        return failed;
    });
    return failed ? 0 : 1;
}

int64_t ReReadAllPagesForProjekt(ProjektInfo* pi)
{
    if (!pi)
        return 0;
    char path[MAX_PATH];
    JoinPath(pi->pi_Folder, pi->pi_Name, path);
    SetFileExtensionHxP(path, pi->pi_Flags);
    HMMIO file = path[0] ? MyOpen(path, kMyOpenRead, 0, 1) : nullptr;
    if (!file)
        return 0;
    const int64_t frames = halmora::seams::Projectio().readProjectDataFrames(path, file);
    MyClose(file);
    // An unreadable header must not cut every track to nothing.
    if (frames < 0)
        return 0;
    for (ListNode* n = GetHead(&pi->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        const int64_t values = frames * std::max<LONG>(track->si_Channels, 1);
        ReReadAllPagesForSI(track, values);
        if (SampleInfo* linked = track->si_Linked)
        {
            const bool pairs = (linked->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
            ReReadAllPagesForSI(linked, values / 128 * (pairs ? 2 : 1));
        }
    }
    return frames;
}

int64_t ReadSampleBytes(SampleInfo* si, void* buffer, int64_t count, int64_t position)
{
    const int64_t dataSize = static_cast<int64_t>(si->si_FileValueSize) * si->si_Length;
    if (position + count > dataSize && position <= dataSize)
    {
        std::memset(buffer, 0, static_cast<size_t>(count));
        count = dataSize - position;
        if (count <= 0)
            return 0;
    }
    CountedUseGuard claim(reinterpret_cast<LONG volatile*>(&si->si_Access), 999999, kCountedSleepFirst);
    if (!claim.IsHeld())
        g_pageReadMisses.fetch_add(1);
    int32_t ok = ReadPosition(si, buffer, count, position, 1, 0);
    if (!ok)
    {
        std::memset(buffer, 0, static_cast<size_t>(count));
        ok = ReadPosition(si, buffer, count, position, 1, 0);
    }
    return ok ? count : 0;
}

int32_t ReadPosition(SampleInfo* si, void* buffer, int64_t count, int64_t position, int32_t kind, int32_t extra)
{
    if (!si)
    {
        PageReport("No SampleInfo in ReadPosition", __LINE__);
        return 0;
    }
    if (si->si_Flags & SI_MEM_RAM)
    {
        PageReport("SI is MEM_RAM  MovePosition", __LINE__);
        return 1;
    }
    if (!si->si_Extension)
    {
        PageReport("No SI-Extension in MovePosition", __LINE__);
        return 0;
    }
    const bool report = !(si->si_ProcFlags & (SIP_FILE_ERROR | SIP_QUIET_READS));
    int64_t moved = 0;
    if (kind == 1)
        moved = ReadSampleFileData(si, buffer, position, count, 0, nullptr);
    else if (kind == 2)
    {
        moved = WritePositionBlock(si, buffer, position, count, report ? 1 : 0, extra, nullptr, 0);
        si->si_Extension->ext_SavedTimeValid = 0;
    }
    else
        return 1;
    if (moved < count)
    {
        si->si_ProcFlags |= SIP_FILE_ERROR;
        return 0;
    }
    return 1;
}

int32_t WritePosition(SampleInfo* si, const void* buffer, int64_t count, int64_t position, int32_t, int32_t extra)
{
    return ReadPosition(si, const_cast<void*>(buffer), count, position, 2, extra);
}

namespace
{
// Bytes WritePositionBlock may still write (a disk that fills, for tests); negative: no limit.
std::atomic<int64_t> g_blockWriteAllowance{-1};
} // namespace

void SetBlockWriteAllowanceForTesting(int64_t bytes) { g_blockWriteAllowance.store(bytes); }

int64_t WritePositionBlock(SampleInfo* si, const void* buffer, int64_t position, int64_t count, int32_t report,
                           int32_t extra, void* /*directWriter*/, int32_t packed)
{
    if (!si || !si->si_Extension)
        return 0;
    for (int64_t left = g_blockWriteAllowance.load(); left >= 0;)
    {
        const int64_t allowed = std::min(count, left);
        if (g_blockWriteAllowance.compare_exchange_weak(left, left - allowed))
        {
            count = allowed;
            break;
        }
    }
    if (count <= 0)
        return 0;
    LockPageAccess lock(true);
    SiExtension* ext = si->si_Extension;
    const char* data = static_cast<const char*>(buffer);
    if (si->si_Flags & SI_DECODED)
    {
        // The format's reader writes its own file, in frames.
        if (!ext->ext_Reader)
            return -1;
        const int64_t frame = static_cast<int64_t>(std::max<LONG>(si->si_Channels, 1)) *
                              (packed ? 3 : std::max<LONG>(si->si_FileValueSize, 1));
        return halmora::seams::Formats().writeReaderRawData(si, packed ? position : position / frame, buffer, count / frame, count, extra, packed);
    }
    if (si->si_Flags & SI_PLAIN_HANDLE)
    {
        LARGE_INTEGER at{};
        at.QuadPart = std::max<LONG>(ext->ext_DataOffset, 0) + position;
        DWORD written = 0;
        if (!ext->ext_FileHandle || !SetFilePointerEx(ext->ext_FileHandle, at, nullptr, FILE_BEGIN)
            || !WriteFile(ext->ext_FileHandle, data, static_cast<DWORD>(count), &written, nullptr))
            return 0;
        return written;
    }
    if (ext->ext_PartCount > 0)
    {
        int64_t total = 0;
        while (total < count)
        {
            int64_t available = 0;
            char name[MAX_PATH];
            HMMIO h = LargeWave_GetHandle(si, position + total, &available, 1, name, nullptr);
            if (!h || available <= 0)
                break;
            const LONG step = static_cast<LONG>(std::min(available, count - total));
            const LONG written = MyWrite(h, data + total, step, name, report);
            if (written <= 0)
                break;
            total += written;
            if (written < step)
                break;
        }
        return total;
    }
    const int64_t offset = std::max<LONG>(ext->ext_DataOffset, 0) + position;
    if (!ext->ext_Handle || offset > 0x7FFFFFFF || mmioSeek(ext->ext_Handle, static_cast<LONG>(offset), SEEK_SET) != offset)
        return 0;
    const LONG written = MyWrite(ext->ext_Handle, data, static_cast<LONG>(count), ext->ext_FileName, report);
    return written > 0 ? written : 0;
}

int32_t IsSampleRangeInPages(SampleInfo* si, int64_t first, int64_t count)
{
    if (!si || count <= 0)
        return 0;
    const int64_t channels = std::max<LONG>(si->si_Channels, 1);
    const int64_t firstValue = first * channels;
    const int64_t lastValue = (first + count) * channels - 1;
    auto holds = [&](int64_t value) {
        return PageFind([&](PageEntry* p) { return p->pe_Owner == si && value >= p->pe_Start && value < p->pe_End; })
               != nullptr;
    };
    return holds(firstValue) && holds(lastValue) ? 1 : 0;
}

void FreePagePool()
{
    CountedList* pool = PagePool();
    if (!pool)
        return;
    while (ListNode* n = RemHeadLocked(&pool->cl_List, &pool->cl_Count, 0))
    {
        auto* page = static_cast<PageEntry*>(n);
        if (page->pe_Memory)
            MyGlobalFreeMemPtr(page->pe_Memory, page->pe_Size, PAGE_MEMORY_MEM_TYPE);
        else
            PageReport("Page has no memory", __LINE__);
        MyGlobalFreeMemPtr(page, sizeof(PageEntry), PAGE_RECORD_MEM_TYPE);
    }
}
