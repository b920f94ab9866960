#include "model/store/VPointer.h"

#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/InternalFailure.h"
#include "model/base/Memory.h"
#include "model/base/Rounding.h"
#include "model/records/ModelTypes.h"
#include "model/records/SampleInfo.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleOverview.h"
#include "model/store/SampleRecords.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

namespace
{
constexpr int32_t kPointerMemType = 10;
constexpr int32_t kPointerTempMemType = 12;

const float g_zeroNoise[kNoiseTableSize] = {};
std::atomic<const float*> g_noiseTable{g_zeroNoise};

void PointerReport(const char* text, const char* file, int32_t line) { ReportInternalFailure(text, file, line, 0); }

void PointerEnterBlock(VPointer* vp, bool atEnd)
{
    BlockEntry* b = vp->vp_Block;
    vp->vp_OverviewDone = 0;
    if (!b->be_Memory)
    {
        // No page holds the block (the pool had none to give): the pointer's window is empty,
        // so a reader finds nothing to read instead of reading through a null pointer.
        vp->vp_BlockStart = vp->vp_Limit = vp->vp_Current = nullptr;
        return;
    }
    vp->vp_BlockStart = b->be_Memory;
    vp->vp_Limit = b->be_Memory + b->be_Size;
    vp->vp_Current = atEnd ? vp->vp_Limit - vp->vp_Format : vp->vp_BlockStart;
}

BlockEntry* PointerNextBlock(BlockEntry* b) { return static_cast<BlockEntry*>(GetSucc(b)); }
BlockEntry* PointerPrevBlock(BlockEntry* b) { return static_cast<BlockEntry*>(GetPred(b)); }

// The cancellation check at a block crossing.
void PointerCheckCancel(VPointer* vp)
{
    if (SampleCancelCheckWanted())
        CheckCancelOperation(vp);
}
} // namespace

const float* GetDitherNoiseTable() { return g_noiseTable.load(); }
void SetDitherNoiseTable(const float* table) { g_noiseTable.store(table ? table : g_zeroNoise); }

VPointer* CreateVPointer(SampleInfo* si, int64_t position, DWORD access, LONG format, const char* file,
                         int32_t line, int32_t quiet, VPointer* storage)
{
    if (!si)
        return nullptr;
    const int64_t length = si->si_Length;
    if (length >= 1 && position >= length && position <= length + 1)
        position = length - 1;
    if (position < 0 || position >= length)
    {
        if (quiet != 1)
            PointerReport(halmora::FormatString("AdressError in CreateVPointer %ld", static_cast<LONG>(position)).c_str(),
                          file, line);
        return nullptr;
    }
    VPointer* vp = storage;
    if (!vp)
    {
        vp = static_cast<VPointer*>(MyGlobalAllocMemPtr(sizeof(VPointer), kPointerMemType));
        if (!vp)
        {
            PointerReport("No memory for VPointer !", file, line);
            return nullptr;
        }
    }
    std::memset(static_cast<void*>(vp), 0, sizeof(VPointer));
    vp->vp_CallerStorage = storage ? 1 : 0;
    AddTailLocked(&si->si_Pointers, vp, &si->si_PointerCount, 2);
    BlockEntry* block = FindBlockEntry(si, position);
    auto discard = [&] {
        RemoveLocked(vp, &si->si_PointerCount, 2);
        if (!storage)
            MyGlobalFreeMemPtr(vp, sizeof(VPointer), kPointerMemType);
    };
    if (!block)
    {
        PointerReport("No FindBlockEntry for adress in CreateVPointer", file, line);
        discard();
        return nullptr;
    }
    {
        // The block's flags are also changed by page writes on other threads, under this lock.
        LockPageAccess lock(true);
        block->be_Flags &= ~BE_READ_FAILED;
    }
    vp->vp_Block = block;
    vp->vp_Sample = si;
    vp->vp_Access = access;
    vp->vp_Format = format;
    if (!AllocPage(vp))
    {
        discard();
        return nullptr;
    }
    PointerEnterBlock(vp, false);
    vp->vp_Current += format * (position - block->be_Start);
    vp->vp_Quiet = quiet;
    si->si_ProcFlags &= ~SIP_FILE_ERROR;
    return vp;
}

