#include "formats/modules/companion/MpegModule.h"

#include "formats/modules/CompanionProtocol.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace companion_mpeg
{
namespace
{
namespace hc = halmora::companion;
constexpr int32_t kSearchBytes = 1 << 20;

struct Session
{
    std::mutex lock;
    mpg123_handle* mh = nullptr;
    int32_t channels = 0;
    int64_t position = 0; // the frame the next read delivers

    ~Session()
    {
        if (mh)
        {
            mpg123_close(mh);
            mpg123_delete(mh);
        }
    }
};

std::mutex g_sessionsLock;
std::map<uint32_t, std::shared_ptr<Session>> g_sessions;

bool InitOnce()
{
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

int32_t RateOf(const uint8_t h[4])
{
    static constexpr int32_t kRates[3] = {44100, 48000, 32000};
    const int32_t index = (h[2] >> 2) & 3;
    if (index == 3)
        return 0;
    const int32_t version = (h[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    return version == 3 ? kRates[index] : version == 2 ? kRates[index] / 2 : version == 0 ? kRates[index] / 4 : 0;
}
} // namespace

int32_t FrameBytes(const uint8_t h[4])
{
    static constexpr int32_t kV1[3][15] = {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                           {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                           {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
    static constexpr int32_t kV2[2][15] = {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                           {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return 0;
    const int32_t layer = (h[1] >> 1) & 3; // 3 Layer I, 2 Layer II, 1 Layer III
    const int32_t index = h[2] >> 4;
    const int32_t rate = RateOf(h);
    if (layer == 0 || index == 0 || index == 15 || rate == 0)
        return 0;
    const bool mpeg1 = ((h[1] >> 3) & 3) == 3;
    const int32_t kbits = mpeg1 ? kV1[3 - layer][index] : kV2[layer == 3 ? 0 : 1][index];
    const int32_t padding = (h[2] >> 1) & 1;
    if (layer == 3)
        return (12 * kbits * 1000 / rate + padding) * 4;
    return (layer == 1 && !mpeg1 ? 72 : 144) * kbits * 1000 / rate + padding;
}

int64_t FindFirstFrame(const uint8_t* data, int64_t size, uint8_t header[4])
{
    int64_t at = 0;
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0)
    {
        int64_t tag = 0;
        for (int i = 6; i < 10; ++i)
            tag = tag << 7 | (data[i] & 0x7F);
        at = tag + 10 + ((data[5] & 0x10) ? 10 : 0);
    }
    for (; at + 4 <= size; ++at)
    {
        const int32_t length = FrameBytes(data + at);
        if (length <= 4)
            continue;
        const int64_t next = at + length;
        // The frame that follows confirms the header, unless the file ends within it.
        if (next + 4 <= size && (data[next] != 0xFF || (data[next + 1] & 0xFE) != (data[at + 1] & 0xFE)))
            continue;
        std::memcpy(header, data + at, 4);
        return at;
    }
    return -1;
}

void Forget(uint32_t connection)
{
    std::lock_guard<std::mutex> hold(g_sessionsLock);
    g_sessions.erase(connection);
}

void Serve(uint32_t connection, uint32_t request, uint8_t* area, int32_t size)
{
    uint8_t* p = area + hc::kHeaderBytes;
    const int32_t room = size - hc::kHeaderBytes;
    hc::Put32(area, hc::kResult, 0);
    if (request == kOpen)
    {
        if (room < kOpenRecordBytes || !InitOnce())
            return;
        char path[261] = {};
        std::memcpy(path, p, 260);
        FILE* file = std::fopen(path, "rb");
        if (!file)
            return;
        std::vector<uint8_t> head(kSearchBytes);
        const auto got = static_cast<int64_t>(std::fread(head.data(), 1, head.size(), file));
        std::fclose(file);
        uint8_t h[4] = {};
        const int64_t first = FindFirstFrame(head.data(), got, h);
        if (first < 0)
            return;
        auto s = std::make_shared<Session>();
        int err = 0;
        s->mh = mpg123_new(nullptr, &err);
        if (!s->mh)
            return;
        mpg123_param(s->mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
        mpg123_format_none(s->mh);
        const int32_t rate = RateOf(h);
        const int32_t channels = (h[3] >> 6) == 3 ? 1 : 2;
        mpg123_format(s->mh, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16);
        long foundRate = 0;
        int foundChannels = 0, encoding = 0;
        if (mpg123_open(s->mh, path) != MPG123_OK || mpg123_scan(s->mh) != MPG123_OK
            || mpg123_getformat(s->mh, &foundRate, &foundChannels, &encoding) != MPG123_OK || foundRate != rate
            || foundChannels != channels)
            return;
        s->channels = channels;
        const off_t total = mpg123_length(s->mh);
        const off_t frames = mpg123_framelength(s->mh);
        const uint32_t word = static_cast<uint32_t>(h[2] >> 4) | static_cast<uint32_t>((h[1] >> 1) & 3) << 5
                              | (((h[1] >> 3) & 3) == 3 ? 0x80u : 0u) | static_cast<uint32_t>(h[3] >> 6) << 10
                              | static_cast<uint32_t>((h[2] >> 2) & 3) << 14;
        hc::Put32(p, 260, static_cast<uint32_t>(std::max<off_t>(frames, 0)));
        hc::Put32(p, 264, static_cast<uint32_t>(FrameBytes(h)));
        hc::Put32(p, 268, static_cast<uint32_t>(channels));
        hc::Put32(p, 272, static_cast<uint32_t>(std::clamp<off_t>(total, 0, 0x7FFFFFFF)));
        hc::Put32(p, 276, static_cast<uint32_t>(first));
        hc::Put32(p, 280, word);
        std::lock_guard<std::mutex> hold(g_sessionsLock);
        g_sessions[connection] = s;
        hc::Put32(area, hc::kResult, 1);
        return;
    }
    std::shared_ptr<Session> s;
    {
        std::lock_guard<std::mutex> hold(g_sessionsLock);
        const auto it = g_sessions.find(connection);
        if (it != g_sessions.end())
            s = it->second;
    }
    if (request == kClose)
    {
        Forget(connection);
        return;
    }
    if (request != kRead || !s || room < 24)
        return;
    std::lock_guard<std::mutex> hold(s->lock);
    const int64_t want = std::min<int64_t>(hc::Get32(p, 0), room - 24);
    int64_t position = 0;
    std::memcpy(&position, p + 16, 8);
    hc::Put32(p, 0, 0);
    if (want <= 0 || position < 0)
        return;
    // The scanned index makes the seek exact; the frame offset the caller names is not needed.
    if (position != s->position && mpg123_seek(s->mh, static_cast<off_t>(position), SEEK_SET) < 0)
        return;
    s->position = position;
    const size_t wanted = static_cast<size_t>(want - want % (2 * s->channels));
    size_t done = 0;
    for (int guard = 0; done < wanted && guard < 1 << 16; ++guard)
    {
        size_t got = 0;
        const int rc = mpg123_read(s->mh, p + 24 + done, wanted - done, &got);
        done += got;
        if (rc == MPG123_DONE || (rc != MPG123_OK && rc != MPG123_NEW_FORMAT))
            break;
    }
    s->position += static_cast<int64_t>(done) / (2 * s->channels);
    hc::Put32(p, 0, static_cast<uint32_t>(done));
    hc::Put32(area, hc::kResult, 0);
}
} // namespace companion_mpeg
