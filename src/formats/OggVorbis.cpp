#include "formats/OggVorbis.h"
#include "model/base/Settings.h"

#include "formats/CommentMarkers.h"
#include "formats/FormatsPending.h"
#include "osal/LogWriter.h"
#include "osal/ShellOpen.h"
#include "platform/base/WinFormat.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

namespace oggvorbis_detail
{
constexpr const char* kSection = "OGGExport";
std::mutex g_oggLock; // every vorbisfile call of every reader
} // namespace oggvorbis_detail

namespace ovd = oggvorbis_detail;

float OggVbrQuality(int32_t bitrate)
{
    // Below 46 kbit/s the formula would take the root of a negative number.
    const int32_t kbits = std::clamp(bitrate / 1000, 46, 500);
    return std::sqrt(static_cast<float>(kbits - 46) / 454.0f);
}

int64_t GetOggLengthAndRate(const char* path, int32_t* rate)
{
    if (rate)
        *rate = 0;
    OggVorbis_File vf{};
    if (!path || ov_fopen(path, &vf) != 0)
        return 0;
    const vorbis_info* info = ov_info(&vf, -1);
    if (rate && info)
        *rate = static_cast<int32_t>(info->rate);
    const int64_t total = std::max<int64_t>(ov_pcm_total(&vf, -1), 0);
    ov_clear(&vf);
    return total;
}

// ---- the writer -----------------------------------------------------------------------------

struct COGGExport::Encoder
{
    ogg_stream_state stream{};
    ogg_page page{};
    ogg_packet packet{};
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    FILE* file = nullptr;
    bool failed = false;

    bool WritePage()
    {
        if (!file || std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), file) != static_cast<size_t>(page.header_len)
            || std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), file) != static_cast<size_t>(page.body_len))
            failed = true;
        return !failed;
    }
};

COGGExport::COGGExport() : enc_(std::make_unique<Encoder>())
{
    bitrate_ = halmora::model::Settings().oggBitrate();
    channels_ = halmora::model::Settings().oggChannels() == 1 ? 1 : 2;
    vbr_ = halmora::model::Settings().oggVbr();
}

COGGExport::~COGGExport()
{
    if (writing_)
        EndWriting();
    halmora::model::Settings().setOggBitrate(bitrate_);
    halmora::model::Settings().setOggChannels(channels_);
    halmora::model::Settings().setOggVbr(vbr_);
}

HRESULT COGGExport::ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits)
{
    if (quiet)
        return S_OK;
    if (preset)
    {
        int32_t first = 0;
        std::memcpy(&first, preset, 4);
        if (first >= 45 && first <= 500)
        {
            bitrate_ = first * 1000;
            return S_OK;
        }
    }
    int32_t start = bitrate_;
    if (preset)
        std::memcpy(&start, preset, 4);
    int32_t bitrate = start, channels = channels_;
    bool vbr = vbr_;
    if (halmora::formats::pending::RunOggBitrateDialog(&bitrate, &channels, &vbr, (optionBits & 0x40000000u) != 0))
    {
        bitrate_ = bitrate;
        channels_ = channels == 1 ? 1 : 2;
        vbr_ = vbr;
        settingsFixed_ = true;
    }
    return S_OK;
}

HRESULT COGGExport::SetFormat(const WAVEFORMATEX* input, uint32_t flags)
{
    if (input && !(flags & 4) && (!settingsFixed_ || (flags & 1)))
        channels_ = input->nChannels == 1 ? 1 : 2;
    return S_OK;
}

HRESULT COGGExport::GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX* output)
{
    if (!description)
        return E_POINTER;
    halmora::Format(description->description, sizeof description->description, "Ogg %d kBit/s %s", bitrate_ / 1000,
                    channels_ > 1 ? "Stereo" : "Mono");
    description->validMask = 97;
    description->writerWord = 0x8000;
    description->bitrate = bitrate_ / 1000;
    if (output)
        output->nChannels = static_cast<WORD>(channels_);
    return S_OK;
}

