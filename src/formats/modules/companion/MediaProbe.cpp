#include "formats/modules/companion/MediaProbe.h"

#include "formats/modules/CompanionProtocol.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>

namespace companion_probe
{
namespace
{
namespace hc = halmora::companion;

struct Input
{
    AVFormatContext* format = nullptr;
    ~Input()
    {
        if (format)
            avformat_close_input(&format);
    }
};

void Put64(uint8_t* p, int64_t v)
{
    hc::Put32(p, 0, static_cast<uint32_t>(v));
    hc::Put32(p, 4, static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

// A raw AAC stream: the format record says tag 0xFF (raw AAC), channels, rate and the average
// bytes per second; the length counts the decoded sample frames of every packet.
void AdtsInfo(const char* path, uint8_t* p)
{
    Input in;
    const AVInputFormat* adts = av_find_input_format("aac");
    if (!adts || avformat_open_input(&in.format, path, adts, nullptr) < 0 || avformat_find_stream_info(in.format, nullptr) < 0)
        return;
    const int stream = av_find_best_stream(in.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return;
    const AVCodecParameters* par = in.format->streams[stream]->codecpar;
    const int channels = par->ch_layout.nb_channels;
    if (par->codec_id != AV_CODEC_ID_AAC || par->sample_rate <= 0 || channels <= 0 || channels > 8)
        return;
    int64_t frames = 0;
    AVPacket* packet = av_packet_alloc();
    while (packet && av_read_frame(in.format, packet) >= 0)
    {
        if (packet->stream_index == stream)
            frames += packet->duration > 0
                          ? av_rescale_q(packet->duration, in.format->streams[stream]->time_base, AVRational{1, par->sample_rate})
                          : 1024;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    const double seconds = static_cast<double>(frames) / par->sample_rate;
    int64_t bitrate = par->bit_rate;
    if (bitrate <= 0 && seconds > 0)
        bitrate = static_cast<int64_t>(static_cast<double>(avio_size(in.format->pb)) * 8 / seconds);
    uint8_t* f = p + 260;
    std::memset(f, 0, 16);
    f[0] = 0xFF;
    f[2] = static_cast<uint8_t>(channels);
    hc::Put32(f, 4, static_cast<uint32_t>(par->sample_rate));
    hc::Put32(f, 8, static_cast<uint32_t>(std::clamp<int64_t>(bitrate / 8, 0, 0x7FFFFFFF)));
    f[12] = 1;
    Put64(p + 276, frames);
}

// The video and audio stream counts and the duration in 90 kHz ticks.
bool MediaStreams(const char* path, uint8_t* p)
{
    Input in;
    if (avformat_open_input(&in.format, path, nullptr, nullptr) < 0 || avformat_find_stream_info(in.format, nullptr) < 0)
        return false;
    int32_t video = 0, audio = 0;
    for (unsigned i = 0; i < in.format->nb_streams; ++i)
    {
        const AVStream* st = in.format->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            ++video;
        else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            ++audio;
    }
    if (video == 0 && audio == 0)
        return false;
    const int64_t ticks = in.format->duration > 0 ? av_rescale(in.format->duration, 90000, AV_TIME_BASE) : 0;
    hc::Put32(p, 0, 1);
    hc::Put32(p, 4, static_cast<uint32_t>(video));
    hc::Put32(p, 8, static_cast<uint32_t>(audio));
    hc::Put32(p, 12, static_cast<uint32_t>(std::clamp<int64_t>(ticks, 0, 0x7FFFFFFF)));
    Put64(p + 16, ticks);
    return true;
}
} // namespace

void Serve(uint32_t request, uint8_t* area, int32_t size)
{
    uint8_t* p = area + hc::kHeaderBytes;
    hc::Put32(area, hc::kResult, 0);
    if (size - hc::kHeaderBytes < 284 || !std::memchr(p, 0, 260))
        return;
    char path[260];
    std::memcpy(path, p, sizeof path);
    if (request == kAdtsInfo)
    {
        std::memset(p + 260, 0, 24);
        AdtsInfo(path, p);
        hc::Put32(area, hc::kResult, hc::Get32(p, 260 + 4) != 0 ? 1 : 0);
    }
    else if (request == kMediaStreams)
    {
        std::memset(p, 0, 24);
        hc::Put32(area, hc::kResult, MediaStreams(path, p) ? 1 : 0);
    }
}
} // namespace companion_probe
