#include "model/store/SampleOverview.h"

#include "model/base/InternalFailure.h"
#include "model/records/ModelTypes.h"
#include "model/records/SampleInfo.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/VPointer.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include <sys/mman.h>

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
    if (audio && audio->si_ValueSize == 4 && w->vp_Format == 2)
        return std::trunc(v * 32767.0f); // WriteSampleRaw clips
    return v;
}

// Stores level values one after the other into the writer's block, converted as
// OverviewLevelValue and WriteSampleRaw convert them.
template <typename L>
void OverviewStoreValues(BYTE* to, const float* values, int64_t n, bool floatToShort)
{
    for (int64_t k = 0; k < n; ++k)
    {
        float x = values[k];
        if constexpr (std::is_same_v<L, float>)
            std::memcpy(to + k * 4, &x, 4);
        else
        {
            // Clipping to the integer range and then truncating equals the truncation first.
            if (floatToShort)
                x *= 32767.0f;
            constexpr float low = sizeof(L) == 1 ? -128.0f : -32768.0f;
            constexpr float high = sizeof(L) == 1 ? 127.0f : 32767.0f;
            const L v = static_cast<L>(x < low ? low : x > high ? high : x);
            std::memcpy(to + k * static_cast<int64_t>(sizeof(L)), &v, sizeof(L));
        }
    }
}

// Writes level values one after the other as WriteSampleRaw does, but stores straight into the
// writer's block and leaves only the last value of each block to WriteSampleRaw, which makes
// the block change (and, at the level's end, keeps overwriting its last value).
void OverviewPutValues(SampleInfo* audio, VPointer* w, const float* values, int64_t count)
{
    const bool floatToShort = audio && audio->si_ValueSize == 4 && w->vp_Format == 2;
    int64_t i = 0;
    while (i < count)
    {
        const int64_t room = (w->vp_Limit - w->vp_Current) / w->vp_Format - 1;
        const int64_t n = std::max<int64_t>(std::min(room, count - i), 0);
        switch (w->vp_Format)
        {
        case 1: OverviewStoreValues<int8_t>(w->vp_Current, values + i, n, floatToShort); break;
        case 2: OverviewStoreValues<int16_t>(w->vp_Current, values + i, n, floatToShort); break;
        default: OverviewStoreValues<float>(w->vp_Current, values + i, n, floatToShort); break;
        }
        w->vp_Current += n * w->vp_Format;
        i += n;
        if (i < count)
            WriteSampleRaw(w, OverviewLevelValue(audio, w, values[i++]));
    }
}

// Writes values of the writer's own format one after the other as WriteSampleRaw does (see
// OverviewPutValues).
template <typename T>
void OverviewPutRaw(VPointer* w, const T* values, int64_t count)
{
    int64_t i = 0;
    while (i < count)
    {
        const int64_t room = (w->vp_Limit - w->vp_Current) / w->vp_Format - 1;
        const int64_t n = std::max<int64_t>(std::min(room, count - i), 0);
        std::memcpy(w->vp_Current, values + i, static_cast<size_t>(n) * sizeof(T));
        w->vp_Current += n * static_cast<int64_t>(sizeof(T));
        i += n;
        if (i < count)
            WriteSampleRaw(w, static_cast<float>(values[i++]));
    }
}

// Reads values one after the other as ReadSampleRaw does, straight from the reader's block;
// the last value of each block goes through ReadSampleRaw, which makes the block change.
void OverviewGetValues(VPointer* r, float* values, int64_t count)
{
    int64_t i = 0;
    while (i < count)
    {
        const int64_t room = (r->vp_Limit - r->vp_Current) / r->vp_Format - 1;
        const int64_t n = std::min(room, count - i);
        for (int64_t k = 0; k < n; ++k)
        {
            values[i + k] = halmora::model::detail::PeekRaw(r);
            r->vp_Current += r->vp_Format;
        }
        i += std::max<int64_t>(n, 0);
        if (i < count)
            values[i++] = ReadSampleRaw(r);
    }
}

// One level-2 entry of E values from n level-1 entries: maxima and peaks take the largest
// value, minima (the odd values of pairs) the smallest; no entries give 0.
template <int E>
void OverviewSecondEntry(const float* values, int64_t n, bool pairs, float* result)
{
    float mx[E];
    float mn[E];
    for (int k = 0; k < E; ++k)
        mx[k] = mn[k] = n > 0 ? values[k] : 0.0f;
    for (int64_t i = 1; i < n; ++i)
        for (int k = 0; k < E; ++k)
        {
            mx[k] = std::max(mx[k], values[i * E + k]);
            mn[k] = std::min(mn[k], values[i * E + k]);
        }
    for (int k = 0; k < E; ++k)
        result[k] = pairs && (k & 1) != 0 ? mn[k] : mx[k];
}

// The lanes of a vector turned by `Turn` places.
template <int Turn, typename V, size_t... I>
[[gnu::always_inline]] inline void OverviewTurnLanes(const V& v, V& turned, std::index_sequence<I...>)
{
    turned = __builtin_shufflevector(v, v, static_cast<int>((I + Turn) % sizeof...(I))...);
}

// Folds the lanes of a vector of maxima and one of minima down to the first Channels lanes
// (turning by an even number of places keeps the channels of interleaved lanes apart).
template <int Width, int Channels, typename V>
[[gnu::always_inline]] inline void OverviewFoldLanes(V& mx, V& mn)
{
    if constexpr (Width >= Channels && Width >= 1)
    {
        constexpr size_t kPer = sizeof(V) / sizeof(mx[0]);
        V a;
        V b;
        OverviewTurnLanes<Width>(mx, a, std::make_index_sequence<kPer>());
        OverviewTurnLanes<Width>(mn, b, std::make_index_sequence<kPer>());
        mx = mx < a ? a : mx;
        mn = b < mn ? b : mn;
        OverviewFoldLanes<Width / 2, Channels>(mx, mn);
    }
}