HRESULT COGGExport::Open(const char* path, int32_t, int32_t, const WAVEFORMATEX* input, uint32_t)
{
    if (!input || !path || !path[0])
        return E_FAIL;
    if (writing_)
        EndWriting();
    const bool float32 = input->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && input->wBitsPerSample == 32;
    const bool pcm16 = input->wFormatTag == WAVE_FORMAT_PCM && input->wBitsPerSample == 16;
    if ((!float32 && !pcm16) || input->nChannels < 1 || input->nChannels > 2 || input->nSamplesPerSec == 0)
        return E_INVALIDARG;
    path_ = path;
    sampleRate_ = static_cast<int32_t>(input->nSamplesPerSec);
    sourceChannels_ = input->nChannels;
    floatSource_ = float32;
    Encoder& e = *enc_;
    e = Encoder{};
    e.file = std::fopen(path, "wb");
    if (!e.file)
        return E_FAIL;
    vorbis_info_init(&e.info);
    const int rc = vbr_ ? vorbis_encode_init_vbr(&e.info, channels_, sampleRate_, OggVbrQuality(bitrate_))
                        : vorbis_encode_init(&e.info, channels_, sampleRate_, maxBitrate_, bitrate_, minBitrate_);
    if (rc != 0)
    {
        vorbis_info_clear(&e.info);
        std::fclose(e.file);
        e.file = nullptr;
        std::remove(path);
        WriteLogFile("COGGExport: the encoder refused the rate, channels or bit rate");
        return E_FAIL;
    }
    vorbis_comment_init(&e.comment);
    for (const auto& [key, value] : tags_)
        vorbis_comment_add_tag(&e.comment, key.c_str(), value.c_str());
    vorbis_analysis_init(&e.dsp, &e.info);
    vorbis_block_init(&e.dsp, &e.block);
    std::random_device seed;
    ogg_stream_init(&e.stream, static_cast<int>(seed() & 0x7FFFFFFF));
    ogg_packet id{}, comments{}, code{};
    vorbis_analysis_headerout(&e.dsp, &e.comment, &id, &comments, &code);
    ogg_stream_packetin(&e.stream, &id);
    ogg_stream_packetin(&e.stream, &comments);
    ogg_stream_packetin(&e.stream, &code);
    while (ogg_stream_flush(&e.stream, &e.page) != 0)
        e.WritePage();
    writing_ = true;
    if (e.failed)
    {
        EndWriting();
        std::remove(path);
        return E_FAIL;
    }
    return S_OK;
}

bool COGGExport::Drain(bool)
{
    Encoder& e = *enc_;
    while (vorbis_analysis_blockout(&e.dsp, &e.block) == 1)
    {
        vorbis_analysis(&e.block, nullptr);
        vorbis_bitrate_addblock(&e.block);
        while (vorbis_bitrate_flushpacket(&e.dsp, &e.packet))
        {
            ogg_stream_packetin(&e.stream, &e.packet);
            while (ogg_stream_pageout(&e.stream, &e.page) != 0)
                if (!e.WritePage())
                    return false;
        }
    }
    return !e.failed;
}

HRESULT COGGExport::WriteSamples(int32_t, int64_t, const void* samples, int32_t frames, int32_t* consumed,
                                 CacheWriter*)
{
    if (consumed)
        *consumed = 0;
    if (!writing_ || !samples || frames < 0)
        return E_FAIL;
    Encoder& e = *enc_;
    const auto* f32 = static_cast<const float*>(samples);
    const auto* s16 = static_cast<const int16_t*>(samples);
    constexpr float k15 = 1.0f / 32768.0f;
    for (int32_t done = 0; done < frames;)
    {
        const int32_t n = std::min(kChunkFrames, frames - done);
        float** buffer = vorbis_analysis_buffer(&e.dsp, kChunkFrames);
        for (int32_t i = 0; i < n; ++i)
        {
            const int64_t at = int64_t{done + i} * sourceChannels_;
            const float l = floatSource_ ? f32[at] : s16[at] * k15;
            const float r = sourceChannels_ == 2 ? (floatSource_ ? f32[at + 1] : s16[at + 1] * k15) : l;
            if (channels_ == 1)
                buffer[0][i] = sourceChannels_ == 2 ? (l + r) * 0.5f : l;
            else
            {
                buffer[0][i] = l;
                buffer[1][i] = r;
            }
        }
        vorbis_analysis_wrote(&e.dsp, n);
        if (!Drain(false))
            return E_FAIL; // a page that did not reach the disk
        done += n;
    }
    if (consumed)
        *consumed = frames * sourceChannels_ * (floatSource_ ? 4 : 2);
    return S_OK;
}

