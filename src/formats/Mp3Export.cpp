#include "formats/Mp3Export.h"
#include "model/base/Settings.h"

#include "formats/FormatsPending.h"
#include "formats/Mp3Codec.h"
#include "model/base/Prompts.h"
#include "osal/LogWriter.h"
#include "osal/ShellOpen.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace mp3export_detail
{
constexpr const char* kBitrateSection = "MP3Export";
constexpr const char* kOptionSection = "MP3sExport";
constexpr uint32_t kOptionFormatChoice = 0x10000000u;
constexpr uint32_t kOptionId3Button = 0x40000000u;
constexpr int32_t kSurroundChannels = 6;
// Bytes the codec's length frame may take (it replaces the first frame written).
constexpr int32_t kInfoFrameBytes = 2880;

std::atomic<int32_t> g_chosenChannels{0};

int32_t StereoHint(int32_t kbits, bool preview)
{
    if (preview)
        return kbits <= 56 ? 22050 : kbits <= 80 ? 24000 : 44100;
    if (kbits <= 18)
        return 8000;
    if (kbits <= 24)
        return 11025;
    if (kbits <= 40)
        return 16000;
    if (kbits <= 56)
        return 22050;
    if (kbits <= 80)
        return 24000;
    return kbits <= 96 ? 32000 : 44100;
}

int32_t MonoHint(int32_t kbits)
{
    if (kbits <= 16)
        return 11025;
    if (kbits <= 20)
        return 12000;
    if (kbits <= 24)
        return 16000;
    if (kbits <= 40)
        return 22050;
    if (kbits <= 48)
        return 24000;
    return kbits <= 56 ? 32000 : 44100;
}
} // namespace mp3export_detail

namespace med = mp3export_detail;

int32_t Mp3ChosenChannels() { return med::g_chosenChannels.load(); }
void SetMp3ChosenChannels(int32_t channels) { med::g_chosenChannels.store(channels == 1 || channels == 2 ? channels : 0); }

std::vector<std::pair<std::string, int32_t>> Mp3BitrateListEntries(bool surround, bool preview, bool fast, bool mono)
{
    std::vector<std::pair<std::string, int32_t>> entries;
    char text[64];
    if (surround)
    {
        for (const int32_t kbits : {128, 160, 192, 224, 256, 320})
        {
            halmora::Format(text, sizeof text, "%3ld  kBit/s", static_cast<int64_t>(kbits));
            entries.emplace_back(text, kbits * 1000);
        }
        return entries;
    }
    static constexpr int32_t kExport[] = {16, 18, 20, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static constexpr int32_t kPreview[] = {48, 56, 64, 80, 112, 128, 160, 192, 224, 256, 320};
    auto add = [&](int32_t kbits) {
        std::string entry;
        halmora::Format(text, sizeof text, "%s%3ld  kBit/s", kbits < 100 ? " " : "", static_cast<int64_t>(kbits));
        entry = text;
        if (!fast)
        {
            if (kbits < 320 || mono)
                halmora::Format(text, sizeof text, "    %ld Hz",
                                static_cast<int64_t>(mono ? med::MonoHint(kbits) : med::StereoHint(kbits, preview)));
            else
                halmora::Format(text, sizeof text, "    44.1/48 kHz");
            entry += text;
        }
        entries.emplace_back(entry, kbits * 1000);
    };
    if (preview)
        for (const int32_t kbits : kPreview)
            add(kbits);
    else
        for (const int32_t kbits : kExport)
            add(kbits);
    return entries;
}

// ---- CMP3sExport ------------------------------------------------------------------------------

CMP3sExport::CMP3sExport() : CMP3sExport(true) {}

CMP3sExport::CMP3sExport(bool surround) : surround_(surround)
{
    channels_ = surround ? med::kSurroundChannels : 2;
    LoadSettings();
}

CMP3sExport::~CMP3sExport()
{
    if (encoder_ || file_)
        Flush();
    SaveSettings();
}

void CMP3sExport::LoadSettings()
{
    const auto& settings = halmora::model::Settings();
    bitrate_ = settings.mp3Bitrate() * 1000;
    vbrMode_ = settings.mp3VbrMode();
    vbrQuality_ = settings.mp3VbrQuality();
    fastMode_ = settings.mp3FastMode();
}

void CMP3sExport::SaveSettings() const
{
    const auto& settings = halmora::model::Settings();
    settings.setMp3Bitrate(bitrate_ / 1000);
    settings.setMp3VbrMode(vbrMode_);
    settings.setMp3VbrQuality(vbrQuality_);
    settings.setMp3FastMode(fastMode_);
}

HRESULT CMP3sExport::ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits)
{
    if (quiet)
    {
        if (preset)
        {
            int32_t first = 0;
            std::memcpy(&first, preset, sizeof first);
            if (first >= 1 && first <= 399)
                bitrate_ = first * 1000;
        }
        return S_OK;
    }
    optionBits_ = optionBits;
    id3Button_ = (optionBits & med::kOptionId3Button) != 0;
    Mp3DialogRecord record;
    record.surround = surround_;
    record.showFormatChoice = !surround_ && (optionBits & med::kOptionFormatChoice);
    record.showId3Button = id3Button_;
    record.bitrate = bitrate_;
    record.vbrQuality = vbrQuality_;
    record.vbrMode = vbrMode_;
    record.fastMode = fastMode_;
    record.mono = (Mp3ChosenChannels() ? Mp3ChosenChannels() : channels_) == 1;
    if (!halmora::formats::pending::RunMp3OptionsDialog(&record))
        return 1;
    bitrate_ = record.bitrate;
    vbrQuality_ = std::clamp(record.vbrQuality, surround_ ? 2 : 1, 5);
    vbrMode_ = record.vbrMode;
    fastMode_ = record.fastMode;
    if (record.showFormatChoice)
    {
        SetMp3ChosenChannels(record.mono ? 1 : 2);
        channels_ = Mp3ChosenChannels();
    }
    SaveSettings();
    return S_OK;
}