// Reads raw values one after the other as ReadSampleRaw does, in the reader's own format.
void OverviewGetRaw(VPointer* r, BYTE* out, int64_t count)
{
    const int64_t size = r->vp_Format;
    int64_t i = 0;
    while (i < count)
    {
        const int64_t room = (r->vp_Limit - r->vp_Current) / size - 1;
        const int64_t n = std::max<int64_t>(std::min(room, count - i), 0);
        std::memcpy(out + i * size, r->vp_Current, static_cast<size_t>(n * size));
        r->vp_Current += n * size;
        i += n;
        if (i < count)
        {
            std::memcpy(out + i * size, r->vp_Current, static_cast<size_t>(size));
            AdvanceVPointer(r);
            ++i;
        }
    }
}

// One level-2 entry of E integer values from n level-1 entries (see OverviewSecondEntry):
// whole vectors of entries first (each lane keeps one of the E values), then one by one.
template <typename T, int E>
void OverviewSecondEntryOf(const BYTE* raw, int64_t n, bool pairs, float* result)
{
    using V = T __attribute__((vector_size(16)));
    constexpr int kPer = static_cast<int>(16 / sizeof(T));
    static_assert(kPer % E == 0);
    T values[kOverviewBucket * 4];
    std::memcpy(values, raw, static_cast<size_t>(std::max<int64_t>(n, 0) * E) * sizeof(T));
    T mx[E];
    T mn[E];
    for (int k = 0; k < E; ++k)
        mx[k] = mn[k] = n > 0 ? values[k] : T{};
    const int64_t total = std::max<int64_t>(n, 0) * E;
    int64_t i = 0;
    if (total >= kPer)
    {
        V vmx;
        std::memcpy(&vmx, values, sizeof vmx);
        V vmn = vmx;
        for (i = kPer; i + kPer <= total; i += kPer)
        {
            V v;
            std::memcpy(&v, values + i, sizeof v);
            vmx = vmx < v ? v : vmx;
            vmn = v < vmn ? v : vmn;
        }
        OverviewFoldLanes<kPer / 2, E>(vmx, vmn);
        for (int k = 0; k < E; ++k)
        {
            mx[k] = vmx[k];
            mn[k] = vmn[k];
        }
    }
    for (; i < total; ++i)
    {
        const int k = static_cast<int>(i % E);
        mx[k] = std::max(mx[k], values[i]);
        mn[k] = std::min(mn[k], values[i]);
    }
    for (int k = 0; k < E; ++k)
        result[k] = n > 0 ? static_cast<float>(pairs && (k & 1) != 0 ? mn[k] : mx[k]) : 0.0f;
}

// The extremes of one bucket of `n` values (interleaved when Channels is 2), per channel,
// starting from `startMax` and `startMin`. A whole bucket goes through four 16-byte vectors of
// maxima and minima (even lanes hold the left channel, odd lanes the right); the overview is
// made on every edit, so its speed is the edit's speed. Each comparison keeps the value it
// has unless the new one is strictly beyond it, as the value-by-value loop does: NaN values
// are passed over and the result does not depend on the order of the comparisons.
template <typename T, int Channels, int VectorBytes = 16>
[[gnu::always_inline]] inline void OverviewBucketExtremes(const T* bucket, int64_t n, T startMax, T startMin,
                                                          T* maxima, T* minima)
{
    using V = T __attribute__((vector_size(VectorBytes)));
    constexpr int kPer = static_cast<int>(VectorBytes / sizeof(T));
    static_assert((int64_t{kOverviewBucket} * Channels) % (4 * kPer) == 0);
    V mx[4];
    V mn[4];
    for (int a = 0; a < 4; ++a)
        for (int k = 0; k < kPer; ++k)
        {
            mx[a][k] = startMax;
            mn[a][k] = startMin;
        }
    int64_t i = 0;
    for (; i + 4 * kPer <= n; i += 4 * kPer)
        for (int a = 0; a < 4; ++a)
        {
            V v;
            std::memcpy(&v, bucket + i + a * kPer, sizeof v);
            mx[a] = mx[a] < v ? v : mx[a];
            mn[a] = v < mn[a] ? v : mn[a];
        }
    for (int a = 1; a < 4; ++a)
    {
        mx[0] = mx[0] < mx[a] ? mx[a] : mx[0];
        mn[0] = mn[a] < mn[0] ? mn[a] : mn[0];
    }
    OverviewFoldLanes<kPer / 2, Channels>(mx[0], mn[0]);
    for (int c = 0; c < Channels; ++c)
    {
        maxima[c] = mx[0][c];
        minima[c] = mn[0][c];
    }
    // The values after the last whole vector group (i is even here: the channels stay apart).
    for (; i < n; ++i)
    {
        const int c = Channels == 2 ? static_cast<int>(i & 1) : 0;
        maxima[c] = std::max(maxima[c], bucket[i]);
        minima[c] = std::min(minima[c], bucket[i]);
    }
}



// Level entries are made for a run of buckets at a time and written in one pass.
constexpr int64_t kOverviewRunBuckets = 256;

// Where a block's entries start in its level: `first` is the block's first value / 128.
// The entries the level holds from `position` on. The level has one entry (group) per whole
// bucket: a partial bucket at the end of the audio has none, and its entries are not written
// (a writer at the level's last value would put them over the last whole bucket's).
int64_t OverviewRoom(const SampleInfo* level, int64_t position) { return std::max<int64_t>(level->si_Length - position, 0); }