bool COGGExport::EndWriting()
{
    Encoder& e = *enc_;
    vorbis_analysis_wrote(&e.dsp, 0);
    bool ok = Drain(true);
    while (ogg_stream_flush(&e.stream, &e.page) != 0)
        ok = e.WritePage() && ok;
    ogg_stream_clear(&e.stream);
    vorbis_block_clear(&e.block);
    vorbis_dsp_clear(&e.dsp);
    vorbis_comment_clear(&e.comment);
    vorbis_info_clear(&e.info);
    if (e.file && std::fclose(e.file) != 0)
        ok = false;
    e.file = nullptr;
    writing_ = false;
    return ok && !e.failed;
}

HRESULT COGGExport::Close(ProjektInfo*)
{
    if (!writing_)
        return E_FAIL;
    return EndWriting() ? S_OK : E_FAIL;
}

HRESULT COGGExport::OpenResult()
{
    if (!path_.empty())
        ShellExecuteOpen(path_.c_str(), nullptr, 1);
    return S_OK;
}

HRESULT COGGExport::SetSettingsBlob(const void* data, int32_t size)
{
    if (!data)
        return E_POINTER;
    const void* current = nullptr;
    int32_t length = 0;
    GetSettingsBlob(&current, &length);
    std::memcpy(blob_, data, static_cast<size_t>(std::clamp(size, 0, kSettingsBytes)));
    vbr_ = blob_[0] != 0;
    settingsFixed_ = blob_[1] != 0;
    int32_t v[4];
    std::memcpy(v, blob_ + 4, sizeof v);
    channels_ = v[0] == 1 ? 1 : 2;
    bitrate_ = v[1];
    minBitrate_ = v[2];
    maxBitrate_ = v[3];
    return S_OK;
}

HRESULT COGGExport::GetSettingsBlob(const void** data, int32_t* size)
{
    if (!data || !size)
        return E_POINTER;
    std::memset(blob_, 0, sizeof blob_);
    blob_[0] = vbr_ ? 1 : 0;
    blob_[1] = settingsFixed_ ? 1 : 0;
    const int32_t v[4] = {channels_, bitrate_, minBitrate_, maxBitrate_};
    std::memcpy(blob_ + 4, v, sizeof v);
    *data = blob_;
    *size = kSettingsBytes;
    return S_OK;
}

HRESULT COGGExport::SetTag(const char* key, const char* value)
{
    // The narrow code page is UTF-8: the value is a Vorbis comment value as it stands.
    halmora::formats::SetCommentTag(tags_, key, value);
    return S_OK;
}

HRESULT COGGExport::SetBitrate(int32_t kbits)
{
    if (kbits)
        bitrate_ = kbits * 1000;
    return S_OK;
}

// ---- the reader -----------------------------------------------------------------------------

struct COGGReader::Decoder
{
    OggVorbis_File vf{};
};

COGGReader::COGGReader() : dec_(std::make_unique<Decoder>()) {}

COGGReader::~COGGReader() { DoClose(); }

HRESULT COGGReader::DoProbe(const char* path)
{
    const HRESULT result = DoOpen(path, nullptr, 0, nullptr);
    DoClose();
    return result == S_OK ? S_OK : E_FAIL;
}

