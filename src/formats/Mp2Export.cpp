#include "formats/Mp2Export.h"
#include "model/base/Settings.h"

#include "formats/FormatsPending.h"
#include "formats/modules/CompanionProtocol.h"
#include "osal/LogWriter.h"
#include "osal/ShellOpen.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace mp2export_detail
{
namespace hc = halmora::companion;
constexpr const char* kSection = "MPGExport";
constexpr uint32_t kModule = 6;
constexpr uint32_t kOpen = 36;
constexpr uint32_t kEncode = 37;
constexpr uint32_t kClose = 38;
constexpr int32_t kOpenRecordBytes = 280;
constexpr int32_t kFrameRecordBytes = 9368;
constexpr int32_t kPcmBytes = 9216;
constexpr int32_t kBitrates[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};

int32_t BitrateIndex(int32_t kbits)
{
    for (int32_t i = 1; i < 15; ++i)
        if (kBitrates[i] == kbits)
            return i;
    return -1;
}

void Le16(uint8_t* p, uint32_t v) { p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8); }
void Le32(uint8_t* p, uint32_t v) { hc::Put32(p, 0, v); }

// The parameter bytes that follow the header word in every request.
void PutParameters(uint8_t* p, uint8_t flags)
{
    p[0] = 1, p[1] = 0, p[2] = 1, p[3] = 0;
    p[4] = flags, p[5] = 0;
    p[6] = 1;
}
} // namespace mp2export_detail

namespace m2e = mp2export_detail;

int32_t Mp2PeakBytes(const int16_t* pcm, int32_t samples, int32_t channels, uint8_t out[5])
{
    auto peak = [&](int32_t channel) {
        int32_t hi = -32768, lo = 32767;
        for (int32_t i = channel; i < samples * channels; i += channels)
            hi = std::max<int32_t>(hi, pcm[i]), lo = std::min<int32_t>(lo, pcm[i]);
        return lo == -32768 ? 0x7FFF : std::max(hi, -lo);
    };
    std::memset(out, 0, 5);
    if (channels == 1)
    {
        m2e::Le16(out, static_cast<uint32_t>(peak(0)));
        return 3;
    }
    m2e::Le16(out, static_cast<uint32_t>(peak(1)));
    m2e::Le16(out + 3, static_cast<uint32_t>(peak(0)));
    return 5;
}

CMP2Export::CMP2Export()
{
    bitrate_ = halmora::model::Settings().mp2Bitrate();
    channelMode_ = halmora::model::Settings().mp2Mono() & 3;
}

CMP2Export::~CMP2Export()
{
    if (open_)
        Close(nullptr);
    halmora::model::Settings().setMp2Bitrate(bitrate_);
    halmora::model::Settings().setMp2Mono(channelMode_);
}

HRESULT CMP2Export::ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits)
{
    if (quiet)
        return S_OK;
    if (preset)
    {
        if (optionBits & 0x80000000u)
            SetSettingsBlob(preset, 12);
        if (optionBits & 0x01000000u)
            std::memcpy(&bitrate_, preset, 4);
        return S_OK;
    }
    int32_t bitrate = bitrate_, mode = channelMode_;
    if (halmora::formats::pending::RunMp2BitrateDialog(&bitrate, &mode))
    {
        bitrate_ = bitrate;
        channelMode_ = mode & 3;
    }
    return S_OK;
}

HRESULT CMP2Export::SetFormat(const WAVEFORMATEX*, uint32_t) { return S_OK; }

HRESULT CMP2Export::GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX*)
{
    if (!description)
        return E_POINTER;
    halmora::Format(description->description, sizeof description->description, "MPEG %d kBit/s %s", bitrate_,
                    channelMode_ == 1 ? " JS" : channelMode_ == 3 ? "Mono" : "Stereo");
    description->validMask = 97;
    description->writerWord = 4;
    description->bitrate = bitrate_;
    return S_OK;
}