VPointer* CreateSamplePointer(SampleInfo* si, int64_t position, DWORD access, const char* file, int32_t line,
                              int32_t quiet)
{
    return si ? CreateVPointer(si, position, access, si->si_ValueSize, file, line, quiet, nullptr) : nullptr;
}

namespace
{
VPointer* PointerOfFormat(SampleInfo* si, int64_t position, DWORD access, LONG format, const char* file, int32_t line,
                          int32_t quiet, VPointer* storage, const char* refusal)
{
    if (!si || si->si_ValueSize != format)
    {
        PointerReport(refusal, file, line);
        return nullptr;
    }
    return CreateVPointer(si, position, access, format, file, line, quiet, storage);
}
} // namespace

VPointer* CreateBytePointer(SampleInfo* si, int64_t position, DWORD access, const char* file, int32_t line,
                            int32_t quiet, VPointer* storage)
{
    return PointerOfFormat(si, position, access, 1, file, line, quiet, storage, "Cannot allocate BytePointer for other sample");
}
VPointer* CreateShortPointer(SampleInfo* si, int64_t position, DWORD access, const char* file, int32_t line,
                             int32_t quiet, VPointer* storage)
{
    return PointerOfFormat(si, position, access, 2, file, line, quiet, storage,
                           "Cannot allocate ShortPointer for other sample");
}
VPointer* CreateFloatPointer(SampleInfo* si, int64_t position, DWORD access, const char* file, int32_t line,
                             int32_t quiet, VPointer* storage)
{
    return PointerOfFormat(si, position, access, 4, file, line, quiet, storage,
                           "Cannot allocate FloatPointer for other sample");
}

void FreeVPointerChain(VPointer* vp)
{
    if (!vp || !vp->vp_Sample)
        return;
    RestoreProtectedChannel(vp);
    BuildSubSampleForPage(vp, 0);
    FreeVPointerChain(vp->vp_Chained);
    FreePage(vp);
    RemoveLocked(vp, &vp->vp_Sample->si_PointerCount, 2);
    if (!vp->vp_CallerStorage)
        MyGlobalFreeMemPtr(vp, sizeof(VPointer), kPointerMemType);
}

void FreeVPointer(VPointer* vp, const char*, int32_t) { FreeVPointerChain(vp); }

int64_t VPointerPosition(const VPointer* vp)
{
    return vp->vp_Block->be_Start + (vp->vp_Current - vp->vp_BlockStart) / vp->vp_Format;
}

void ExchangeSampleBytes(BYTE* a, BYTE* b, int64_t bytes)
{
    using Chunk = uint64_t __attribute__((vector_size(16)));
    int64_t i = 0;
    for (; i + 16 <= bytes; i += 16)
    {
        Chunk x;
        Chunk y;
        std::memcpy(&x, a + i, 16);
        std::memcpy(&y, b + i, 16);
        std::memcpy(a + i, &y, 16);
        std::memcpy(b + i, &x, 16);
    }
    for (; i < bytes; ++i)
        std::swap(a[i], b[i]);
}