int64_t OverviewLevelPosition(int Channels, bool pairs, int64_t first)
{
    if (Channels == 2)
        return (first & ~int64_t{1}) * (pairs ? 2 : 1);
    return pairs ? first * 2 : first;
}

// 16-bit mono buckets keep their true extremes; 8-bit, float and stereo ones start at 0.
template <typename T, int Channels>
constexpr T OverviewStartMax()
{
    return Channels == 1 && sizeof(T) == 2 ? T(-32768) : T{};
}
template <typename T, int Channels>
constexpr T OverviewStartMin()
{
    return Channels == 1 && sizeof(T) == 2 ? T(32767) : T{};
}

// The extremes of `buckets` buckets of `count` values (the last bucket may be partial), per
// bucket and channel. Processors with 32-byte vector compares take twice the values at a time.
template <typename T, int Channels, int VectorBytes>
[[gnu::always_inline]] inline void OverviewRunBody(const T* values, int64_t count, int64_t buckets, T* maxima,
                                                   T* minima)
{
    constexpr int64_t kWhole = int64_t{kOverviewBucket} * Channels;
    for (int64_t b = 0; b < buckets; ++b)
        OverviewBucketExtremes<T, Channels, VectorBytes>(values + b * kWhole, std::min(kWhole, count - b * kWhole),
                                                         OverviewStartMax<T, Channels>(),
                                                         OverviewStartMin<T, Channels>(), maxima + b * Channels,
                                                         minima + b * Channels);
}

template <typename T, int Channels>
void OverviewRunBaseline(const T* values, int64_t count, int64_t buckets, T* maxima, T* minima)
{
    OverviewRunBody<T, Channels, 16>(values, count, buckets, maxima, minima);
}

#if defined(__x86_64__)
template <typename T, int Channels>
__attribute__((target("avx2"))) void OverviewRunWide(const T* values, int64_t count, int64_t buckets, T* maxima,
                                                     T* minima)
{
    OverviewRunBody<T, Channels, 32>(values, count, buckets, maxima, minima);
}

bool g_overviewWideAllowed = true;

bool OverviewHasWideVectors()
{
    static const bool wide = __builtin_cpu_supports("avx2") != 0;
    return wide && g_overviewWideAllowed;
}
#endif

template <typename T, int Channels>
void OverviewRunExtremes(const T* values, int64_t count, int64_t buckets, T* maxima, T* minima)
{
#if defined(__x86_64__)
    if (OverviewHasWideVectors())
    {
        OverviewRunWide<T, Channels>(values, count, buckets, maxima, minima);
        return;
    }
#endif
    OverviewRunBaseline<T, Channels>(values, count, buckets, maxima, minima);
}

// The level entries of one bucket from its extremes per channel; the number of values made.
template <typename T, int Channels>
int64_t OverviewBucketEntries(bool pairs, float cap, const T* mx, const T* mn, float* entries)
{
    int64_t made = 0;
    for (int c = 0; c < Channels; ++c)
    {
        const auto maximum = static_cast<float>(mx[c]);
        const auto minimum = static_cast<float>(mn[c]);
        if (pairs)
        {
            entries[made++] = maximum;
            entries[made++] = minimum;
        }
        else if constexpr (Channels == 2)
            entries[made++] = std::max(maximum, std::min(-minimum, cap));
        else if constexpr (sizeof(T) == 1)
            entries[made++] = static_cast<float>(std::max<int32_t>(mx[c], -std::max<int32_t>(mn[c], -127)));
        else if constexpr (sizeof(T) == 2)
            entries[made++] = mn[c] == -32768 ? 32767.0f : static_cast<float>(std::max<int32_t>(mx[c], -mn[c]));
        else
            entries[made++] = std::max(maximum, -minimum);
    }
    return made;
}