bool CMP2Export::WriteWaveWrapper()
{
    uint8_t h[kWaveHeaderBytes] = {};
    std::fseek(file_, 0, SEEK_END);
    const int64_t size = std::max<int64_t>(std::ftell(file_), kWaveHeaderBytes);
    std::memcpy(h, "RIFF", 4);
    m2e::Le32(h + 4, static_cast<uint32_t>(std::min<int64_t>(size - 8, 0xFFFFFFFFll)));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    m2e::Le32(h + 16, 40);
    uint8_t* f = h + 20;
    m2e::Le16(f, 0x50);
    m2e::Le16(f + 2, channelMode_ == 3 ? 1 : 2);
    m2e::Le32(f + 4, static_cast<uint32_t>(sampleRate_));
    m2e::Le32(f + 8, static_cast<uint32_t>(bitrate_ * 1000 / 8));
    m2e::Le16(f + 12, 384);
    m2e::Le16(f + 14, 0);
    m2e::Le16(f + 16, 22);
    m2e::Le16(f + 18, 2); // layer II
    m2e::Le32(f + 20, static_cast<uint32_t>(bitrate_ * 1000));
    m2e::Le16(f + 24, channelMode_ == 3 ? 8 : channelMode_ == 1 ? 3 : 1);
    m2e::Le16(f + 26, channelMode_ == 1 ? 0x000F : 0);
    m2e::Le16(f + 28, 1);
    m2e::Le16(f + 30, channelMode_ == 1 ? 0x0018 : 0x0010);
    std::memcpy(h + 60, "fact", 4);
    m2e::Le32(h + 64, 4);
    m2e::Le32(h + 68, static_cast<uint32_t>(std::min<int64_t>(total_, 0xFFFFFFFFll)));
    std::memcpy(h + 72, "data", 4);
    m2e::Le32(h + 76, static_cast<uint32_t>(std::min<int64_t>(size - kWaveHeaderBytes, 0xFFFFFFFFll)));
    return std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h && std::fflush(file_) == 0;
}

HRESULT CMP2Export::Open(const char* path, int32_t, int32_t, const WAVEFORMATEX* input, uint32_t)
{
    if (!input || !path || !path[0] || open_)
        return E_FAIL;
    if (input->wBitsPerSample != 16)
        return E_INVALIDARG;
    if (channelMode_ == 3 || input->nChannels == 1)
        bitrate_ = std::min(bitrate_, 192);
    const int32_t rate = static_cast<int32_t>(input->nSamplesPerSec);
    const int32_t index = m2e::BitrateIndex(bitrate_);
    const bool rateOk = rate == 16000 || rate == 22050 || rate == 24000 || rate == 32000 || rate == 44100 || rate == 48000;
    if ((input->nChannels != 1 && input->nChannels != 2) || !rateOk || index < 0)
        return E_FAIL;
    sampleRate_ = rate;
    const uint32_t rateIndex = (rate == 44100 || rate == 22050) ? 0 : (rate == 48000 || rate == 24000) ? 1 : 2;
    if (input->nChannels == 1)
        channelMode_ = 3;
    header_ = static_cast<uint32_t>(index) | 0x10 | 0x40 | (rate >= 32000 ? 0x80u : 0u) | (static_cast<uint32_t>(channelMode_) << 10)
              | (rateIndex << 14);
    mixdown_ = input->nChannels == 2 && channelMode_ == 3;
    flagsByte_ = channelMode_ == 3 ? 0x40 : 0x86;
    channels_ = (flagsByte_ & 0x80) ? 2 : 1;
    path_ = path;
    total_ = 0;
    wave_ = path_.size() >= 4 && strcasecmp(path_.c_str() + path_.size() - 4, ".wav") == 0;
    file_ = std::fopen(path, "wb");
    if (!file_)
        return E_FAIL;
    auto fail = [&] {
        std::fclose(file_);
        file_ = nullptr;
        std::remove(path_.c_str());
        client_.Close();
        return E_FAIL;
    };
    if (wave_ && !WriteWaveWrapper())
        return fail();
    std::fflush(file_);
    if (!client_.Create(1) || !client_.Open(m2e::kModule))
    {
        WriteLogFile("MPEG export: the companion process or its Layer II encoder is not available");
        return fail();
    }
    uint32_t result = 1;
    {
        std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
        uint8_t* p = client_.GetRequestBuffer(m2e::kOpenRecordBytes, nullptr);
        if (!p)
            return fail();
        std::memset(p, 0, m2e::kOpenRecordBytes);
        std::snprintf(reinterpret_cast<char*>(p), 260, "%s", path);
        m2e::hc::Put32(p, 260, header_);
        m2e::PutParameters(p + 264, flagsByte_);
        uint8_t* area = client_.Call(m2e::kOpen, &result);
        if (!area || result != 0)
            return fail();
        const uint8_t* answer = area + m2e::hc::kHeaderBytes;
        header_ = m2e::hc::Get32(answer, 260);
        samplesPerFrame_ = static_cast<int32_t>(m2e::hc::Get32(answer, 276));
    }
    if (samplesPerFrame_ <= 0 || samplesPerFrame_ * channels_ * 2 > m2e::kPcmBytes)
        return fail();
    frame_.assign(static_cast<size_t>(samplesPerFrame_) * channels_, 0);
    fill_ = 0;
    // A frame of silence leads the stream (the decoder's start-up lies in it).
    if (!EncodeFrame(frame_.data()))
        return fail();
    open_ = true;
    return S_OK;
}