int64_t ExchangeBlockMemory(VPointer* a, VPointer* b, int64_t left)
{
    if (!a || !b || a->vp_Sample == b->vp_Sample || !a->vp_Block || !b->vp_Block || a->vp_Format != b->vp_Format)
        return 0;
    BlockEntry* x = a->vp_Block;
    BlockEntry* y = b->vp_Block;
    if (!(x->be_Flags & BE_RESIDENT) || !(y->be_Flags & BE_RESIDENT) || x->be_Size != y->be_Size
        || x->be_Allocated <= 0 || y->be_Allocated <= 0 || !x->be_Memory || !y->be_Memory)
        return 0;
    if (a->vp_Current != a->vp_BlockStart || b->vp_Current != b->vp_BlockStart || a->vp_BlockStart != x->be_Memory
        || b->vp_BlockStart != y->be_Memory)
        return 0;
    const int64_t values = x->be_Size / a->vp_Format;
    if (values <= 0 || left < values)
        return 0;
    {
        LockListAccess lock(true, 2);
        if (a->vp_Sample->si_PointerCount != 1 || b->vp_Sample->si_PointerCount != 1)
            return 0;
        std::swap(x->be_Memory, y->be_Memory);
        std::swap(x->be_Allocated, y->be_Allocated);
    }
    PointerEnterBlock(a, false);
    PointerEnterBlock(b, false);
    return values;
}

bool ExchangeBlockMemoryOfSamples(SampleInfo* a, SampleInfo* b, BlockEntry* const* x, BlockEntry* const* y,
                                  int64_t pairs)
{
    if (!a || !b || a == b || pairs <= 0)
        return false;
    for (int64_t i = 0; i < pairs; ++i)
        if (!x[i] || !y[i] || !(x[i]->be_Flags & BE_RESIDENT) || !(y[i]->be_Flags & BE_RESIDENT)
            || x[i]->be_Size != y[i]->be_Size || x[i]->be_Allocated <= 0 || y[i]->be_Allocated <= 0 || !x[i]->be_Memory
            || !y[i]->be_Memory)
            return false;
    LockListAccess lock(true, 2);
    if (a->si_PointerCount != 0 || b->si_PointerCount != 0)
        return false;
    for (int64_t i = 0; i < pairs; ++i)
    {
        std::swap(x[i]->be_Memory, y[i]->be_Memory);
        std::swap(x[i]->be_Allocated, y[i]->be_Allocated);
    }
    return true;
}

int32_t MovePointer(VPointer* vp, int64_t position)
{
    SampleInfo* si = vp->vp_Sample;
    if (position > si->si_Length || position < 0)
    {
        PointerReport("AdressError in MovePointer", "Prim", __LINE__);
        return 0;
    }
    BlockEntry* block = FindBlockEntry(si, position);
    if (!block)
    {
        PointerReport("No BlockEntry for adress in MovePointer", "Prim", __LINE__);
        return 0;
    }
    FreePage(vp);
    vp->vp_Block = block;
    if (!AllocPage(vp))
    {
        PointerEnterBlock(vp, false); // an empty window: the caller learns of the failure
        return 0;
    }
    PointerEnterBlock(vp, false);
    vp->vp_Current += vp->vp_Format * (position - block->be_Start);
    return 1;
}

int32_t NextPage(VPointer* vp)
{
    if (!vp)
    {
        PointerReport("No BP in NextPage", "Prim", __LINE__);
        return 0;
    }
    PointerCheckCancel(vp);
    BlockEntry* next = PointerNextBlock(vp->vp_Block);
    if (vp->vp_Block->be_Flags & BE_RESIDENT)
    {
        if (!next)
        {
            vp->vp_Current -= vp->vp_Format;
            ++vp->vp_EndHits;
            return 0;
        }
        BuildSubSampleForPage(vp, 0);
        vp->vp_Block = next;
        vp->vp_Noise = GetDitherNoiseTable() + (std::rand() % 32768) * 40000 / 32767;
        PointerEnterBlock(vp, false);
        return 1;
    }
    LockPageAccess lock(true);
    if (!next)
    {
        vp->vp_Current -= vp->vp_Format;
        ++vp->vp_EndHits;
        return 0;
    }
    RestoreProtectedChannel(vp);
    BuildSubSampleForPage(vp, 0);
    FreePage(vp);
    vp->vp_Block = next;
    const int32_t ok = AllocPage(vp);
    PointerEnterBlock(vp, false);
    return ok;
}