void COGGReader::CloseLocked()
{
    if (open_)
        ov_clear(&dec_->vf);
    dec_->vf = OggVorbis_File{};
    open_ = false;
}

HRESULT COGGReader::DoOpen(const char* path, const ReaderOpenOptions*, uint32_t, WorkSimpleCallback*)
{
    std::lock_guard<std::mutex> hold(ovd::g_oggLock);
    CloseLocked();
    if (ov_fopen(path, &dec_->vf) != 0)
    {
        dec_->vf = OggVorbis_File{};
        return E_FAIL;
    }
    open_ = true;
    position_ = 0;
    const vorbis_info* info = ov_info(&dec_->vf, -1);
    const int32_t channels = info ? info->channels : 0;
    const int32_t rate = info ? static_cast<int32_t>(info->rate) : 1;
    format_ = {};
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = static_cast<WORD>(channels);
    format_.nSamplesPerSec = static_cast<DWORD>(rate);
    format_.wBitsPerSample = 16;
    format_.nBlockAlign = static_cast<WORD>(channels * 2);
    format_.nAvgBytesPerSec = format_.nBlockAlign * format_.nSamplesPerSec;
    length_ = std::max<int64_t>(ov_pcm_total(&dec_->vf, -1), 0);
    bitrate_ = static_cast<int32_t>(std::max<long>(ov_bitrate(&dec_->vf, -1), 0));
    comments_.clear();
    commentList_.clear();
    if (const vorbis_comment* vc = ov_comment(&dec_->vf, -1))
        for (int i = 0; i < vc->comments; ++i)
            comments_.emplace_back(vc->user_comments[i], static_cast<size_t>(vc->comment_lengths[i]));
    for (const auto& c : comments_)
        commentList_.push_back(c.c_str());
    if (channels < 1)
    {
        CloseLocked();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT COGGReader::DoClose()
{
    std::lock_guard<std::mutex> hold(ovd::g_oggLock);
    CloseLocked();
    return S_OK;
}

HRESULT COGGReader::DoGetFormat(AudioFormatInfo* info, uint32_t)
{
    if (!open_)
        return E_FAIL;
    info->validMask = 0xF3;
    info->codecId = 5;
    info->flags = 0;
    info->format = format_;
    info->length = length_;
    info->bitrate = bitrate_ / 1000;
    halmora::Format(info->description, sizeof info->description, "%d Hz, %s, %d kBit/s",
                    static_cast<int32_t>(format_.nSamplesPerSec), format_.nChannels == 1 ? "Mono" : "Stereo",
                    info->bitrate);
    info->attachedKind = AFI_DATA_SOURCE_FORMAT;
    info->attachedSize = 18;
    info->attachedData = &format_;
    info->tags = commentList_.empty() ? nullptr : commentList_.data();
    info->tagCount = static_cast<int32_t>(commentList_.size());
    return S_OK;
}

HRESULT COGGReader::DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t)
{
    std::lock_guard<std::mutex> hold(ovd::g_oggLock);
    if (!open_)
    {
        *bytes = 0;
        return E_FAIL;
    }
    if (frame != position_)
    {
        if (ov_pcm_seek(&dec_->vf, frame) != 0)
        {
            *bytes = 0;
            return E_FAIL; // a seek that failed delivers nothing, and says so
        }
        position_ = frame;
    }
    const int32_t frameBytes = format_.nBlockAlign;
    const int32_t wanted = *bytes - *bytes % frameBytes;
    auto* out = static_cast<char*>(buffer);
    int32_t delivered = 0;
    int section = 0;
    while (delivered < wanted)
    {
        const long got = ov_read(&dec_->vf, out + delivered, wanted - delivered, 0, 2, 1, &section);
        if (got == OV_HOLE)
            continue; // a gap in the data: decoding goes on after it
        if (got <= 0)
            break;
        delivered += static_cast<int32_t>(got);
    }
    *bytes = delivered;
    position_ += delivered / frameBytes;
    return delivered > 0 ? S_OK : E_FAIL;
}