// Writes the entries of `buckets` buckets whose extremes are known (Channels per bucket) at
// the level position of `first`, through the source pointer's writer as the block change does.
template <typename T, int Channels>
void OverviewWriteBuckets(SampleInfo* audio, VPointer* source, int64_t first, int64_t buckets, const T* maxima,
                          const T* minima, int32_t keep)
{
    SampleInfo* level = audio ? audio->si_Linked : nullptr;
    if (!level || level->si_Length <= 0 || buckets <= 0)
        return;
    const bool pairs = (audio->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    const int64_t position = OverviewLevelPosition(Channels, pairs, first);
    VPointer* w = OverviewWriter(level, source, position, keep);
    if (!w)
        return;
    const float cap = static_cast<float>(audio->si_MaxValue);
    float entries[4 * kOverviewRunBuckets];
    // A level of the audio's own format takes the entries as they are (they lie in its range).
    const bool sameFormat = w->vp_Format == static_cast<LONG>(sizeof(T));
    T raw[4 * kOverviewRunBuckets];
    int64_t room = OverviewRoom(level, position);
    for (int64_t b = 0; b < buckets && room > 0;)
    {
        int64_t made = 0;
        for (int64_t k = 0; k < kOverviewRunBuckets && b < buckets; ++k, ++b)
            made += OverviewBucketEntries<T, Channels>(pairs, cap, maxima + b * Channels, minima + b * Channels,
                                                       entries + made);
        made = std::min(made, room);
        room -= made;
        if (sameFormat)
        {
            for (int64_t k = 0; k < made; ++k)
                raw[k] = static_cast<T>(entries[k]);
            OverviewPutRaw(w, raw, made);
        }
        else
            OverviewPutValues(audio, w, entries, made);
    }
    OverviewDone(w, source, keep);
}

// The entries of `count` values of audio (interleaved pairs when the level is stereo).
template <typename T, int Channels>
void OverviewOfValues(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data,
                      int32_t keep)
{
    if (Channels == 2)
        count &= ~int64_t{1};
    SampleInfo* level = audio ? audio->si_Linked : nullptr;
    if (!level || level->si_Length <= 0 || count <= 0)
        return;
    constexpr int64_t kWhole = int64_t{kOverviewBucket} * Channels;
    const T* values = static_cast<const T*>(data);
    const int64_t buckets = (count + kWhole - 1) / kWhole;
    T maxima[Channels * kOverviewRunBuckets];
    T minima[Channels * kOverviewRunBuckets];
    // Runs of buckets through one writer, as one pass would write them.
    const bool pairs = (audio->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    const int64_t position = OverviewLevelPosition(Channels, pairs, first);
    VPointer* w = OverviewWriter(level, source, position, keep);
    if (!w)
        return;
    const float cap = static_cast<float>(audio->si_MaxValue);
    float entries[4 * kOverviewRunBuckets];
    int64_t room = OverviewRoom(level, position);
    for (int64_t b = 0; b < buckets && room > 0;)
    {
        const int64_t run = std::min(kOverviewRunBuckets, buckets - b);
        OverviewRunExtremes<T, Channels>(values + b * kWhole, count - b * kWhole, run, maxima, minima);
        b += run;
        int64_t made = 0;
        for (int64_t k = 0; k < run; ++k)
            made += OverviewBucketEntries<T, Channels>(pairs, cap, maxima + k * Channels, minima + k * Channels,
                                                       entries + made);
        made = std::min(made, room);
        room -= made;
        OverviewPutValues(audio, w, entries, made);
    }
    OverviewDone(w, source, keep);
}

template <typename T>
void OverviewMono(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data, int32_t keep)
{
    OverviewOfValues<T, 1>(audio, source, first, count, data, keep);
}

template <typename T>
void OverviewStereo(SampleInfo* audio, VPointer* source, int64_t first, int64_t count, const void* data, int32_t keep)
{
    OverviewOfValues<T, 2>(audio, source, first, count, data, keep);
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

void AllowWideOverviewVectorsForTesting(bool allow)
{
#if defined(__x86_64__)
    g_overviewWideAllowed = allow;
#else
    (void)allow;
#endif
}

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

namespace
{
// The values of the block a pointer stands on as the block change summarises them: 1 with
// first (the block's first value / 128), count and data; 0 after an alignment report; -1 when
// there is nothing to summarise.
int32_t OverviewBlockValues(const VPointer* vp, int64_t& first, int64_t& count, const BYTE*& data, bool report)
{
    const BlockEntry* block = vp->vp_Block;
    if (!(vp->vp_Access & VP_DERIVED) || !block)
        return -1;
    if (block->be_Flags & BE_RESIDENT)
    {
        if (block->be_FileStart % PAGE_SIZE != 0)
        {
            if (report)
                OverviewReport("PE->pe_PhysStart not aligned in BuildSubSampleForPage", __LINE__);
            return 0;
        }
        first = block->be_Start / kOverviewBucket;
        count = block->be_End - block->be_Start;
        data = block->be_Memory;
        return 1;
    }
    const PageEntry* page = block->be_Page;
    if (!page)
        return -1;
    if (page->pe_PhysStart % PAGE_SIZE != 0)
    {
        if (report)
            OverviewReport("PE->pe_PhysStart not aligned in BuildSubSampleForPage", __LINE__);
        return 0;
    }
    first = page->pe_Start / kOverviewBucket;
    count = page->pe_End - page->pe_Start;
    data = page->pe_Memory;
    return 1;
}
} // namespace

int32_t BuildSubSampleForPage(VPointer* vp, int32_t keep)
{
    if (!vp)
    {
        OverviewReport("No BP in BuildSubSampleForPage", __LINE__);
        return 0;
    }
    // An edit that wrote the whole block has written its entries already (BlockOverview).
    if (vp->vp_OverviewDone)
    {
        vp->vp_OverviewDone = 0;
        return 1;
    }
    int64_t first = 0;
    int64_t count = 0;
    const BYTE* data = nullptr;
    const int32_t found = OverviewBlockValues(vp, first, count, data, true);
    if (found <= 0)
        return found < 0 ? 1 : 0;
    // The wave colour of the arrangement follows in its own subsystem.
    OverviewWrite(vp->vp_Sample, vp, first, count, data, keep);
    return 1;
}

bool BlockOverview::Begin(VPointer* vp)
{
    vp_ = nullptr;
    if (!vp || vp->vp_OverviewDone)
        return false;
    SampleInfo* audio = vp->vp_Sample;
    const SampleInfo* level = audio ? audio->si_Linked : nullptr;
    if (!level || level->si_Length <= 0 || vp->vp_Format != audio->si_ValueSize)
        return false;
    // A protected channel is put back from the file when the pointer leaves the block, so the
    // block ends up holding other values than the ones written.
    if (audio->si_ProcFlags & (SIP_PROTECT_LEFT | SIP_PROTECT_RIGHT))
        return false;
    const BYTE* data = nullptr;
    if (OverviewBlockValues(vp, first_, values_, data, false) != 1 || data != vp->vp_BlockStart
        || values_ != (vp->vp_Limit - vp->vp_BlockStart) / vp->vp_Format)
        return false;
    valueSize_ = audio->si_ValueSize;
    channels_ = level->si_Channels == 2 ? 2 : 1;
    const int64_t whole = int64_t{kOverviewBucket} * channels_;
    buckets_ = values_ / whole;
    if ((valueSize_ != 1 && valueSize_ != 2 && valueSize_ != 4) || values_ % whole != 0
        || buckets_ * channels_ * valueSize_ > static_cast<int64_t>(sizeof maxima_))
        return false;
    vp_ = vp;
    switch (valueSize_ * 10 + channels_)
    {
    case 11: Reset<int8_t, 1>(); break;
    case 12: Reset<int8_t, 2>(); break;
    case 21: Reset<int16_t, 1>(); break;
    case 22: Reset<int16_t, 2>(); break;
    case 41: Reset<float, 1>(); break;
    default: Reset<float, 2>(); break;
    }
    return true;
}

namespace
{
// Folds `count` values into the extremes of their buckets (Channels per bucket, slot 0 the
// bucket that starts `offset` values before the first value). Values come in runs of any
// length and in any order, each value once: the parts of buckets at a run's ends are folded
// into what the slots hold (a slot keeps its value unless a new one is strictly beyond it).
template <typename T, int Channels>
void OverviewFold(T* mx, T* mn, int64_t offset, const T* values, int64_t count)
{
    constexpr int64_t kWhole = int64_t{kOverviewBucket} * Channels;
    int64_t i = 0;
    // Values before the first whole bucket of the run, and after the last, one by one.
    auto single = [&](int64_t at) {
        const int64_t slot = (offset + at) / kWhole * Channels + (Channels == 2 ? (offset + at) & 1 : 0);
        mx[slot] = std::max(mx[slot], values[at]);
        mn[slot] = std::min(mn[slot], values[at]);
    };
    // A bucket's part at the run's start (and end, below) through the vector loop too; a run of
    // interleaved values starting on a right-channel value goes one by one.
    auto part = [&](int64_t at, int64_t n) {
        if (Channels == 2 && ((offset + at) & 1) != 0)
        {
            for (int64_t k = 0; k < n; ++k)
                single(at + k);
            return;
        }
        T bmx[Channels];
        T bmn[Channels];
        OverviewBucketExtremes<T, Channels>(values + at, n, OverviewStartMax<T, Channels>(),
                                            OverviewStartMin<T, Channels>(), bmx, bmn);
        const int64_t slot = (offset + at) / kWhole * Channels;
        for (int c = 0; c < Channels; ++c)
        {
            const int64_t to = slot + (Channels == 2 ? ((offset + at + c) & 1) : 0);
            mx[to] = std::max(mx[to], bmx[c]);
            mn[to] = std::min(mn[to], bmn[c]);
        }
    };
    if (const int64_t into = (offset % kWhole); into != 0)
    {
        i = std::min(count, kWhole - into);
        part(0, i);
    }
    // Whole buckets get no values from other runs: their extremes are written as they are.
    if (const int64_t whole = (count - i) / kWhole; whole > 0)
    {
        const int64_t slot = (offset + i) / kWhole * Channels;
        OverviewRunExtremes<T, Channels>(values + i, whole * kWhole, whole, mx + slot, mn + slot);
        i += whole * kWhole;
    }
    if (i < count)
        part(i, count - i);
}

template <typename T, int Channels>
void OverviewResetExtremes(T* mx, T* mn, int64_t slots)
{
    for (int64_t i = 0; i < slots; ++i)
    {
        mx[i] = OverviewStartMax<T, Channels>();
        mn[i] = OverviewStartMin<T, Channels>();
    }
}
} // namespace

template <typename T, int Channels>
void BlockOverview::Reset()
{
    OverviewResetExtremes<T, Channels>(reinterpret_cast<T*>(maxima_), reinterpret_cast<T*>(minima_),
                                       buckets_ * Channels);
}

template <typename T, int Channels>
void BlockOverview::Fold(int64_t offset, const T* values, int64_t count)
{
    OverviewFold<T, Channels>(reinterpret_cast<T*>(maxima_), reinterpret_cast<T*>(minima_), offset, values, count);
}

void BlockOverview::Add(int64_t offset, const void* values, int64_t count)
{
    if (!vp_ || count <= 0 || offset < 0 || offset + count > values_)
        return;
    switch (valueSize_ * 10 + channels_)
    {
    case 11: Fold<int8_t, 1>(offset, static_cast<const int8_t*>(values), count); break;
    case 12: Fold<int8_t, 2>(offset, static_cast<const int8_t*>(values), count); break;
    case 21: Fold<int16_t, 1>(offset, static_cast<const int16_t*>(values), count); break;
    case 22: Fold<int16_t, 2>(offset, static_cast<const int16_t*>(values), count); break;
    case 41: Fold<float, 1>(offset, static_cast<const float*>(values), count); break;
    default: Fold<float, 2>(offset, static_cast<const float*>(values), count); break;
    }
}

void BlockOverview::Finish()
{
    if (!vp_)
        return;
    SampleInfo* audio = vp_->vp_Sample;
    const void* mx = maxima_;
    const void* mn = minima_;
    switch (valueSize_ * 10 + channels_)
    {
    case 11:
        OverviewWriteBuckets<int8_t, 1>(audio, vp_, first_, buckets_, static_cast<const int8_t*>(mx),
                                        static_cast<const int8_t*>(mn), 0);
        break;
    case 12:
        OverviewWriteBuckets<int8_t, 2>(audio, vp_, first_, buckets_, static_cast<const int8_t*>(mx),
                                        static_cast<const int8_t*>(mn), 0);
        break;
    case 21:
        OverviewWriteBuckets<int16_t, 1>(audio, vp_, first_, buckets_, static_cast<const int16_t*>(mx),
                                         static_cast<const int16_t*>(mn), 0);
        break;
    case 22:
        OverviewWriteBuckets<int16_t, 2>(audio, vp_, first_, buckets_, static_cast<const int16_t*>(mx),
                                         static_cast<const int16_t*>(mn), 0);
        break;
    case 41:
        OverviewWriteBuckets<float, 1>(audio, vp_, first_, buckets_, static_cast<const float*>(mx),
                                       static_cast<const float*>(mn), 0);
        break;
    default:
        OverviewWriteBuckets<float, 2>(audio, vp_, first_, buckets_, static_cast<const float*>(mx),
                                       static_cast<const float*>(mn), 0);
        break;
    }
    vp_->vp_OverviewDone = 1;
    vp_ = nullptr;
}

namespace
{
// Dispatches on the value size and channel count of a gathering.
template <typename F>
void RangeOverviewDispatch(int32_t valueSize, int32_t channels, F&& f)
{
    switch (valueSize * 10 + channels)
    {
    case 11: f(int8_t{}, std::integral_constant<int, 1>{}); break;
    case 12: f(int8_t{}, std::integral_constant<int, 2>{}); break;
    case 21: f(int16_t{}, std::integral_constant<int, 1>{}); break;
    case 22: f(int16_t{}, std::integral_constant<int, 2>{}); break;
    case 41: f(float{}, std::integral_constant<int, 1>{}); break;
    default: f(float{}, std::integral_constant<int, 2>{}); break;
    }
}
} // namespace

bool RangeOverview::Begin(const SampleInfo* audio, int64_t from, int64_t to)
{
    active_ = false;
    finished_ = false;
    const SampleInfo* level = audio ? audio->si_Linked : nullptr;
    if (!level || level->si_Length <= 0 || from < 0 || to <= from)
        return false;
    // A protected channel is put back from the file after the edit (see BlockOverview::Begin).
    if (audio->si_ProcFlags & (SIP_PROTECT_LEFT | SIP_PROTECT_RIGHT))
        return false;
    valueSize_ = audio->si_ValueSize;
    levelSize_ = level->si_ValueSize;
    auto supported = [](int32_t size) { return size == 1 || size == 2 || size == 4; };
    if (!supported(valueSize_) || !supported(levelSize_))
        return false;
    channels_ = level->si_Channels == 2 ? 2 : 1;
    pairs_ = (audio->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    floatToShort_ = valueSize_ == 4 && levelSize_ == 2;
    cap_ = static_cast<float>(audio->si_MaxValue);
    const int64_t whole = int64_t{kOverviewBucket} * channels_;
    from_ = from;
    to_ = to;
    firstBucket_ = from / whole;
    buckets_ = (to - 1) / whole - firstBucket_ + 1;
    maxima_.Release();
    minima_.Release();
    entries_.Release();
    active_ = true;
    return true;
}

bool OverviewMemory::Allocate(size_t bytes)
{
    Release();
    if (bytes == 0)
        return false;
    constexpr size_t kHuge = size_t{2} << 20;
    if (bytes >= kHuge / 2)
    {
        // Aligned to a huge page inside a mapping one huge page larger.
        const size_t length = (bytes + kHuge - 1) / kHuge * kHuge + kHuge;
        void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping != MAP_FAILED)
        {
            const auto start = (reinterpret_cast<uintptr_t>(mapping) + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
            data_ = reinterpret_cast<unsigned char*>(start);
#ifdef MADV_HUGEPAGE
            madvise(data_, length - kHuge, MADV_HUGEPAGE);
#endif
            mapping_ = mapping;
            mapped_ = length;
            return true;
        }
    }
    data_ = static_cast<unsigned char*>(std::calloc(bytes, 1));
    return data_ != nullptr;
}

void OverviewMemory::Release()
{
    if (mapping_)
        munmap(mapping_, mapped_);
    else
        std::free(data_);
    data_ = nullptr;
    mapping_ = nullptr;
    mapped_ = 0;
}

// The extremes start out in the owning thread, which so takes the first touch of their memory.
void RangeOverview::Prepare()
{
    const auto bytes = static_cast<size_t>(buckets_ * channels_ * valueSize_);
    // Without the memory nothing is gathered: the entries are then made from the block's values.
    if (!maxima_.Allocate(bytes) || !minima_.Allocate(bytes))
    {
        maxima_.Release();
        minima_.Release();
        active_ = false;
        return;
    }
    // The memory comes zeroed: only 16-bit mono buckets start from other values.
    if (valueSize_ == 2 && channels_ == 1)
        OverviewResetExtremes<int16_t, 1>(reinterpret_cast<int16_t*>(maxima_.data()),
                                          reinterpret_cast<int16_t*>(minima_.data()), buckets_);
}

void RangeOverview::Add(int64_t position, const void* values, int64_t count)
{
    if (!active_ || finished_ || count <= 0 || position < from_ || position + count > to_)
        return;
    if (maxima_.empty())
        Prepare();
    if (!active_)
        return;
    const int64_t offset = position - firstBucket_ * kOverviewBucket * channels_;
    RangeOverviewDispatch(valueSize_, channels_, [&](auto t, auto c) {
        using T = decltype(t);
        OverviewFold<T, decltype(c)::value>(reinterpret_cast<T*>(maxima_.data()), reinterpret_cast<T*>(minima_.data()),
                                           offset, static_cast<const T*>(values), count);
    });
}

bool RangeOverview::Takes(int64_t position, int64_t count)
{
    if (!active_ || finished_ || count <= 0 || position < from_ || position + count > to_)
        return false;
    if (maxima_.empty())
        Prepare();
    return active_;
}

namespace
{
// Exchanges the values of two spans of one type, 16 bytes at a time, and keeps per side the
// extremes of the bucket its vectors belong to; at each bucket's end the lanes are folded to
// its channels and into the bucket's slot. Both sides start on whole vectors (so on the left
// channel of a stereo pair), `mx`/`mn` indexed by bucket from the one of offset 0.
template <typename T, int Channels>
struct OverviewExchangeSide
{
    using V = T __attribute__((vector_size(16)));
    static constexpr int64_t kLanes = 16 / static_cast<int64_t>(sizeof(T));
    static constexpr int64_t kWhole = int64_t{kOverviewBucket} * Channels;

    T* mx;
    T* mn;
    int64_t slot; // the bucket being gathered (times Channels)
    int64_t left; // vectors until its end
    V vmx;
    V vmn;

    OverviewExchangeSide(T* maxima, T* minima, int64_t offset)
        : mx(maxima), mn(minima), slot(offset / kWhole * Channels), left((kWhole - offset % kWhole) / kLanes)
    {
        Reset();
    }
    void Reset()
    {
        for (int64_t k = 0; k < kLanes; ++k)
        {
            vmx[k] = OverviewStartMax<T, Channels>();
            vmn[k] = OverviewStartMin<T, Channels>();
        }
    }
    // `n` vectors went into the extremes; at the bucket's end they go to its slot.
    void Passed(int64_t n)
    {
        left -= n;
        if (left == 0)
        {
            Flush();
            slot += Channels;
            left = kWhole / kLanes;
        }
    }
    // Folds the lanes into the bucket's slot (which may hold values of another run).
    void Flush()
    {
        for (int64_t k = 0; k < kLanes; ++k)
        {
            const int64_t c = slot + (Channels == 2 ? (k & 1) : 0);
            mx[c] = mx[c] < vmx[k] ? vmx[k] : mx[c];
            mn[c] = vmn[k] < mn[c] ? vmn[k] : mn[c];
        }
        Reset();
    }
};

// A side that does not start on a whole vector is summarised by its caller after the run.
template <typename T, int Channels, bool FoldFirst, bool FoldSecond>
void OverviewExchangeRun(T* firstMx, T* firstMn, int64_t firstOffset, BYTE* a, T* secondMx, T* secondMn,
                         int64_t secondOffset, BYTE* b, int64_t vectors)
{
    using Side = OverviewExchangeSide<T, Channels>;
    using V = typename Side::V;
    Side first(firstMx, firstMn, FoldFirst ? firstOffset : 0);
    Side second(secondMx, secondMn, FoldSecond ? secondOffset : 0);
    constexpr int64_t kAll = int64_t{1} << 62;
    // Stretches up to the next bucket end of either side, with the extremes in registers.
    for (int64_t i = 0; i < vectors;)
    {
        const int64_t n = std::min({vectors - i, FoldFirst ? first.left : kAll, FoldSecond ? second.left : kAll});
        V amx = first.vmx;
        V amn = first.vmn;
        V bmx = second.vmx;
        V bmn = second.vmn;
        BYTE* p = a + i * 16;
        BYTE* q = b + i * 16;
        for (int64_t k = 0; k < n; ++k, p += 16, q += 16)
        {
            V x;
            V y;
            std::memcpy(&x, p, 16);
            std::memcpy(&y, q, 16);
            std::memcpy(p, &y, 16);
            std::memcpy(q, &x, 16);
            if constexpr (FoldFirst)
            {
                amx = amx < y ? y : amx;
                amn = y < amn ? y : amn;
            }
            if constexpr (FoldSecond)
            {
                bmx = bmx < x ? x : bmx;
                bmn = x < bmn ? x : bmn;
            }
        }
        if constexpr (FoldFirst)
        {
            first.vmx = amx;
            first.vmn = amn;
            first.Passed(n);
        }
        if constexpr (FoldSecond)
        {
            second.vmx = bmx;
            second.vmn = bmn;
            second.Passed(n);
        }
        i += n;
    }
    // A bucket left open gets the rest of its values from the next run.
    if (FoldFirst && first.left != Side::kWhole / Side::kLanes)
        first.Flush();
    if (FoldSecond && second.left != Side::kWhole / Side::kLanes)
        second.Flush();
}

} // namespace

void RangeOverview::Exchange(RangeOverview& first, int64_t firstPosition, void* a, RangeOverview& second,
                             int64_t secondPosition, void* b, int64_t count, int32_t valueSize)
{
    auto* x = static_cast<BYTE*>(a);
    auto* y = static_cast<BYTE*>(b);
    const bool one = first.Takes(firstPosition, count);
    const bool two = second.Takes(secondPosition, count);
    const int64_t lanes = valueSize == 1 || valueSize == 2 || valueSize == 4 ? 16 / valueSize : 0;
    // A side is summarised in the pass when its span starts on a whole vector.
    const bool foldFirst = one && lanes > 0 && first.valueSize_ == valueSize && firstPosition % lanes == 0;
    const bool foldSecond = two && lanes > 0 && second.valueSize_ == valueSize && secondPosition % lanes == 0
                            && (!foldFirst || second.channels_ == first.channels_);
    int64_t vectors = 0;
    if (foldFirst || foldSecond)
    {
        vectors = count / lanes;
        const RangeOverview& shape = foldFirst ? first : second;
        const int64_t firstOffset = firstPosition - first.firstBucket_ * kOverviewBucket * first.channels_;
        const int64_t secondOffset = secondPosition - second.firstBucket_ * kOverviewBucket * second.channels_;
        RangeOverviewDispatch(valueSize, shape.channels_, [&](auto t, auto c) {
            using T = decltype(t);
            constexpr int Channels = decltype(c)::value;
            auto* fx = reinterpret_cast<T*>(first.maxima_.data());
            auto* fn = reinterpret_cast<T*>(first.minima_.data());
            auto* sx = reinterpret_cast<T*>(second.maxima_.data());
            auto* sn = reinterpret_cast<T*>(second.minima_.data());
            if (foldFirst && foldSecond)
                OverviewExchangeRun<T, Channels, true, true>(fx, fn, firstOffset, x, sx, sn, secondOffset, y, vectors);
            else if (foldFirst)
                OverviewExchangeRun<T, Channels, true, false>(fx, fn, firstOffset, x, sx, sn, secondOffset, y, vectors);
            else
                OverviewExchangeRun<T, Channels, false, true>(fx, fn, firstOffset, x, sx, sn, secondOffset, y, vectors);
        });
        // The side that was not summarised in the pass, from what the pass left in the cache.
        if (!foldFirst)
            first.Add(firstPosition, x, vectors * lanes);
        if (!foldSecond)
            second.Add(secondPosition, y, vectors * lanes);
    }
    // The rest exchanged, then summarised as it now stands.
    const int64_t done = vectors * lanes;
    if (count > done)
    {
        ExchangeSampleBytes(x + done * valueSize, y + done * valueSize, (count - done) * valueSize);
        first.Add(firstPosition + done, x + done * valueSize, count - done);
        second.Add(secondPosition + done, y + done * valueSize, count - done);
    }
}

void RangeOverview::Finish()
{
    if (!active_ || finished_ || maxima_.empty())
        return;
    const int64_t perBucket = channels_ * (pairs_ ? 2 : 1);
    if (!entries_.Allocate(static_cast<size_t>(buckets_ * perBucket * levelSize_)))
    {
        maxima_.Release();
        minima_.Release();
        active_ = false;
        return;
    }
    RangeOverviewDispatch(valueSize_, channels_, [&](auto t, auto c) {
        using T = decltype(t);
        constexpr int Channels = decltype(c)::value;
        const T* mx = reinterpret_cast<const T*>(maxima_.data());
        const T* mn = reinterpret_cast<const T*>(minima_.data());
        BYTE* out = entries_.data();
        float entries[4 * kOverviewRunBuckets];
        for (int64_t b = 0; b < buckets_;)
        {
            int64_t made = 0;
            for (int64_t k = 0; k < kOverviewRunBuckets && b < buckets_; ++k, ++b)
                made += OverviewBucketEntries<T, Channels>(pairs_, cap_, mx + b * Channels, mn + b * Channels,
                                                           entries + made);
            switch (levelSize_)
            {
            case 1: OverviewStoreValues<int8_t>(out, entries, made, floatToShort_); break;
            case 2: OverviewStoreValues<int16_t>(out, entries, made, floatToShort_); break;
            default: OverviewStoreValues<float>(out, entries, made, floatToShort_); break;
            }
            out += made * levelSize_;
        }
    });
    maxima_.Release();
    minima_.Release();
    finished_ = true;
}

bool RangeOverview::Covers(int64_t start, int64_t end) const
{
    const int64_t whole = int64_t{kOverviewBucket} * channels_;
    return active_ && finished_ && start >= from_ && end <= to_ && start < end && start % whole == 0
           && end % whole == 0;
}

void RangeOverview::Write(SampleInfo* audio, int64_t start, int64_t end) const
{
    SampleInfo* level = audio ? audio->si_Linked : nullptr;
    if (!Covers(start, end) || !level || level->si_ValueSize != levelSize_)
        return;
    const int64_t whole = int64_t{kOverviewBucket} * channels_;
    const int64_t perBucket = channels_ * (pairs_ ? 2 : 1);
    int32_t keep = 0;
    const int64_t position = OverviewLevelPosition(channels_, pairs_, start / kOverviewBucket);
    VPointer* w = OverviewWriter(level, nullptr, position, keep);
    if (!w)
        return;
    const int64_t first = (start / whole - firstBucket_) * perBucket;
    const int64_t count = (end - start) / whole * perBucket;
    switch (levelSize_)
    {
    case 1: OverviewPutRaw(w, reinterpret_cast<const int8_t*>(entries_.data()) + first, count); break;
    case 2: OverviewPutRaw(w, reinterpret_cast<const int16_t*>(entries_.data()) + first, count); break;
    default: OverviewPutRaw(w, reinterpret_cast<const float*>(entries_.data()) + first, count); break;
    }
    OverviewDone(w, nullptr, keep);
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
    if (w && (one->si_ValueSize == 1 || one->si_ValueSize == 2))
    {
        // Integer levels in their own type, a vector at a time.
        alignas(16) BYTE raw[kOverviewBucket * 4 * 2];
        float result[4];
        const int64_t size = one->si_ValueSize;
        for (int64_t bucket = from; bucket < to; ++bucket)
        {
            const int64_t n = std::min<int64_t>(kOverviewBucket, entries - bucket * kOverviewBucket);
            OverviewGetRaw(r, raw, std::max<int64_t>(n, 0) * entry);
            switch (size * 10 + entry)
            {
            case 11: OverviewSecondEntryOf<int8_t, 1>(raw, n, pairs, result); break;
            case 12: OverviewSecondEntryOf<int8_t, 2>(raw, n, pairs, result); break;
            case 14: OverviewSecondEntryOf<int8_t, 4>(raw, n, pairs, result); break;
            case 21: OverviewSecondEntryOf<int16_t, 1>(raw, n, pairs, result); break;
            case 22: OverviewSecondEntryOf<int16_t, 2>(raw, n, pairs, result); break;
            default: OverviewSecondEntryOf<int16_t, 4>(raw, n, pairs, result); break;
            }
            OverviewPutValues(nullptr, w, result, entry);
        }
    }
    else if (w)
    {
        float values[kOverviewBucket * 4];
        float result[4];
        for (int64_t bucket = from; bucket < to; ++bucket)
        {
            const int64_t n = std::min<int64_t>(kOverviewBucket, entries - bucket * kOverviewBucket);
            OverviewGetValues(r, values, std::max<int64_t>(n, 0) * entry);
            switch (entry)
            {
            case 1: OverviewSecondEntry<1>(values, n, pairs, result); break;
            case 2: OverviewSecondEntry<2>(values, n, pairs, result); break;
            default: OverviewSecondEntry<4>(values, n, pairs, result); break;
            }
            OverviewPutValues(nullptr, w, result, entry);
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