int32_t PrevPage(VPointer* vp)
{
    LockPageAccess lock(true);
    if (!vp)
    {
        PointerReport("No BP in PrevPage", "Prim", __LINE__);
        return 0;
    }
    PointerCheckCancel(vp);
    BlockEntry* prev = PointerPrevBlock(vp->vp_Block);
    if (!prev)
    {
        vp->vp_Current += vp->vp_Format;
        ++vp->vp_EndHits;
        return 0;
    }
    RestoreProtectedChannel(vp);
    BuildSubSampleForPage(vp, 0);
    FreePage(vp);
    vp->vp_Block = prev;
    const int32_t ok = AllocPage(vp);
    PointerEnterBlock(vp, true);
    return ok;
}

void SkipValues(VPointer* vp, int64_t count)
{
    const int64_t v = vp->vp_Format;
    while (count >= 1)
    {
        const int64_t left = (vp->vp_Limit - vp->vp_Current) / v;
        if (count < left)
        {
            vp->vp_Current += count * v;
            return;
        }
        if (!NextPage(vp))
            return;
        count -= left;
    }
}
void SkipBytes(VPointer* vp, int64_t count) { SkipValues(vp, count); }
void SkipShorts(VPointer* vp, int64_t count) { SkipValues(vp, count); }
void SkipFloats(VPointer* vp, int64_t count) { SkipValues(vp, count); }

namespace halmora::model::detail
{
void PokeDithered(VPointer* vp, float x)
{
    const auto k = static_cast<uint32_t>((vp->vp_Current - vp->vp_BlockStart) / 2) % 32768u;
    const float y = x + vp->vp_Noise[k] * (1.0f / 256.0f);
    const int32_t rounded = RoundToInt(y, 1);
    const auto v = static_cast<int16_t>(std::clamp(rounded, -32768, 32767));
    std::memcpy(vp->vp_Current, &v, 2);
}
} // namespace halmora::model::detail

void RestoreProtectedChannel(VPointer* vp)
{
    SampleInfo* si = vp ? vp->vp_Sample : nullptr;
    if (!si || !(si->si_ProcFlags & (SIP_PROTECT_LEFT | SIP_PROTECT_RIGHT)) || si->si_Channels != 2 || !vp->vp_Block
        || (vp->vp_Block->be_Flags & BE_RESIDENT) || !vp->vp_Block->be_Page)
        return;
    PageEntry* page = vp->vp_Block->be_Page;
    const int64_t n = page->pe_PhysEnd - page->pe_PhysStart;
    if (n <= 0 || n > PAGE_SIZE)
        return;
    auto* buffer = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(n), kPointerTempMemType));
    if (!buffer)
        return;
    std::memset(buffer, 0, static_cast<size_t>(n));
    const DWORD quiet = si->si_ProcFlags & SIP_QUIET_READS;
    si->si_ProcFlags |= SIP_QUIET_READS;
    ReadSampleBytes(si, buffer, n, page->pe_PhysStart);
    si->si_ProcFlags = (si->si_ProcFlags & ~SIP_QUIET_READS) | quiet;
    if (si->si_Bits < 9)
        for (int64_t i = 0; i < n; ++i)
            buffer[i] = static_cast<BYTE>(buffer[i] + 128); // the file is unsigned, the page signed
    const int64_t c = (si->si_ProcFlags & SIP_PROTECT_LEFT) ? 1 : 0;
    const int64_t size = si->si_ValueSize;
    for (int64_t i = 0; (2 * i + c + 1) * size <= n; ++i)
        std::memcpy(page->pe_Memory + (2 * i + c) * size, buffer + (2 * i + c) * size, static_cast<size_t>(size));
    MyGlobalFreeMemPtr(buffer, static_cast<int32_t>(n), kPointerTempMemType);
}