bool CMP2Export::EncodeFrame(const int16_t* pcm)
{
    std::lock_guard<std::recursive_mutex> hold(*client_.GetLock());
    uint8_t* p = client_.GetRequestBuffer(m2e::kFrameRecordBytes, nullptr);
    if (!p)
        return false;
    m2e::hc::Put32(p, 0, header_);
    m2e::PutParameters(p + 4, flagsByte_);
    m2e::hc::Put32(p, 12, static_cast<uint32_t>(channels_));
    m2e::hc::Put32(p, 16, static_cast<uint32_t>(samplesPerFrame_));
    const size_t bytes = static_cast<size_t>(samplesPerFrame_) * channels_ * 2;
    std::memcpy(p + 20, pcm, bytes);
    std::memset(p + 20 + bytes, 0, m2e::kPcmBytes - bytes);
    uint8_t peaks[5];
    const int32_t count = Mp2PeakBytes(pcm, samplesPerFrame_, channels_, peaks);
    m2e::hc::Put32(p, 9236, static_cast<uint32_t>(count));
    std::memset(p + 9240, 0, 128);
    std::memcpy(p + 9240, peaks, static_cast<size_t>(count));
    uint32_t result = 1;
    if (!client_.Call(m2e::kEncode, &result) || result != 0)
        return false;
    total_ += samplesPerFrame_;
    return true;
}

HRESULT CMP2Export::WriteSamples(int32_t, int64_t, const void* samples, int32_t frames, int32_t* consumed, CacheWriter*)
{
    if (consumed)
        *consumed = 0;
    if (!open_ || !samples || frames < 0)
        return E_FAIL;
    const auto* in = static_cast<const int16_t*>(samples);
    const int32_t sourceChannels = mixdown_ ? 2 : channels_;
    const int32_t frameSamples = samplesPerFrame_ * channels_;
    for (int32_t i = 0; i < frames; ++i)
    {
        const int16_t* s = in + int64_t{i} * sourceChannels;
        if (mixdown_)
            frame_[static_cast<size_t>(fill_++)] = static_cast<int16_t>((int32_t{s[0]} + s[1]) / 2);
        else
            for (int32_t c = 0; c < channels_; ++c)
                frame_[static_cast<size_t>(fill_++)] = s[c];
        if (fill_ == frameSamples)
        {
            fill_ = 0;
            if (!EncodeFrame(frame_.data()))
                return E_FAIL;
        }
        if (consumed)
            *consumed += sourceChannels * 2;
    }
    return S_OK;
}

HRESULT CMP2Export::Close(ProjektInfo*)
{
    if (!open_)
        return E_FAIL;
    open_ = false;
    bool ok = true;
    // The last partial frame is padded with silence, not dropped.
    if (fill_ > 0)
    {
        std::fill(frame_.begin() + fill_, frame_.end(), int16_t{0});
        fill_ = 0;
        ok = EncodeFrame(frame_.data());
    }
    uint32_t result = 1;
    ok = client_.Call(m2e::kClose, &result) && result == 0 && ok;
    if (wave_)
        ok = WriteWaveWrapper() && ok;
    if (std::fclose(file_) != 0)
        ok = false;
    file_ = nullptr;
    client_.Close();
    return ok ? S_OK : E_FAIL;
}

HRESULT CMP2Export::OpenResult()
{
    if (!path_.empty())
        ShellExecuteOpen(path_.c_str(), nullptr, 1);
    return S_OK;
}

HRESULT CMP2Export::SetSettingsBlob(const void* data, int32_t size)
{
    if (!data)
        return E_POINTER;
    blob_[0] = bitrate_, blob_[1] = channelMode_, blob_[2] = 1;
    std::memcpy(blob_, data, static_cast<size_t>(std::clamp(size, 0, 12)));
    bitrate_ = blob_[0];
    channelMode_ = blob_[1] & 3;
    return S_OK;
}

HRESULT CMP2Export::GetSettingsBlob(const void** data, int32_t* size)
{
    if (!data || !size)
        return E_POINTER;
    blob_[0] = bitrate_, blob_[1] = channelMode_, blob_[2] = 1;
    *data = blob_;
    *size = 12;
    return S_OK;
}

HRESULT CMP2Export::SetBitrate(int32_t kbits)
{
    if (kbits)
        bitrate_ = kbits;
    return S_OK;
}
