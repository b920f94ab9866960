#include "formats/AacExport.h"
#include "model/base/Settings.h"

#include "formats/FormatsPending.h"
#include "formats/Id3v2Tags.h"
#include "formats/Mp4TagItems.h"
#include "osal/LogWriter.h"
#include "osal/ShellOpen.h"
#include "platform/base/WinFormat.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace aacexport_detail
{
constexpr const char* kSection = "AACExport";
constexpr int32_t kTypeLc = 2;
constexpr int32_t kPresetKbits[7] = {0, 32, 64, 96, 128, 192, 256};

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
void PutBe32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24), p[1] = static_cast<uint8_t>(v >> 16), p[2] = static_cast<uint8_t>(v >> 8),
    p[3] = static_cast<uint8_t>(v);
}

// The tag kinds of the 3GPP asset set by exact name; 18 for the others.
int32_t TagKind(const std::string& name)
{
    static const std::pair<const char*, int32_t> kKinds[] = {{"TITLE", 0}, {"ARTIST", 1}, {"TRACKNUMBER", 2},
                                                             {"ALBUM", 3}, {"DATE", 5},   {"GENRE", 9},
                                                             {"DESCRIPTION", 12}};
    for (const auto& [n, k] : kKinds)
        if (name == n)
            return k;
    return 18;
}
} // namespace aacexport_detail

namespace aacx = aacexport_detail;

std::vector<int32_t> AacBitrateList(int32_t type)
{
    if (type == 5)
        return {16, 18, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128};
    if (type == 29)
        return {18, 20, 24, 32, 40, 48, 56};
    return {96, 112, 128, 160, 192, 224, 256, 320, 400, 480};
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> AacUserDataEntries(
    const std::vector<std::pair<std::string, std::string>>& tags)
{
    std::vector<std::pair<std::string, std::vector<uint8_t>>> entries;
    if (tags.empty())
        return entries;
    Mp4TagItemList* list = nullptr;
    if (Mp4TagItemListCreate(&list) != 0)
        return entries;
    const size_t count = std::min<size_t>(tags.size(), CHEAACExport::kMaxTags);
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t kind = aacx::TagKind(tags[i].first);
        std::string text = tags[i].second;
        if (tags[i].first == "GENRE")
            text = GetGenreName(std::atoi(text.c_str()));
        if (Mp4TagItemListAdd(list, kMp4Item3gpp, kind, nullptr, text.data(), static_cast<uint32_t>(text.size())) != 0)
            break;
    }
    uint32_t largest = 0;
    Mp4TagItemListMaxUnitSize(list, &largest);
    std::vector<uint8_t> buffer(largest);
    while (largest > 0 && Mp4TagItemListPending(list) > 0)
    {
        char type[4];
        uint32_t size = 0;
        if (Mp4TagItemListNextUnit(list, type, buffer.data(), &size) != 0)
            break;
        if (size > 0)
            entries.emplace_back(std::string(type, 4), std::vector<uint8_t>(buffer.begin(), buffer.begin() + size));
    }
    Mp4TagItemListFree(&list);
    return entries;
}