namespace
{
template <typename T>
void CrossfadeIntegers(VPointer* p, VPointer* q, VPointer* r, int64_t n)
{
    const uint32_t step = static_cast<uint32_t>(0x80000000u / static_cast<uint64_t>(n));
    uint32_t in = 0;
    uint32_t out = 0x80000000u;
    for (int64_t i = 0; i < n && SampleContinueFlag(); ++i)
    {
        T a;
        T b;
        std::memcpy(&a, p->vp_Current, sizeof(T));
        AdvanceVPointer(p);
        std::memcpy(&b, q->vp_Current, sizeof(T));
        AdvanceVPointer(q);
        const int32_t result = (static_cast<int32_t>(in >> 16) * b + static_cast<int32_t>(out >> 16) * a) >> 15;
        const auto stored = static_cast<T>(result);
        std::memcpy(r->vp_Current, &stored, sizeof(T));
        AdvanceVPointer(r);
        in += step;
        out -= step;
    }
}
} // namespace

void CrossfadeBytes(VPointer* p, VPointer* q, VPointer* r, int64_t n)
{
    if (n > 0)
        CrossfadeIntegers<int8_t>(p, q, r, n);
}
void CrossfadeShorts(VPointer* p, VPointer* q, VPointer* r, int64_t n)
{
    if (n > 0)
        CrossfadeIntegers<int16_t>(p, q, r, n);
}

void CrossfadeFloats(VPointer* p, VPointer* q, VPointer* r, int64_t n)
{
    float out = 1.0f;
    float in = 0.0f;
    const float step = n > 0 ? 1.0f / static_cast<float>(n) : 0.0f;
    for (int64_t left = n; left > 0 && SampleContinueFlag(); --left)
    {
        const float a = ReadSampleRaw(p);
        const float b = ReadSampleRaw(q);
        WriteSampleFromFloat(r, b * in + a * out);
        out -= step;
        in += step;
    }
}

void CrossfadeIntoSample(SampleInfo* source, SampleInfo* target, int64_t position, int64_t count)
{
    if (!source || !target || count == 0)
        return;
    VPointer* p = nullptr;
    VPointer* q = nullptr;
    VPointer* r = nullptr;
    switch (source->si_ValueSize)
    {
    case 1:
        p = CreateBytePointer(target, position, VP_READ, "Prim", __LINE__, 0, nullptr);
        q = CreateBytePointer(source, 0, VP_READ, "Prim", __LINE__, 0, nullptr);
        r = CreateBytePointer(target, position, VP_WRITE | VP_DERIVED, "Prim", __LINE__, 0, nullptr);
        if (p && q && r)
            CrossfadeBytes(p, q, r, count);
        break;
    case 2:
        p = CreateShortPointer(target, position, VP_READ, "Prim", __LINE__, 0, nullptr);
        q = CreateShortPointer(source, 0, VP_READ, "Prim", __LINE__, 0, nullptr);
        r = CreateShortPointer(target, position, VP_WRITE | VP_DERIVED, "Prim", __LINE__, 0, nullptr);
        if (p && q && r)
            CrossfadeShorts(p, q, r, count);
        break;
    case 4:
        p = CreateSamplePointer(target, position, VP_READ, "Prim", __LINE__, 0);
        q = CreateSamplePointer(source, 0, VP_READ, "Prim", __LINE__, 0);
        r = CreateSamplePointer(target, position, VP_WRITE | VP_DERIVED, "Prim", __LINE__, 0);
        if (p && q && r)
            CrossfadeFloats(p, q, r, count);
        break;
    default: break;
    }
    FreeVPointer(r, "Prim", __LINE__);
    FreeVPointer(q, "Prim", __LINE__);
    FreeVPointer(p, "Prim", __LINE__);
    // Releasing the writer brought level 1 up to date; level 2 follows it.
    if (target->si_Linked)
        BuildSecondOverviewLevel(target, 0, 0);
}
