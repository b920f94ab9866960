#include "formats/modules/companion/Mp3Module.h"

#include "formats/modules/CompanionProtocol.h"
#include "formats/modules/companion/MpegModule.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace companion_mp3
{
namespace
{
namespace hc = halmora::companion;

bool InitOnce()
{
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

// Version, layer and sample-rate bits: what every frame of one stream shares.
bool SameStream(const uint8_t* a, const uint8_t* b)
{
    return (a[1] & 0xFE) == (b[1] & 0xFE) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

// The first frame of a file made by an encoder that writes a Xing, Info or VBRI header carries
// no audio: it is left out of the index.
bool IsInfoFrame(const uint8_t* frame, int64_t length)
{
    const int64_t room = std::min<int64_t>(length, 4 + 32 + 8);
    for (int64_t i = 4; i + 4 <= room; ++i)
        if (std::memcmp(frame + i, "Xing", 4) == 0 || std::memcmp(frame + i, "Info", 4) == 0
            || std::memcmp(frame + i, "VBRI", 4) == 0)
            return true;
    return false;
}

struct Mapping
{
    const uint8_t* data = nullptr;
    int64_t size = 0;
    ~Mapping()
    {
        if (data)
            munmap(const_cast<uint8_t*>(data), static_cast<size_t>(size));
    }
};

bool MapFile(const char* path, Mapping& map)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st{};
    void* view = MAP_FAILED;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (view == MAP_FAILED)
        return false;
    map.data = static_cast<const uint8_t*>(view);
    map.size = st.st_size;
    return true;
}

// Frame starts between start and end: frame by frame, searching again for a header of the same
// stream where the chain breaks (junk or a damaged frame). Writes as many offsets as fit and
// answers the whole count, so that the client can grow its area and ask again.
void Scan(uint8_t* area, int32_t size)
{
    uint8_t* p = area + hc::kHeaderBytes;
    const int64_t room = size - hc::kHeaderBytes;
    if (room < kScanRecordBytes || !std::memchr(p, 0, 260))
        return;
    Mapping map;
    if (!MapFile(reinterpret_cast<const char*>(p), map))
        return;
    const int64_t start = std::clamp<int64_t>(static_cast<int32_t>(hc::Get32(p, 260)), 0, map.size);
    const int64_t end = std::clamp<int64_t>(static_cast<int32_t>(hc::Get32(p, 264)), start, std::min<int64_t>(map.size, 0x7FFFFFFF));
    uint8_t first[4] = {};
    const int64_t found = companion_mpeg::FindFirstFrame(map.data + start, end - start, first);
    if (found < 0)
        return;
    const int64_t capacity = (room - kScanRecordBytes) / 4;
    uint32_t count = 0;
    int64_t at = start + found;
    bool leading = true;
    while (at + 4 <= end)
    {
        const uint8_t* h = map.data + at;
        const int32_t length = SameStream(h, first) ? companion_mpeg::FrameBytes(h) : 0;
        if (length <= 4)
        {
            ++at; // lost the chain: look for the next header of this stream
            continue;
        }
        if (at + length > end)
            break;
        if (!(leading && IsInfoFrame(h, length)))
        {
            if (count < capacity)
                hc::Put32(p, static_cast<int32_t>(kScanRecordBytes + 4 * int64_t{count}), static_cast<uint32_t>(at));
            ++count;
        }
        leading = false;
        at += length;
    }
    hc::Put32(area, hc::kResult, count);
}

struct Decoder
{
    mpg123_handle* mh = nullptr;
    Decoder()
    {
        int err = 0;
        if (!InitOnce() || !(mh = mpg123_new(nullptr, &err)))
            return;
        mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        mpg123_param(mh, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        mpg123_format_none(mh);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(mh, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_open_feed(mh) != MPG123_OK)
        {
            mpg123_delete(mh);
            mh = nullptr;
        }
    }
    ~Decoder()
    {
        if (mh)
        {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
    }
};

// Decodes the input frame by frame; each frame's samples go to its own slot of `bytesPerFrame`
// (frames the decoder could not rebuild stay silent), at most `frames` slots. The count of slots
// written, or -1.
int64_t DecodeRun(const uint8_t* input, int64_t n, uint8_t* out, int64_t capacity, int64_t frames,
                  int64_t bytesPerFrame, long* rate, int* channels)
{
    Decoder d;
    if (!d.mh || n <= 0 || mpg123_feed(d.mh, input, static_cast<size_t>(n)) != MPG123_OK)
        return -1;
    int64_t slots = 0;
    for (int guard = 0; guard < 1 << 20; ++guard)
    {
        off_t number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int rc = mpg123_decode_frame(d.mh, &number, &audio, &bytes);
        if (rc == MPG123_NEW_FORMAT)
        {
            int encoding = 0;
            mpg123_getformat(d.mh, rate, channels, &encoding);
            continue;
        }
        if (rc != MPG123_OK)
            break;
        if (!out || bytesPerFrame <= 0 || number < 0)
            continue;
        if (number >= frames || (number + 1) * bytesPerFrame > capacity)
            break;
        std::memcpy(out + number * bytesPerFrame, audio, std::min<size_t>(bytes, static_cast<size_t>(bytesPerFrame)));
        slots = number + 1;
    }
    return slots;
}

int32_t SamplesPerFrame(const uint8_t* h)
{
    const int32_t layer = (h[1] >> 1) & 3;
    const bool mpeg1 = ((h[1] >> 3) & 3) == 3;
    return layer == 3 ? 384 : layer == 2 || mpeg1 ? 1152 : 576;
}
} // namespace

void Serve(uint32_t request, uint8_t* area, int32_t size)
{
    uint8_t* p = area + hc::kHeaderBytes;
    const int64_t room = size - hc::kHeaderBytes;
    hc::Put32(area, hc::kResult, 0);
    if (request == kScan)
    {
        Scan(area, size);
        return;
    }
    if (request == kOpenDecoder)
    {
        const int64_t n = static_cast<int32_t>(hc::Get32(p, 0));
        if (n <= 4 || 28 + n > room)
            return;
        uint8_t h[4] = {};
        if (companion_mpeg::FindFirstFrame(p + 28, n, h) < 0)
            return;
        long rate = 0;
        int channels = 0;
        DecodeRun(p + 28, n, nullptr, 0, 0, 0, &rate, &channels);
        if (rate <= 0 || channels < 1 || channels > 2)
            return;
        const int32_t blockAlign = channels * 2;
        hc::Put32(p, 4, static_cast<uint32_t>(SamplesPerFrame(h) * blockAlign));
        uint8_t* f = p + 8; // the decoded format as an 18-byte wave format record
        std::memset(f, 0, 18);
        f[0] = 1;
        f[2] = static_cast<uint8_t>(channels);
        hc::Put32(f, 4, static_cast<uint32_t>(rate));
        hc::Put32(f, 8, static_cast<uint32_t>(rate * blockAlign));
        f[12] = static_cast<uint8_t>(blockAlign);
        f[14] = 16;
        hc::Put32(area, hc::kResult, 1);
        return;
    }
    if (request == kDecode)
    {
        const int64_t n = static_cast<int32_t>(hc::Get32(p, 0));
        const int64_t capacity = static_cast<int32_t>(hc::Get32(p, 4));
        const int64_t frames = static_cast<int32_t>(hc::Get32(p, 8));
        const int64_t outAt = 12 + ((n + 4) & ~int64_t{3});
        hc::Put32(p, 4, 0);
        if (n <= 4 || capacity <= 0 || frames <= 0 || outAt + capacity > room)
            return;
        uint8_t h[4] = {};
        if (companion_mpeg::FindFirstFrame(p + 12, n, h) != 0)
            return;
        long rate = 0;
        int channels = 0;
        const int64_t bytesPerFrame = int64_t{SamplesPerFrame(h)} * (((h[3] >> 6) == 3) ? 2 : 4);
        std::memset(p + outAt, 0, static_cast<size_t>(capacity));
        const int64_t t = DecodeRun(p + 12, n, p + outAt, capacity, frames, bytesPerFrame, &rate, &channels);
        if (t <= 0)
            return;
        hc::Put32(p, 4, static_cast<uint32_t>(t * bytesPerFrame));
        hc::Put32(area, hc::kResult, static_cast<uint32_t>(t));
    }
}
} // namespace companion_mp3
