#include "formats/modules/companion/Mp2Module.h"

#include "formats/modules/CompanionProtocol.h"

#include <twolame.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace companion_mp2
{
namespace
{
namespace hc = halmora::companion;
constexpr int32_t kBitrates[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

struct Session
{
    std::mutex lock;
    twolame_options* options = nullptr;
    FILE* file = nullptr;
    int32_t channels = 0;
    std::vector<uint8_t> encoded = std::vector<uint8_t>(16384);
    bool failed = false;

    ~Session() { Finish(); }
    bool Write(int n)
    {
        if (n < 0 || (n > 0 && std::fwrite(encoded.data(), 1, static_cast<size_t>(n), file) != static_cast<size_t>(n)))
            failed = true;
        return !failed;
    }
    bool Finish()
    {
        bool ok = !failed;
        if (options && file)
            ok = Write(twolame_encode_flush(options, encoded.data(), static_cast<int>(encoded.size()))) && ok;
        if (file && std::fclose(file) != 0)
            ok = false;
        file = nullptr;
        if (options)
            twolame_close(&options);
        options = nullptr;
        return ok;
    }
};

std::mutex g_sessionsLock;
std::map<uint32_t, std::shared_ptr<Session>> g_sessions;
} // namespace

int32_t RateOfHeader(uint32_t header)
{
    static constexpr int32_t kHigh[3] = {44100, 48000, 32000}, kLow[3] = {22050, 24000, 16000};
    const uint32_t index = (header >> 14) & 3;
    if (index > 2)
        return 0;
    return (header & 0x80) ? kHigh[index] : kLow[index];
}

int32_t BitrateOfHeader(uint32_t header) { return (header & 15) < 15 ? kBitrates[header & 15] : 0; }

void Forget(uint32_t connection)
{
    std::lock_guard<std::mutex> hold(g_sessionsLock);
    g_sessions.erase(connection);
}

void Serve(uint32_t connection, uint32_t request, uint8_t* area, int32_t size)
{
    uint8_t* p = area + hc::kHeaderBytes;
    const int32_t room = size - hc::kHeaderBytes;
    hc::Put32(area, hc::kResult, 1);
    std::shared_ptr<Session> session;
    {
        std::lock_guard<std::mutex> hold(g_sessionsLock);
        const auto it = g_sessions.find(connection);
        if (it != g_sessions.end())
            session = it->second;
    }
    switch (request)
    {
    case kOpen:
    {
        if (room < kOpenRecordBytes)
            return;
        char path[261] = {};
        std::memcpy(path, p, 260);
        const uint32_t header = hc::Get32(p, 260);
        const int32_t channels = (p[268] & 0x80) ? 2 : (p[268] & 0x40) ? 1 : 0;
        const int32_t rate = RateOfHeader(header), kbits = BitrateOfHeader(header);
        const uint32_t mode = (header >> 10) & 3;
        if (!path[0] || !channels || !rate || !kbits || (channels == 1) != (mode == 3))
            return;
        auto s = std::make_shared<Session>();
        s->channels = channels;
        s->options = twolame_init();
        if (!s->options)
            return;
        twolame_set_num_channels(s->options, channels);
        twolame_set_in_samplerate(s->options, rate);
        twolame_set_out_samplerate(s->options, rate);
        twolame_set_bitrate(s->options, kbits);
        twolame_set_mode(s->options, mode == 3 ? TWOLAME_MONO : mode == 1 ? TWOLAME_JOINT_STEREO : TWOLAME_STEREO);
        twolame_set_version(s->options, rate >= 32000 ? TWOLAME_MPEG1 : TWOLAME_MPEG2);
        if (twolame_init_params(s->options) != 0)
            return;
        // The writer made the file (and wrote its wrapper): the frames go behind what is there.
        s->file = std::fopen(path, "ab");
        if (!s->file)
            return;
        hc::Put32(p, 276, kSamplesPerFrame);
        std::lock_guard<std::mutex> hold(g_sessionsLock);
        g_sessions[connection] = s;
        hc::Put32(area, hc::kResult, 0);
        return;
    }
    case kEncode:
    {
        if (!session || room < kFrameRecordBytes)
            return;
        std::lock_guard<std::mutex> hold(session->lock);
        const auto channels = static_cast<int32_t>(hc::Get32(p, 12));
        const auto samples = static_cast<int32_t>(hc::Get32(p, 16));
        if (channels != session->channels || samples != kSamplesPerFrame || channels * samples * 2 > kPcmBytes)
            return;
        const int n = twolame_encode_buffer_interleaved(session->options, reinterpret_cast<const short*>(p + 20), samples,
                                                        session->encoded.data(), static_cast<int>(session->encoded.size()));
        hc::Put32(area, hc::kResult, session->Write(n) ? 0 : 1);
        return;
    }
    case kClose:
    {
        if (!session)
            return;
        std::lock_guard<std::mutex> hold(session->lock);
        hc::Put32(area, hc::kResult, session->Finish() ? 0 : 1);
        Forget(connection);
        return;
    }
    default: return;
    }
}
} // namespace companion_mp2