bool AppendMp4UserData(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& boxes)
{
    if (boxes.empty())
        return true;
    FILE* file = std::fopen(path.c_str(), "r+b");
    if (!file)
        return false;
    bool ok = false;
    std::fseek(file, 0, SEEK_END);
    const int64_t fileSize = std::ftell(file);
    int64_t at = 0, moovAt = -1, moovSize = 0;
    uint8_t head[16];
    while (at + 8 <= fileSize)
    {
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8)
            break;
        int64_t size = aacx::Be32(head);
        if (size == 1)
        {
            if (std::fread(head + 8, 1, 8, file) != 8)
                break;
            size = static_cast<int64_t>(uint64_t{aacx::Be32(head + 8)} << 32 | aacx::Be32(head + 12));
        }
        else if (size == 0)
            size = fileSize - at;
        if (size < 8 || at + size > fileSize)
            break;
        if (std::memcmp(head + 4, "moov", 4) == 0 && aacx::Be32(head) > 1)
            moovAt = at, moovSize = size;
        at += size;
    }
    std::vector<uint8_t> added;
    for (const auto& [type, content] : boxes)
    {
        uint8_t h[8];
        aacx::PutBe32(h, static_cast<uint32_t>(content.size() + 8));
        std::memcpy(h + 4, type.data(), 4);
        added.insert(added.end(), h, h + 8);
        added.insert(added.end(), content.begin(), content.end());
    }
    // The movie box must end the file: growing it then moves nothing the file points to.
    if (moovAt >= 0 && moovAt + moovSize == fileSize && moovSize + static_cast<int64_t>(added.size()) + 8 < 0xFFFFFFFFll)
    {
        std::vector<uint8_t> moov(static_cast<size_t>(moovSize));
        if (std::fseek(file, static_cast<long>(moovAt), SEEK_SET) == 0 && std::fread(moov.data(), 1, moov.size(), file) == moov.size())
        {
            std::vector<uint8_t> out(moov.begin(), moov.begin() + 8);
            bool merged = false;
            for (size_t child = 8; child + 8 <= moov.size();)
            {
                const uint32_t size = aacx::Be32(moov.data() + child);
                if (size < 8 || child + size > moov.size())
                    break;
                if (std::memcmp(moov.data() + child + 4, "udta", 4) == 0 && !merged)
                {
                    uint8_t h[8];
                    aacx::PutBe32(h, static_cast<uint32_t>(size + added.size()));
                    std::memcpy(h + 4, "udta", 4);
                    out.insert(out.end(), h, h + 8);
                    out.insert(out.end(), moov.begin() + static_cast<std::ptrdiff_t>(child + 8),
                               moov.begin() + static_cast<std::ptrdiff_t>(child + size));
                    out.insert(out.end(), added.begin(), added.end());
                    merged = true;
                }
                else
                    out.insert(out.end(), moov.begin() + static_cast<std::ptrdiff_t>(child),
                               moov.begin() + static_cast<std::ptrdiff_t>(child + size));
                child += size;
            }
            if (!merged)
            {
                uint8_t h[8];
                aacx::PutBe32(h, static_cast<uint32_t>(added.size() + 8));
                std::memcpy(h + 4, "udta", 4);
                out.insert(out.end(), h, h + 8);
                out.insert(out.end(), added.begin(), added.end());
            }
            aacx::PutBe32(out.data(), static_cast<uint32_t>(out.size()));
            ok = out.size() == moov.size() + added.size() + (merged ? 0 : 8)
                 && std::fseek(file, static_cast<long>(moovAt), SEEK_SET) == 0
                 && std::fwrite(out.data(), 1, out.size(), file) == out.size();
        }
    }
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

// ---- the writer -------------------------------------------------------------------------------

struct CHEAACExport::Encoder
{
    AVCodecContext* ctx = nullptr;
    AVFormatContext* oc = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int32_t fill = 0;   // samples per channel waiting in the frame
    int64_t pts = 0;
    bool failed = false;

    void Release()
    {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&ctx);
        if (oc)
        {
            if (oc->pb)
                avio_closep(&oc->pb);
            avformat_free_context(oc);
        }
        oc = nullptr;
        stream = nullptr;
        fill = 0;
        pts = 0;
    }
};

CHEAACExport::CHEAACExport() : enc_(std::make_unique<Encoder>()) { LoadSettings(); }

CHEAACExport::~CHEAACExport()
{
    if (enc_->ctx)
    {
        Finish();
        std::remove(path_.c_str()); // an export never closed is not a file
    }
    SaveSettings();
}

void CHEAACExport::LoadSettings()
{
    const auto& settings = halmora::model::Settings();
    bitrate_ = settings.aacBitRate();
    type_ = settings.aacType();
    quality_ = settings.aacQuality();
    bitrateMode_ = settings.aacBitrateMode();
    transportType_ = settings.aacTransportType();
}

void CHEAACExport::SaveSettings() const
{
    const auto& settings = halmora::model::Settings();
    settings.setAacBitRate(bitrate_);
    settings.setAacType(type_);
    settings.setAacQuality(quality_);
    settings.setAacBitrateMode(bitrateMode_);
    settings.setAacTransportType(transportType_);
}

HRESULT CHEAACExport::ShowSetupDialog(const WAVEFORMATEX*, int32_t quiet, uint32_t)
{
    if (quiet)
        return S_OK;
    AacDialogRecord record{type_, bitrate_, quality_, bitrateMode_, transportType_};
    if (halmora::formats::pending::RunAacOptionsDialog(&record))
    {
        type_ = record.type;
        bitrate_ = record.bitrate;
        quality_ = std::clamp(record.quality, 0, 3);
        bitrateMode_ = std::clamp(record.bitrateMode, 0, 10);
        transportType_ = std::clamp(record.transportType, 0, 7);
        SaveSettings();
    }
    return S_OK;
}

