// Sample pointers: the cursor through which all code reads and writes the values of a
// sample. A pointer stands on one value, knows the block that holds it and pins that block's
// page while it stands there; it steps from block to block by itself. Reading and writing a
// value is an inline load or store plus one comparison; the block bookkeeping happens only
// at crossings. A pointer belongs to one thread at a time.
#pragma once

#include "model/base/ExecList.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <cstring>

struct SampleInfo;
struct BlockEntry;

struct VPointer : ListNode
{
    SampleInfo* vp_Sample;
    BlockEntry* vp_Block;
    LONG vp_Format;        // bytes per value: 1 signed 8-bit, 2 signed 16-bit, 4 float
    BYTE* vp_Current;
    BYTE* vp_BlockStart;
    BYTE* vp_Limit;        // one past the block's last byte
    DWORD vp_Access;       // VP_READ, VP_WRITE, VP_DERIVED
    LONG vp_StatusProgress;
    void* vp_Progress;     // optional progress reporter of the caller
    LONG vp_EndHits;       // steps tried past the last (or before the first) value
    LONG vp_CallerStorage; // 1: the record is the caller's and is not freed
    LONG vp_Quiet;
    VPointer* vp_Chained;  // released together with this pointer
    const float* vp_Noise; // cursor in the dither noise table
    LONG vp_OverviewDone;  // 1: the block's level entries are written (BlockOverview)
};

constexpr DWORD VP_READ = 0x1;
constexpr DWORD VP_WRITE = 0x2;   // pages pinned by the pointer become modified
constexpr DWORD VP_DERIVED = 0x4; // what the pointer leaves behind updates derived data

// The dither noise table: 80,000 values; a new block starts at a random place in the first
// 40,000 and a block uses at most 32,768 values after it.
constexpr int32_t kNoiseTableSize = 80000;
// The noise table in use (zeros until the playback engine installs its table).
const float* GetDitherNoiseTable();
void SetDitherNoiseTable(const float* table);

// ---- creation and release (any non-real-time thread) ---------------------------------------
VPointer* CreateVPointer(SampleInfo* si, int64_t position, DWORD access, LONG format, const char* file,
                         int32_t line, int32_t quiet, VPointer* storage);
VPointer* CreateSamplePointer(SampleInfo* si, int64_t position, DWORD access, const char* file, int32_t line,
                              int32_t quiet);
VPointer* CreateBytePointer(SampleInfo* si, int64_t position, DWORD access, const char* file, int32_t line,
                            int32_t quiet, VPointer* storage);
VPointer* CreateShortPointer(SampleInfo* si, int64_t position, DWORD access, const char* file, int32_t line,
                             int32_t quiet, VPointer* storage);
VPointer* CreateFloatPointer(SampleInfo* si, int64_t position, DWORD access, const char* file, int32_t line,
                             int32_t quiet, VPointer* storage);
void FreeVPointer(VPointer* vp, const char* file, int32_t line);
void FreeVPointerChain(VPointer* vp);

// ---- moving ----------------------------------------------------------------------------
int32_t MovePointer(VPointer* vp, int64_t position);
// 1 when the pointer entered the next (previous) block; 0 at the end (start) of the sample,
// where it stays on the last (first) value and counts an end hit, or when no page was had.
int32_t NextPage(VPointer* vp);
int32_t PrevPage(VPointer* vp);
inline void AdvanceVPointer(VPointer* vp)
{
    vp->vp_Current += vp->vp_Format;
    if (vp->vp_Current >= vp->vp_Limit)
        NextPage(vp);
}
inline void StepBackVPointer(VPointer* vp)
{
    vp->vp_Current -= vp->vp_Format;
    if (vp->vp_Current < vp->vp_BlockStart)
        PrevPage(vp);
}
void SkipValues(VPointer* vp, int64_t count);
void SkipBytes(VPointer* vp, int64_t count);
void SkipShorts(VPointer* vp, int64_t count);
void SkipFloats(VPointer* vp, int64_t count);
// The value index the pointer stands on.
int64_t VPointerPosition(const VPointer* vp);
// Exchanges the blocks two pointers stand on by their memory instead of their values, for
// exchanges of whole blocks between two memory samples: both pointers on the first value of a
// resident block of one size, at least that many values still to exchange, and no other
// pointer on either sample (checked under the pointer-list lock, so none comes while the
// memory changes hands). Both pointers stay on the first value of their (exchanged) block.
// The values exchanged, 0 when the blocks do not qualify (then nothing changed).
int64_t ExchangeBlockMemory(VPointer* a, VPointer* b, int64_t left);
// Exchanges two byte spans that do not overlap, 16 bytes at a time.
void ExchangeSampleBytes(BYTE* a, BYTE* b, int64_t bytes);
// The same for blocks an edit walks without pointers: exchanges the memory of the pairs
// (x[i] of sample a, y[i] of sample b: resident, one size) when no pointer stands on either
// sample, checked under the pointer-list lock, which is held until all pairs changed hands.
// All pairs or none: false (nothing changed) when a pointer is there or a pair does not qualify.
bool ExchangeBlockMemoryOfSamples(SampleInfo* a, SampleInfo* b, BlockEntry* const* x, BlockEntry* const* y,
                                  int64_t pairs);

