#include "formats/Aiff.h"

#include "formats/ReaderDispatch.h"
#include "formats/modules/Extended80.h"
#include "platform/files/Mmio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace aiff_detail
{
constexpr int32_t kChunkLimit = 10000;
uint32_t Be32(const BYTE* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
DWORD Id(const char* s) { return Be32(reinterpret_cast<const BYTE*>(s)); }
} // namespace aiff_detail

namespace aid = aiff_detail;

double ExtendedToDouble(const BYTE* bytes) { return halmora::formats::extended80::ToDouble(bytes); }
void DoubleToExtended(double value, BYTE* bytes) { halmora::formats::extended80::FromDouble(value, bytes); }

int32_t SwapSampleBytes(void* buffer, int32_t bytes, int32_t count, int32_t width)
{
    if (!buffer || bytes < 0 || count < 0 || static_cast<int64_t>(count) * width != bytes)
        return 0;
    if (width != 2 && width != 3 && width != 4 && width != 8)
        return 1;
    auto* p = static_cast<BYTE*>(buffer);
    for (int32_t i = 0; i < count; ++i, p += width)
        std::reverse(p, p + width);
    return 1;
}

int32_t FindAiffChunk(HMMIO file, DWORD id, int64_t formSize)
{
    if (mmioSeek(file, 12, SEEK_SET) != 12)
        return 0;
    int64_t walked = 0;
    for (int32_t i = 0; i < aid::kChunkLimit && walked < formSize - 4; ++i)
    {
        BYTE head[8];
        if (mmioRead(file, reinterpret_cast<HPSTR>(head), 8) != 8)
            return 0;
        const int64_t size = (int64_t{aid::Be32(head + 4)} + 1) & ~int64_t{1};
        if (aid::Be32(head) == id)
            return size > INT32_MAX ? 0 : static_cast<int32_t>(size);
        walked += 8 + size;
        if (size > INT32_MAX || mmioSeek(file, static_cast<LONG>(size), SEEK_CUR) < 0)
            return 0;
    }
    return 0;
}

int32_t CheckAiffHeader(HMMIO file, CheckedFileFormat* record)
{
    BYTE head[12];
    if (!file || mmioRead(file, reinterpret_cast<HPSTR>(head), 12) != 12)
        return 0;
    if (aid::Be32(head) != aid::Id("FORM") || aid::Be32(head + 8) != aid::Id("AIFF"))
        return 0;
    const int64_t formSize = aid::Be32(head + 4);
    if (FindAiffChunk(file, aid::Id("COMM"), formSize) != 18)
        return 0;
    BYTE comm[18];
    if (mmioRead(file, reinterpret_cast<HPSTR>(comm), 18) != 18)
        return 0;
    const int32_t channels = comm[0] << 8 | comm[1];
    const uint32_t frames = aid::Be32(comm + 2);
    const int32_t bits = comm[6] << 8 | comm[7];
    const double rate = ExtendedToDouble(comm + 8);
    // A rate of 0, NaN or beyond any converter is no audio file of ours.
    if (channels < 1 || bits < 1 || bits > 32 || !std::isfinite(rate) || rate < 1.0 || rate > 10000000.0)
        return 0;
    if (record)
    {
        *record = {};
        record->fileType = 43;
        record->bits = bits;
        record->bytesPerSample = bits / 8;
        record->channels = channels;
        record->sampleRate = static_cast<LONG>(rate);
        record->length = frames;
        record->formatFlags = channels == 1 ? 64 : channels == 2 ? 128 : 0;
    }
    if (!FindAiffChunk(file, aid::Id("SSND"), formSize) || mmioSeek(file, 8, SEEK_CUR) < 0)
        return 0;
    return 43;
}