HRESULT CHEAACExport::SetFormat(const WAVEFORMATEX* input, uint32_t)
{
    if (input)
        channels_ = input->nChannels;
    return S_OK;
}

HRESULT CHEAACExport::GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX*)
{
    if (!description)
        return S_OK;
    const bool preset = bitrateMode_ >= 1 && bitrateMode_ <= 6;
    halmora::Format(description->description, sizeof description->description, "AAC %d kBit/s %s",
                    preset ? aacx::kPresetKbits[bitrateMode_] : bitrate_ / 1000, preset ? "VBR" : "");
    description->bitrate = bitrate_ / 1000;
    description->validMask = 0x61;
    description->pictureWidth = 320;
    description->pictureHeight = 240;
    description->pictureRate = 12.0;
    description->requestFlags = 0;
    description->reserved2 = 0;
    return S_OK;
}

HRESULT CHEAACExport::Open(const char* path, int32_t, int32_t, const WAVEFORMATEX* input, uint32_t)
{
    if (!input || !path || !path[0])
        return E_FAIL;
    if (input->wBitsPerSample != 32)
        return E_INVALIDARG;
    if (enc_->ctx)
        Finish();
    streamChannels_ = input->nChannels;
    path_ = path;
    inputRate_ = static_cast<int32_t>(input->nSamplesPerSec);
    // The encoder is set up for the channels the samples come in: a count given to SetFormat
    // that differs would make it read past each block.
    if (channels_ != streamChannels_)
        channels_ = streamChannels_;
    if (type_ != aacx::kTypeLc)
    {
        WriteLogFile("AAC export: only AAC-LC can be encoded here (no HE-AAC, HE-AAC v2 or error-resilient encoder)");
        return E_FAIL;
    }
    if (bitrateMode_ > 6 || channels_ < 1 || channels_ > 8 || inputRate_ < 8000 || inputRate_ > 96000)
    {
        WriteLogFile("AAC export: the encoder refused the bit rate mode, channels or sample rate");
        return E_FAIL;
    }
    Encoder& e = *enc_;
    e.failed = false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    const int32_t bitrate = bitrateMode_ >= 1 ? aacx::kPresetKbits[bitrateMode_] * 1000 : bitrate_;
    auto fail = [&](const char* why) {
        WriteLogFile(why);
        e.Release();
        std::remove(path);
        return E_FAIL;
    };
    if (!codec || !(e.ctx = avcodec_alloc_context3(codec)))
        return fail("AAC export: no AAC encoder");
    e.ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    e.ctx->sample_rate = inputRate_;
    av_channel_layout_default(&e.ctx->ch_layout, channels_);
    e.ctx->bit_rate = std::clamp(bitrate, 8000 * channels_, 320000 * channels_);
    e.ctx->profile = FF_PROFILE_AAC_LOW;
    e.ctx->time_base = AVRational{1, inputRate_};
    if (avformat_alloc_output_context2(&e.oc, nullptr, "mp4", path) < 0 || !e.oc)
        return fail("AAC export: no MP4 muxer");
    e.oc->flags |= AVFMT_FLAG_BITEXACT; // no encoder name of our own in the file
    if (e.oc->oformat->flags & AVFMT_GLOBALHEADER)
        e.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "aac_coder", quality_ == 0 ? "fast" : "twoloop", 0);
    const int opened = avcodec_open2(e.ctx, codec, &options);
    av_dict_free(&options);
    if (opened < 0)
        return fail("AAC export: the encoder refused the configuration");
    if (!(e.stream = avformat_new_stream(e.oc, nullptr)) || avcodec_parameters_from_context(e.stream->codecpar, e.ctx) < 0)
        return fail("AAC export: no MP4 track");
    e.stream->time_base = e.ctx->time_base;
    if (avio_open(&e.oc->pb, path, AVIO_FLAG_WRITE) < 0)
        return fail("AAC export: the file cannot be created");
    // The movie counts in samples of the input rate, so that the edit list (which starts after
    // the encoder's delay) ends on the input's last sample instead of a rounded millisecond.
    AVDictionary* muxing = nullptr;
    av_dict_set_int(&muxing, "movie_timescale", inputRate_, 0);
    const int header = avformat_write_header(e.oc, &muxing);
    av_dict_free(&muxing);
    if (header < 0)
        return fail("AAC export: the MP4 header cannot be written");
    e.frame = av_frame_alloc();
    e.packet = av_packet_alloc();
    if (!e.frame || !e.packet)
        return fail("AAC export: out of memory");
    e.frame->nb_samples = e.ctx->frame_size;
    e.frame->format = e.ctx->sample_fmt;
    e.frame->sample_rate = inputRate_;
    if (av_channel_layout_copy(&e.frame->ch_layout, &e.ctx->ch_layout) < 0 || av_frame_get_buffer(e.frame, 0) < 0)
        return fail("AAC export: out of memory");
    e.fill = 0;
    e.pts = 0;
    return S_OK;
}

