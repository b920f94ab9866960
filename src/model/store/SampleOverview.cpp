#include "model/store/SampleOverview.h"

#include "model/base/InternalFailure.h"
#include "model/records/ModelTypes.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/VPointer.h"

#include <algorithm>
#include <type_traits>
#include <cmath>
#include <cstring>

namespace
{
void OverviewReport(const char* text, int32_t line) { ReportInternalFailure(text, "Prim", line, 0); }

// The level's writing pointer at `position`: the source's chained one (moved there when it
// stands elsewhere) or a new one.
VPointer* OverviewWriter(SampleInfo* level, VPointer* source, int64_t position, int32_t& keep)
{
    VPointer* w = source ? source->vp_Chained : nullptr;
    if (!source)
        keep = 0;
    if (w)
    {
        if (VPointerPosition(w) != position && position < level->si_Length)
            MovePointer(w, position);
        return w;
    }
    w = CreateVPointer(level, position, VP_WRITE, level->si_ValueSize, "Prim", __LINE__, 1, nullptr);
    if (w && keep)
        source->vp_Chained = w;
    return w;
}

void OverviewDone(VPointer* w, VPointer* source, int32_t keep)
{
    if (!keep)
    {
        if (source && source->vp_Chained == w)
            source->vp_Chained = nullptr;
        FreeVPointer(w, "Prim", __LINE__);
    }
}

// A level value in the level's raw scale from a value of the audio's raw scale.
float OverviewLevelValue(const SampleInfo* audio, const VPointer* w, float v)
{
    if (audio->si_ValueSize == 4 && w->vp_Format == 2)
        return std::trunc(v * 32767.0f); // WriteSampleRaw clips
    return v;
}

template <typename T>
void OverviewMono(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data, int32_t keep)
{
    SampleInfo* level = audio ? audio->si_Linked : nullptr;
    if (!level || level->si_Length <= 0 || count <= 0)
        return;
    const bool pairs = (audio->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    VPointer* w = OverviewWriter(level, source, pairs ? first * 2 : first, keep);
    if (!w)
        return;
    const T* values = static_cast<const T*>(data);
    for (int64_t done = 0; done < count; done += kOverviewBucket)
    {
        const int64_t n = std::min<int64_t>(kOverviewBucket, count - done);
        float maximum = 0;
        float minimum = 0;
        float peak = 0;
        if constexpr (sizeof(T) == 1)
        {
            int32_t mx = 0, mn = 0;
            peak = static_cast<float>(PeakOfBytes(reinterpret_cast<const int8_t*>(values + done), n, &mx, &mn));
            maximum = static_cast<float>(mx);
            minimum = static_cast<float>(mn);
        }
        else if constexpr (sizeof(T) == 2)
        {
            int32_t mx = -32768, mn = 32767;
            for (int64_t i = 0; i < n; ++i)
            {
                mx = std::max<int32_t>(mx, values[done + i]);
                mn = std::min<int32_t>(mn, values[done + i]);
            }
            maximum = static_cast<float>(mx);
            minimum = static_cast<float>(mn);
            peak = mn == -32768 ? 32767.0f : static_cast<float>(std::max(mx, -mn));
        }
        else
            peak = PeakOfFloats(reinterpret_cast<const float*>(values + done), n, &maximum, &minimum);
        if (pairs)
        {
            WriteSampleRaw(w, OverviewLevelValue(audio, w, maximum));
            WriteSampleRaw(w, OverviewLevelValue(audio, w, minimum));
        }
        else
            WriteSampleRaw(w, OverviewLevelValue(audio, w, peak));
    }
    OverviewDone(w, source, keep);
}

template <typename T>
void OverviewStereo(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data, int32_t keep)
{
    SampleInfo* level = audio ? audio->si_Linked : nullptr;
    count &= ~int64_t{1};
    if (!level || level->si_Length <= 0 || count <= 0)
        return;
    const bool pairs = (audio->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    const int64_t position = (first & ~int64_t{1}) * (pairs ? 2 : 1);
    VPointer* w = OverviewWriter(level, source, position, keep);
    if (!w)
        return;
    const T* values = static_cast<const T*>(data);
    const float cap = static_cast<float>(audio->si_MaxValue);
    for (int64_t done = 0; done < count; done += 2 * kOverviewBucket)
    {
        const int64_t n = std::min<int64_t>(2 * kOverviewBucket, count - done);
        // Sixteen lanes over the interleaved values (even lanes left, odd lanes right), in the
        // samples' own type: the loop vectorises with the baseline instruction set, and the
        // overview is written on every edit and copy, so its speed is the edit's speed.
        using Acc = std::conditional_t<std::is_floating_point_v<T>, float, std::conditional_t<sizeof(T) == 2, T, int32_t>>;
        constexpr int kLanes = 16;
        Acc laneMax[kLanes] = {};
        Acc laneMin[kLanes] = {};
        const T* bucket = values + done;
        int64_t i = 0;
        for (; i + kLanes <= n; i += kLanes)
            for (int k = 0; k < kLanes; ++k)
            {
                laneMax[k] = std::max(laneMax[k], static_cast<Acc>(bucket[i + k]));
                laneMin[k] = std::min(laneMin[k], static_cast<Acc>(bucket[i + k]));
            }
        for (; i < n; ++i)
        {
            const int k = static_cast<int>(i & 1);
            laneMax[k] = std::max(laneMax[k], static_cast<Acc>(bucket[i]));
            laneMin[k] = std::min(laneMin[k], static_cast<Acc>(bucket[i]));
        }
        Acc mxL = 0, mnL = 0, mxR = 0, mnR = 0;
        for (int k = 0; k < kLanes; k += 2)
        {
            mxL = std::max(mxL, laneMax[k]);
            mnL = std::min(mnL, laneMin[k]);
            mxR = std::max(mxR, laneMax[k + 1]);
            mnR = std::min(mnR, laneMin[k + 1]);
        }
        const float mx[2] = {static_cast<float>(mxL), static_cast<float>(mxR)};
        const float mn[2] = {static_cast<float>(mnL), static_cast<float>(mnR)};
        for (int c = 0; c < 2; ++c)
        {
            if (pairs)
            {
                WriteSampleRaw(w, OverviewLevelValue(audio, w, mx[c]));
                WriteSampleRaw(w, OverviewLevelValue(audio, w, mn[c]));
            }
            else
                WriteSampleRaw(w, OverviewLevelValue(audio, w, std::max(mx[c], std::min(-mn[c], cap))));
        }
    }
    OverviewDone(w, source, keep);
}

void OverviewWrite(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data, int32_t keep)
{
    const bool stereo = audio->si_Linked && audio->si_Linked->si_Channels == 2;
    switch (audio->si_ValueSize)
    {
    case 1:
        stereo ? WriteBytePeaksStereo(audio, source, first, count, data, keep)
               : WriteBytePeaks(audio, source, first, count, data, keep);
        break;
    case 2:
        stereo ? WriteShortPeaksStereo(audio, source, first, count, data, keep)
               : WriteShortPeaks(audio, source, first, count, data, keep);
        break;
    case 4:
        stereo ? WriteFloatPeaksStereo(audio, source, first, count, data, keep)
               : WriteFloatPeaks(audio, source, first, count, data, keep);
        break;
    default: break;
    }
}
} // namespace

int32_t PeakOfBytes(const int8_t* data, int64_t count, int32_t* maximum, int32_t* minimum)
{
    int32_t mx = 0;
    int32_t mn = 0;
    for (int64_t i = 0; i < count; ++i)
    {
        if (data[i] < mn)
            mn = data[i];
        else if (data[i] > mx)
            mx = data[i];
    }
    if (maximum)
        *maximum = mx;
    if (minimum)
        *minimum = mn;
    return std::max(mx, -std::max(mn, -127));
}

float PeakOfFloats(const float* data, int64_t count, float* maximum, float* minimum)
{
    float mx[4] = {0, 0, 0, 0};
    float mn[4] = {0, 0, 0, 0};
    int64_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (int k = 0; k < 4; ++k)
        {
            mx[k] = std::max(mx[k], data[i + k]);
            mn[k] = std::min(mn[k], data[i + k]);
        }
    for (; i < count; ++i)
    {
        mx[0] = std::max(mx[0], data[i]);
        mn[0] = std::min(mn[0], data[i]);
    }
    const float a = std::max({mx[0], mx[1], mx[2], mx[3]});
    const float b = std::min({mn[0], mn[1], mn[2], mn[3]});
    if (maximum)
        *maximum = a;
    if (minimum)
        *minimum = b;
    return std::max(a, -b);
}

void WriteBytePeaks(SampleInfo* a, VPointer* s, int64_t f, int64_t n, const void* d, int32_t k)
{
    OverviewMono<int8_t>(a, s, f, n, d, k);
}
void WriteShortPeaks(SampleInfo* a, VPointer* s, int64_t f, int64_t n, const void* d, int32_t k)
{
    OverviewMono<int16_t>(a, s, f, n, d, k);
}
void WriteFloatPeaks(SampleInfo* a, VPointer* s, int64_t f, int64_t n, const void* d, int32_t k)
{
    OverviewMono<float>(a, s, f, n, d, k);
}
void WriteBytePeaksStereo(SampleInfo* a, VPointer* s, int64_t f, int64_t n, const void* d, int32_t k)
{
    OverviewStereo<int8_t>(a, s, f, n, d, k);
}
void WriteShortPeaksStereo(SampleInfo* a, VPointer* s, int64_t f, int64_t n, const void* d, int32_t k)
{
    OverviewStereo<int16_t>(a, s, f, n, d, k);
}
void WriteFloatPeaksStereo(SampleInfo* a, VPointer* s, int64_t f, int64_t n, const void* d, int32_t k)
{
    OverviewStereo<float>(a, s, f, n, d, k);
}

int32_t BuildSubSampleForPage(VPointer* vp, int32_t keep)
{
    if (!vp)
    {
        OverviewReport("No BP in BuildSubSampleForPage", __LINE__);
        return 0;
    }
    BlockEntry* block = vp->vp_Block;
    if (!(vp->vp_Access & VP_DERIVED) || !block)
        return 1;
    SampleInfo* audio = vp->vp_Sample;
    if (block->be_Flags & BE_RESIDENT)
    {
        if (block->be_FileStart % PAGE_SIZE != 0)
        {
            OverviewReport("PE->pe_PhysStart not aligned in BuildSubSampleForPage", __LINE__);
            return 0;
        }
        OverviewWrite(audio, vp, block->be_Start / kOverviewBucket, block->be_End - block->be_Start, block->be_Memory,
                      keep);
        return 1;
    }
    PageEntry* page = block->be_Page;
    if (!page)
        return 1;
    if (page->pe_PhysStart % PAGE_SIZE != 0)
    {
        OverviewReport("PE->pe_PhysStart not aligned in BuildSubSampleForPage", __LINE__);
        return 0;
    }
    // The wave colour of the arrangement follows in its own subsystem.
    OverviewWrite(audio, vp, page->pe_Start / kOverviewBucket, page->pe_End - page->pe_Start, page->pe_Memory, keep);
    return 1;
}

int32_t BuildSecondOverviewLevel(SampleInfo* audio, int64_t first, int64_t last)
{
    SampleInfo* one = audio ? audio->si_Linked : nullptr;
    SampleInfo* two = one ? one->si_Linked : nullptr;
    if (!two || one->si_Length <= 0 || two->si_Length <= 0)
        return 0;
    const bool pairs = (audio->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    const int64_t channels = one->si_Channels == 2 ? 2 : 1;
    const int64_t entry = channels * (pairs ? 2 : 1); // values of one level-1 entry
    const int64_t entries = one->si_Length / entry;
    const int64_t levelEntries = two->si_Length / entry;
    int64_t from = 0;
    int64_t to = std::min((entries + kOverviewBucket - 1) / kOverviewBucket, levelEntries);
    if (first != 0 || last != 0)
    {
        const int64_t perEntry = kOverviewBucket * channels; // audio values behind one level-1 entry
        from = std::max<int64_t>(first, 0) / perEntry / kOverviewBucket;
        to = std::min(to, std::max<int64_t>(last, 0) / perEntry / kOverviewBucket + 1);
    }
    if (from >= to)
        return 1;
    VPointer* r = CreateVPointer(one, from * kOverviewBucket * entry, VP_READ, one->si_ValueSize, "Prim", __LINE__, 1,
                                 nullptr);
    VPointer* w = r ? CreateVPointer(two, from * entry, VP_WRITE, two->si_ValueSize, "Prim", __LINE__, 1, nullptr)
                    : nullptr;
    if (w)
    {
        float result[4];
        for (int64_t bucket = from; bucket < to; ++bucket)
        {
            const int64_t n = std::min<int64_t>(kOverviewBucket, entries - bucket * kOverviewBucket);
            for (int64_t i = 0; i < n; ++i)
                for (int64_t k = 0; k < entry; ++k)
                {
                    const float v = ReadSampleRaw(r);
                    const bool minimum = pairs && (k & 1) != 0;
                    if (i == 0)
                        result[k] = v;
                    else
                        result[k] = minimum ? std::min(result[k], v) : std::max(result[k], v);
                }
            for (int64_t k = 0; k < entry; ++k)
                WriteSampleRaw(w, n > 0 ? result[k] : 0.0f);
        }
    }
    FreeVPointer(w, "Prim", __LINE__);
    FreeVPointer(r, "Prim", __LINE__);
    return w ? 1 : 0;
}

int32_t BuildSubSampleForData(SampleInfo* si, int64_t start, int64_t count, const void* data)
{
    if (si && data)
        OverviewWrite(si, nullptr, start / kOverviewBucket, count, data, 0);
    return 1;
}