// ---- values ------------------------------------------------------------------------------
namespace halmora::model::detail
{
// The raw value at the cursor (8-bit -128..127, 16-bit -32768..32767, float as stored).
inline float PeekRaw(const VPointer* vp)
{
    switch (vp->vp_Format)
    {
    case 1: return static_cast<float>(static_cast<int8_t>(*vp->vp_Current));
    case 2:
    {
        int16_t v;
        std::memcpy(&v, vp->vp_Current, 2);
        return static_cast<float>(v);
    }
    default:
    {
        float v;
        std::memcpy(&v, vp->vp_Current, 4);
        return v;
    }
    }
}
inline float RawToScaled(const VPointer* vp, float raw)
{
    return vp->vp_Format == 1 ? raw * 256.0f : vp->vp_Format == 2 ? raw : raw * 32768.0f;
}
// Stores a raw-scale value: integers clipped to their range and truncated toward zero.
inline void PokeRaw(VPointer* vp, float x)
{
    switch (vp->vp_Format)
    {
    case 1:
    {
        const float c = x < -128.0f ? -128.0f : x > 127.0f ? 127.0f : x;
        *vp->vp_Current = static_cast<BYTE>(static_cast<int8_t>(c));
        break;
    }
    case 2:
    {
        const float c = x < -32768.0f ? -32768.0f : x > 32767.0f ? 32767.0f : x;
        const auto v = static_cast<int16_t>(c);
        std::memcpy(vp->vp_Current, &v, 2);
        break;
    }
    default: std::memcpy(vp->vp_Current, &x, 4); break;
    }
}
void PokeDithered(VPointer* vp, float x);
} // namespace halmora::model::detail

inline float PeekSampleAsFloat(const VPointer* vp)
{
    return halmora::model::detail::RawToScaled(vp, halmora::model::detail::PeekRaw(vp));
}
inline float PeekSampleRaw(const VPointer* vp) { return halmora::model::detail::PeekRaw(vp); }
inline float ReadSampleAsFloat(VPointer* vp)
{
    if (!vp)
        return 0.0f;
    const float v = PeekSampleAsFloat(vp);
    AdvanceVPointer(vp);
    return v;
}
inline float ReadSampleAsFloatBack(VPointer* vp)
{
    const float v = PeekSampleAsFloat(vp);
    StepBackVPointer(vp);
    return v;
}
inline float ReadSampleRaw(VPointer* vp)
{
    if (!vp)
        return 0.0f;
    const float v = PeekSampleRaw(vp);
    AdvanceVPointer(vp);
    return v;
}
inline float ReadSampleRawBack(VPointer* vp)
{
    const float v = PeekSampleRaw(vp);
    StepBackVPointer(vp);
    return v;
}
// Takes a 16-bit-scale value.
inline void WriteSampleScaled(VPointer* vp, float x)
{
    if (!vp)
        return;
    const float raw = vp->vp_Format == 1 ? x / 256.0f : vp->vp_Format == 2 ? x : x / 32768.0f;
    halmora::model::detail::PokeRaw(vp, raw);
    AdvanceVPointer(vp);
}
inline void WriteSampleRaw(VPointer* vp, float x)
{
    if (!vp)
        return;
    halmora::model::detail::PokeRaw(vp, x);
    AdvanceVPointer(vp);
}
inline void WriteSampleRawBack(VPointer* vp, float x)
{
    halmora::model::detail::PokeRaw(vp, x);
    StepBackVPointer(vp);
}
// Raw scale; 16-bit values are dithered and rounded up.
inline void PokeSampleFromFloat(VPointer* vp, float x)
{
    if (!vp)
        return;
    if (vp->vp_Format == 2)
        halmora::model::detail::PokeDithered(vp, x);
    else
        halmora::model::detail::PokeRaw(vp, x);
}
inline void WriteSampleFromFloat(VPointer* vp, float x)
{
    if (!vp)
        return;
    PokeSampleFromFloat(vp, x);
    AdvanceVPointer(vp);
}
inline void WriteSampleFromFloatBack(VPointer* vp, float x)
{
    PokeSampleFromFloat(vp, x);
    StepBackVPointer(vp);
}

// ---- protected channel and crossfade -----------------------------------------------------
void RestoreProtectedChannel(VPointer* vp);
void CrossfadeIntoSample(SampleInfo* source, SampleInfo* target, int64_t position, int64_t count);
void CrossfadeBytes(VPointer* p, VPointer* q, VPointer* r, int64_t n);
void CrossfadeShorts(VPointer* p, VPointer* q, VPointer* r, int64_t n);
void CrossfadeFloats(VPointer* p, VPointer* q, VPointer* r, int64_t n);