bool CHEAACExport::SendFrame(bool flush)
{
    Encoder& e = *enc_;
    int rc = 0;
    if (e.fill > 0)
    {
        e.frame->nb_samples = e.fill;
        e.frame->pts = e.pts;
        e.pts += e.fill;
        rc = avcodec_send_frame(e.ctx, e.frame);
        e.fill = 0;
    }
    if (rc >= 0 && flush)
        rc = avcodec_send_frame(e.ctx, nullptr);
    if (rc < 0)
        e.failed = true;
    while (!e.failed && (rc = avcodec_receive_packet(e.ctx, e.packet)) == 0)
    {
        av_packet_rescale_ts(e.packet, e.ctx->time_base, e.stream->time_base);
        e.packet->stream_index = e.stream->index;
        if (av_interleaved_write_frame(e.oc, e.packet) < 0)
            e.failed = true;
    }
    if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_EOF)
        e.failed = true;
    return !e.failed;
}

HRESULT CHEAACExport::WriteSamples(int32_t, int64_t, const void* samples, int32_t frames, int32_t* consumed,
                                   CacheWriter*)
{
    if (consumed)
        *consumed = 0;
    Encoder& e = *enc_;
    if (!e.ctx || !samples || frames < 0)
        return E_FAIL;
    const auto* in = static_cast<const float*>(samples);
    const int32_t frameSize = e.ctx->frame_size;
    for (int32_t i = 0; i < frames; ++i)
    {
        if (e.fill == 0 && av_frame_make_writable(e.frame) < 0)
            return E_FAIL;
        for (int32_t c = 0; c < streamChannels_; ++c)
            reinterpret_cast<float*>(e.frame->data[c])[e.fill] = in[int64_t{i} * streamChannels_ + c];
        if (++e.fill == frameSize && !SendFrame(false))
            return E_FAIL; // the encoder or the file failed
    }
    if (consumed)
        *consumed = frames * streamChannels_ * 4;
    return S_OK;
}

bool CHEAACExport::Finish()
{
    Encoder& e = *enc_;
    bool ok = SendFrame(true);
    if (e.oc && av_write_trailer(e.oc) < 0)
        ok = false;
    if (e.oc && e.oc->pb && avio_closep(&e.oc->pb) < 0)
        ok = false;
    e.Release();
    return ok;
}

HRESULT CHEAACExport::Close(ProjektInfo*)
{
    if (!enc_->ctx)
        return E_FAIL;
    if (!Finish())
        return E_FAIL;
    if (!AppendMp4UserData(path_, AacUserDataEntries(tags_)))
    {
        WriteLogFile("Error: could not write user metadata.");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CHEAACExport::OpenResult()
{
    if (!path_.empty())
        ShellExecuteOpen(path_.c_str(), nullptr, 1);
    return S_OK;
}

HRESULT CHEAACExport::SetSettingsBlob(const void* data, int32_t) { return data ? S_OK : E_POINTER; }

HRESULT CHEAACExport::GetSettingsBlob(const void** data, int32_t* size)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    return S_OK;
}

HRESULT CHEAACExport::SetTag(const char* name, const char* value)
{
    if (!name)
    {
        tags_.clear();
        return S_OK;
    }
    for (auto& [n, v] : tags_)
        if (strcasecmp(n.c_str(), name) == 0)
        {
            v = value ? value : "";
            return S_OK;
        }
    tags_.emplace_back(name, value ? value : "");
    return S_OK;
}

HRESULT CHEAACExport::SetBitrate(int32_t kbits)
{
    if (!kbits)
        return S_OK;
    bitrate_ = kbits * 1000;
    if (bitrateMode_ >= 1 && bitrateMode_ <= 6)
        bitrateMode_ = kbits <= 32 ? 1 : kbits <= 64 ? 2 : kbits <= 96 ? 3 : kbits <= 128 ? 4 : kbits <= 192 ? 5 : 6;
    return S_OK;
}
