#include "formats/modules/companion/AiffModule.h"

#include "formats/modules/CompanionProtocol.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace companion_aiff
{
namespace
{
namespace hc = halmora::companion;
constexpr int32_t kMaxChannels = 64;

struct Session
{
    std::mutex lock;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* convert = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    int32_t channels = 0;
    int32_t rate = 0;
    int64_t frames = 0;
    int64_t position = 0;             // the frame the next decoded sample belongs to
    std::vector<float> pending;       // decoded floats not yet handed out, from `position`
    bool ended = false;

    ~Session()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&convert);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    bool Open(const char* path)
    {
        if (avformat_open_input(&format, path, nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0)
            return false;
        const AVCodec* decoder = nullptr;
        stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (stream < 0 || !decoder)
            return false;
        AVStream* st = format->streams[stream];
        codec = avcodec_alloc_context3(decoder);
        if (!codec || avcodec_parameters_to_context(codec, st->codecpar) < 0 || avcodec_open2(codec, decoder, nullptr) < 0)
            return false;
        channels = codec->ch_layout.nb_channels;
        rate = codec->sample_rate;
        if (channels < 1 || channels > kMaxChannels || rate <= 0)
            return false;
        AVChannelLayout layout{};
        av_channel_layout_copy(&layout, &codec->ch_layout);
        if (swr_alloc_set_opts2(&convert, &layout, AV_SAMPLE_FMT_FLT, rate, &codec->ch_layout, codec->sample_fmt, rate, 0,
                                nullptr) < 0
            || swr_init(convert) < 0)
        {
            av_channel_layout_uninit(&layout);
            return false;
        }
        av_channel_layout_uninit(&layout);
        packet = av_packet_alloc();
        frame = av_frame_alloc();
        if (!packet || !frame)
            return false;
        if (st->duration > 0)
            frames = av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
        else if (format->duration > 0)
            frames = av_rescale(format->duration, rate, AV_TIME_BASE);
        return frames > 0;
    }

    // Decodes the next frame into `pending`; false at the end.
    bool DecodeMore()
    {
        while (!ended)
        {
            const int got = avcodec_receive_frame(codec, frame);
            if (got == 0)
            {
                const int64_t pts = frame->best_effort_timestamp;
                if (pending.empty() && pts != AV_NOPTS_VALUE)
                    position = av_rescale_q(pts, format->streams[stream]->time_base, AVRational{1, rate});
                const size_t at = pending.size();
                pending.resize(at + static_cast<size_t>(frame->nb_samples) * static_cast<size_t>(channels));
                uint8_t* out[1] = {reinterpret_cast<uint8_t*>(pending.data() + at)};
                const int n = swr_convert(convert, out, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                                          frame->nb_samples);
                pending.resize(at + static_cast<size_t>(std::max(n, 0)) * static_cast<size_t>(channels));
                av_frame_unref(frame);
                return true;
            }
            if (got == AVERROR_EOF)
            {
                ended = true;
                return false;
            }
            const int read = av_read_frame(format, packet);
            if (read < 0)
                avcodec_send_packet(codec, nullptr);
            else
            {
                if (packet->stream_index == stream)
                    avcodec_send_packet(codec, packet);
                av_packet_unref(packet);
            }
        }
        return false;
    }

    void Seek(int64_t target)
    {
        pending.clear();
        ended = false;
        const AVStream* st = format->streams[stream];
        av_seek_frame(format, stream, av_rescale_q(target, AVRational{1, rate}, st->time_base), AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec);
        position = 0;
        // Decode up to the frame asked for: what lies before it is dropped.
        while (DecodeMore())
        {
            const int64_t have = static_cast<int64_t>(pending.size()) / channels;
            if (position + have > target)
            {
                const int64_t skip = std::max<int64_t>(target - position, 0);
                pending.erase(pending.begin(), pending.begin() + skip * channels);
                position += skip;
                return;
            }
            position += have;
            pending.clear();
        }
        position = target;
    }

    // Up to `bytes` bytes of floats from `target` into `out`; the bytes given.
    int32_t Read(int64_t target, float* out, int32_t bytes)
    {
        if (target != position)
            Seek(target);
        const int64_t wanted = bytes / (4 * channels) * channels;
        int64_t done = 0;
        while (done < wanted)
        {
            if (pending.empty() && !DecodeMore())
                break;
            const int64_t n = std::min<int64_t>(wanted - done, static_cast<int64_t>(pending.size()));
            std::copy(pending.begin(), pending.begin() + n, out + done);
            pending.erase(pending.begin(), pending.begin() + n);
            done += n;
            position += n / channels;
        }
        return static_cast<int32_t>(done * 4);
    }
};

std::mutex g_sessionsLock;
std::map<uint32_t, std::shared_ptr<Session>> g_sessions;

std::shared_ptr<Session> Find(uint32_t connection)
{
    std::lock_guard<std::mutex> hold(g_sessionsLock);
    const auto it = g_sessions.find(connection);
    return it == g_sessions.end() ? nullptr : it->second;
}
} // namespace

void QuietLogs() { av_log_set_level(AV_LOG_QUIET); }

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
    switch (request)
    {
    case kReady: hc::Put32(area, hc::kResult, 1); break;
    case kOpen:
    {
        if (room < kOpenRecordBytes)
            break;
        char path[261] = {};
        std::memcpy(path, p, 260);
        auto session = std::make_shared<Session>();
        if (!path[0] || !session->Open(path))
        {
            hc::Put32(area, hc::kResult, 0x80004005u); // E_FAIL: the file is not taken
            break;
        }
        p[260] = 1; // floats
        hc::Put32(p, 264, static_cast<uint32_t>(session->rate));
        hc::Put32(p, 268, 0);
        std::memset(p + 272, 0, 40);
        p[280] = static_cast<uint8_t>(session->channels), p[281] = 0;
        const int bits = std::clamp(session->codec->bits_per_raw_sample > 0 ? session->codec->bits_per_raw_sample
                                    : av_get_bytes_per_sample(session->codec->sample_fmt) * 8, 8, 64);
        p[282] = static_cast<uint8_t>(bits), p[283] = 0;
        hc::Put32(p, 288, static_cast<uint32_t>(std::min<int64_t>(session->frames, 0xFFFFFFFFll)));
        std::lock_guard<std::mutex> hold(g_sessionsLock);
        g_sessions[connection] = session;
        break;
    }
    case kClose: Forget(connection); break;
    case kRead:
    {
        const auto session = Find(connection);
        if (!session || room < 24)
            break;
        std::lock_guard<std::mutex> hold(session->lock);
        const int32_t bytes = static_cast<int32_t>(std::min<int64_t>(hc::Get32(p, 0), room - 24));
        int64_t position = 0;
        std::memcpy(&position, p + 8, 8);
        int32_t done = 0;
        if (bytes > 0 && position >= 0)
            done = session->Read(position, reinterpret_cast<float*>(p + 24), bytes);
        hc::Put32(p, 0, static_cast<uint32_t>(done));
        break;
    }
    default: break;
    }
}
} // namespace companion_aiff