HRESULT CMP3sExport::SetFormat(const WAVEFORMATEX*, uint32_t) { return S_OK; }

HRESULT CMP3sExport::GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX*)
{
    if (!description)
        return E_POINTER;
    if (vbrMode_)
        halmora::Format(description->description, sizeof description->description, "MP3 Surround  VBR %d%%",
                        vbrQuality_ * 20);
    else
        halmora::Format(description->description, sizeof description->description, "MP3 Surround %ld kBit/s",
                        static_cast<int64_t>(bitrate_ / 1000));
    description->bitrate = bitrate_ / 1000;
    description->validMask = 0x61;
    description->pictureWidth = 320;
    description->pictureHeight = 240;
    description->pictureRate = 12.0;
    description->requestFlags = 0;
    description->reserved2 = 0;
    return S_OK;
}

HRESULT CMP3sExport::Open(const char* path, int32_t, int32_t, const WAVEFORMATEX* input, uint32_t)
{
    if (encoder_ || file_)
        Flush();
    if (!input || !path || !path[0] || (input->wBitsPerSample != 16 && input->wBitsPerSample != 32)
        || input->nSamplesPerSec == 0)
        return E_FAIL;
    if (surround_ && input->nChannels != med::kSurroundChannels)
    {
        MessageBoxText("MP3 Surround supports 6 channels only !", 0x10);
        return E_FAIL;
    }
    if (input->nChannels < 1 || input->nChannels > (surround_ ? med::kSurroundChannels : 2))
        return E_FAIL;
    path_ = path;
    channels_ = input->nChannels;
    inputFormat = *input;
    const auto& codec = halmora::formats::TheMp3sCodec();
    if (!codec.EncoderComplete())
    {
        halmora::formats::ReportMissingMp3Codec();
        return E_FAIL;
    }
    int32_t vbrLevel = 0, bitrate = bitrate_;
    if (vbrMode_)
    {
        bitrate = 0;
        vbrLevel = 6 - vbrQuality_;
        if (surround_ && vbrQuality_ == 1)
            vbrLevel = 4;
    }
    if (codec.encOpen(&encoder_, static_cast<int32_t>(input->nSamplesPerSec), bitrate, channels_, fastMode_ ? 0 : 1,
                      vbrLevel) != kMp3sOk
        || !encoder_)
    {
        encoder_ = nullptr;
        WriteLogFile(surround_ ? "MP3 Surround: the codec has no 5.1 encoder"
                               : "MP3 export: the codec refused the rate, channels or bit rate");
        return E_FAIL;
    }
    blockSize_ = 0;
    if (codec.encInit(encoder_, &blockSize_) != kMp3sOk || blockSize_ <= 0 || blockSize_ > kRingSamples)
    {
        codec.encFree(encoder_);
        encoder_ = nullptr;
        return E_FAIL;
    }
    fill_ = 0;
    failed_ = false;
    firstFrameBytes_ = -1;
    file_ = std::fopen(path, "wb");
    if (!file_)
    {
        codec.encFree(encoder_);
        encoder_ = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

bool CMP3sExport::WriteOut(const uint8_t* data, int32_t bytes)
{
    if (bytes <= 0)
        return true;
    if (firstFrameBytes_ < 0)
        firstFrameBytes_ = bytes;
    if (!file_ || std::fwrite(data, 1, static_cast<size_t>(bytes), file_) != static_cast<size_t>(bytes))
        failed_ = true;
    return !failed_;
}

bool CMP3sExport::Encode(const float* samples, int32_t count)
{
    const auto& codec = halmora::formats::TheMp3sCodec();
    if (!encoder_)
        return false;
    int32_t at = 0;
    while (at < count)
    {
        const int32_t copy = std::min(count - at, kRingSamples - fill_);
        std::copy(samples + at, samples + at + copy, ring_.begin() + fill_);
        fill_ += copy;
        at += copy;
        bool encoded = false;
        while (fill_ >= blockSize_)
        {
            int32_t left = fill_, bytes = 0;
            if (codec.encEncodeFrame(encoder_, ring_.data(), &left, &blockSize_, kOutputBytes, output_.data(), &bytes)
                != kMp3sOk)
                return false;
            if (!WriteOut(output_.data(), std::clamp(bytes, 0, kOutputBytes)))
                return false;
            encoded = true;
            left = left > 0 && left < fill_ ? left : 0;
            std::copy(ring_.begin() + (fill_ - left), ring_.begin() + fill_, ring_.begin());
            fill_ = left;
        }
        if (copy == 0 && !encoded)
            return false;
    }
    return true;
}

HRESULT CMP3sExport::WriteSamples(int32_t, int64_t, const void* samples, int32_t frames, int32_t* consumed,
                                  CacheWriter*)
{
    if (consumed)
        *consumed = 0;
    if (!encoder_ || !samples || frames < 0)
        return E_FAIL;
    const int32_t n = frames * channels_;
    const float* source = static_cast<const float*>(samples);
    if (inputFormat.wBitsPerSample == 16)
    {
        if (converted_.size() < static_cast<size_t>(n))
        {
            try
            {
                converted_.resize(static_cast<size_t>(n));
            }
            catch (const std::bad_alloc&)
            {
                return E_OUTOFMEMORY;
            }
        }
        const auto* s16 = static_cast<const int16_t*>(samples);
        constexpr float kScale = 1.0f / 32768.0f;
        for (int32_t i = 0; i < n; ++i)
            converted_[static_cast<size_t>(i)] = s16[i] * kScale;
        source = converted_.data();
    }
    if (!Encode(source, n))
        return E_FAIL; // an encoder error or a write that did not reach the disk
    if (consumed)
        *consumed = n * (inputFormat.wBitsPerSample / 8);
    return S_OK;
}

bool CMP3sExport::Flush()
{
    const auto& codec = halmora::formats::TheMp3sCodec();
    bool ok = !failed_;
    if (encoder_ && file_)
    {
        // The last partial block, then the encoder's own tail, until a call gives nothing.
        for (int32_t guard = 0; guard < 64; ++guard)
        {
            int32_t left = fill_, bytes = 0;
            if (codec.encEncodeFrame(encoder_, ring_.data(), &left, &blockSize_, kOutputBytes, output_.data(), &bytes)
                != kMp3sOk)
            {
                ok = false;
                break;
            }
            ok = WriteOut(output_.data(), std::clamp(bytes, 0, kOutputBytes)) && ok;
            const bool emptied = fill_ == 0;
            fill_ = left > 0 && left < fill_ ? left : 0;
            if (emptied && bytes == 0)
                break;
        }
        // The first frame written was a placeholder: the codec now fills in the stream's
        // length and its encoder delay and padding, which players use to play it gaplessly.
        uint8_t info[med::kInfoFrameBytes];
        int32_t infoBytes = 0;
        if (ok && codec.encInfoFrame && codec.encInfoFrame(encoder_, info, sizeof info, &infoBytes) == kMp3sOk
            && infoBytes > 0 && infoBytes <= firstFrameBytes_)
            ok = std::fseek(file_, 0, SEEK_SET) == 0
                 && std::fwrite(info, 1, static_cast<size_t>(infoBytes), file_) == static_cast<size_t>(infoBytes)
                 && ok;
    }
    if (encoder_)
        codec.encFree(encoder_);
    encoder_ = nullptr;
    if (file_ && std::fclose(file_) != 0)
        ok = false;
    file_ = nullptr;
    fill_ = 0;
    return ok;
}

HRESULT CMP3sExport::Close(ProjektInfo*)
{
    if (!encoder_ && !file_)
        return E_FAIL;
    return Flush() ? S_OK : E_FAIL;
}

HRESULT CMP3sExport::OpenResult()
{
    if (!path_.empty())
        ShellExecuteOpen(path_.c_str(), nullptr, 1);
    return S_OK;
}

HRESULT CMP3sExport::SetSettingsBlob(const void* data, int32_t)
{
    return data ? S_OK : E_POINTER;
}

HRESULT CMP3sExport::GetSettingsBlob(const void** data, int32_t* size)
{
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    return S_OK;
}

HRESULT CMP3sExport::SetBitrate(int32_t kbits)
{
    if (kbits)
        bitrate_ = kbits * 1000;
    return S_OK;
}

// ---- CMP3Export -------------------------------------------------------------------------------

CMP3Export::CMP3Export() : CMP3sExport(false)
{
    if (Mp3ChosenChannels())
        channels_ = Mp3ChosenChannels();
}

CMP3Export::~CMP3Export()
{
    halmora::model::Settings().setMp3Bitrate(bitrate_ / 1000);
}

HRESULT CMP3Export::SetFormat(const WAVEFORMATEX* input, uint32_t)
{
    if (Mp3ChosenChannels())
        channels_ = Mp3ChosenChannels();
    else if (input && (input->nChannels == 1 || input->nChannels == 2))
        channels_ = input->nChannels;
    return S_OK;
}

HRESULT CMP3Export::GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX* output)
{
    if (!description)
        return E_POINTER;
    const char* layout = channels_ == 1 ? "Mono" : "Stereo";
    if (vbrMode_)
        halmora::Format(description->description, sizeof description->description, "MP3 %s VBR %d%%", layout,
                        vbrQuality_ * 20);
    else
        halmora::Format(description->description, sizeof description->description, "MP3 %ld kBit/s %s",
                        static_cast<int64_t>(bitrate_ / 1000), layout);
    description->bitrate = bitrate_ / 1000;
    description->validMask = 0x61;
    description->pictureWidth = 320;
    description->pictureHeight = 240;
    description->pictureRate = 12.0;
    description->requestFlags = 0;
    description->reserved2 = 0;
    if (output)
        output->nChannels = static_cast<WORD>(channels_);
    return S_OK;
}

HRESULT CMP3Export::SetSettingsBlob(const void* data, int32_t size)
{
    if (!data)
        return E_POINTER;
    const void* current = nullptr;
    int32_t length = 0;
    GetSettingsBlob(&current, &length);
    std::memcpy(blob_, data, static_cast<size_t>(std::clamp(size, 0, kBlobBytes)));
    int32_t kbits = 0, quality = 0;
    std::memcpy(&kbits, blob_ + 8, 4);
    std::memcpy(&quality, blob_ + 28, 4);
    vbrMode_ = blob_[24] != 0;
    vbrQuality_ = std::clamp(quality, 1, 5);
    bitrate_ = std::clamp(kbits, 8, 640) * 1000;
    return S_OK;
}

HRESULT CMP3Export::GetSettingsBlob(const void** data, int32_t* size)
{
    if (!data || !size)
        return E_POINTER;
    std::memset(blob_, 0, sizeof blob_);
    const int32_t kbits = bitrate_ / 1000;
    std::memcpy(blob_ + 8, &kbits, 4);
    blob_[24] = vbrMode_ ? 1 : 0;
    std::memcpy(blob_ + 28, &vbrQuality_, 4);
    *data = blob_;
    *size = kBlobBytes;
    return S_OK;
}

HRESULT CMP3Export::GetBounceFormat(ExportBounceFormat* format)
{
    if (format && Mp3ChosenChannels())
        format->channelMode = Mp3ChosenChannels() == 1 ? 3 : 0;
    return S_OK;
}
