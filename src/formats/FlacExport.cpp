#include "formats/FlacExport.h"
#include "model/base/Settings.h"

#include "formats/CommentMarkers.h"
#include "formats/FormatsPending.h"
#include "dsp/DitherConvert.h"
#include "osal/LogWriter.h"
#include "osal/ProgramText.h"
#include "osal/ShellOpen.h"
#include "platform/base/WinFormat.h"

#include <FLAC++/encoder.h>
#include <FLAC/metadata.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace flacexport_detail
{
constexpr const char* kSection = "FlacExport";
constexpr uint32_t kProductTextId = 179;

FlacSettings g_settings;

int32_t SourceBytes(const WAVEFORMATEX& f)
{
    if (f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f.wBitsPerSample == 32)
        return 4;
    if (f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 16 || f.wBitsPerSample == 24))
        return f.wBitsPerSample / 8;
    return 0;
}

int32_t Widen24(const BYTE* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16
                                | static_cast<uint32_t>(p[2]) << 24)
           >> 8;
}
} // namespace flacexport_detail

namespace fed = flacexport_detail;

FlacSettings& FlacExportSettings() { return fed::g_settings; }

void PrepareFlacDialogRecord(FlacSettings& record)
{
    record.reserved = 0;
    record.rateQuality = 0;
    record.channels = record.channelMode == 0 ? 2 : 1;
}

void AcceptFlacDialogChoice(FlacSettings& record, uint32_t bits, uint32_t channelMode, uint32_t sampleRate,
                            int32_t quality)
{
    record.bits = bits > 16 ? 24 : 16;
    if (record.flags & kFlacDialogChannelsAndRate)
    {
        record.channelMode = channelMode;
        record.channels = channelMode == 0 ? 2 : 1;
        if (sampleRate)
            record.sampleRate = sampleRate;
    }
    record.quality = std::clamp(quality, 0, 8);
}

// ---- the encoder ----------------------------------------------------------------------------

class CFlacEncoder_Kernel : public FLAC::Encoder::File
{
public:
    ~CFlacEncoder_Kernel() override { FreeComments(); }

    // The comment block must outlive the encoding: libFLAC keeps only the pointer.
    bool SetComments(const char* vendor, const std::vector<std::pair<std::string, std::string>>& tags)
    {
        FreeComments();
        comments_ = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
        if (!comments_)
            return false;
        FLAC__StreamMetadata_VorbisComment_Entry entry{};
        entry.entry = reinterpret_cast<FLAC__byte*>(const_cast<char*>(vendor));
        entry.length = static_cast<FLAC__uint32>(std::strlen(vendor));
        if (!FLAC__metadata_object_vorbiscomment_set_vendor_string(comments_, entry, true))
            return false;
        for (const auto& [key, value] : tags)
        {
            // The narrow code page is UTF-8 already: "%s=%s" is the comment as it stands.
            std::string text = key + "=" + value;
            entry.entry = reinterpret_cast<FLAC__byte*>(text.data());
            entry.length = static_cast<FLAC__uint32>(text.size());
            if (!FLAC__metadata_object_vorbiscomment_append_comment(comments_, entry, true))
                return false;
        }
        return set_metadata(&comments_, 1);
    }
    void FreeComments()
    {
        if (comments_)
            FLAC__metadata_object_delete(comments_);
        comments_ = nullptr;
    }

private:
    FLAC__StreamMetadata* comments_ = nullptr;
};

CFlacEncoder::CFlacEncoder() = default;

CFlacEncoder::~CFlacEncoder() { EndEncoding(); }

void CFlacEncoder::SetTag(const char* key, const char* value) { halmora::formats::SetCommentTag(tags_, key, value); }

int32_t CFlacEncoder::BeginEncoding(const char* path, const void* options, const void* settings,
                                    const WAVEFORMATEX* format)
{
    if (!path || !options || !settings || !format)
        return 0;
    EndEncoding();
    const auto* s = static_cast<const FlacSettings*>(settings);
    source_ = *format;
    bits_ = s->bits > 16 ? 24 : 16;
    if (!fed::SourceBytes(source_) || source_.nChannels < 1 || source_.nChannels > 8 || source_.nSamplesPerSec == 0)
    {
        WriteLogFile("CFlacEncoder::BeginEncoding unsupported source format");
        return 0;
    }
    dither_ = halmora::MakeFileDither(static_cast<int32_t>(bits_), static_cast<int32_t>(source_.nSamplesPerSec),
                                      source_.nChannels);
    const size_t pieceSamples = static_cast<size_t>(kPieceFrames) * source_.nChannels;
    wide_.assign(pieceSamples, 0);
    narrow_.assign(pieceSamples * 4, 0);
    floats_.assign(pieceSamples, 0.0f);

    kernel_ = std::make_unique<CFlacEncoder_Kernel>();
    char vendor[129];
    halmora::Format(vendor, sizeof vendor, "%s", GetProgramText(fed::kProductTextId, "Halmora"));
    bool ok = kernel_->set_channels(source_.nChannels) && kernel_->set_bits_per_sample(bits_)
              && kernel_->set_sample_rate(source_.nSamplesPerSec) && kernel_->set_total_samples_estimate(0)
              && kernel_->set_compression_level(static_cast<uint32_t>(std::clamp(s->quality, 0, 8)))
              && kernel_->SetComments(vendor, tags_);
    const FLAC__StreamEncoderInitStatus status = ok ? kernel_->init(path) : FLAC__STREAM_ENCODER_INIT_STATUS_ENCODER_ERROR;
    if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    {
        char line[96];
        halmora::Format(line, sizeof line, "CFlacEncoder::BeginEncoding FailureCode %d", static_cast<int>(status));
        WriteLogFile(line);
        kernel_.reset();
        dither_.reset();
        return 0;
    }
    started_ = true;
    return 1;
}

int32_t CFlacEncoder::EndEncoding()
{
    bool ok = true;
    if (kernel_ && started_)
        ok = kernel_->finish();
    started_ = false;
    kernel_.reset();
    dither_.reset();
    return ok ? 1 : 0;
}

int32_t CFlacEncoder::Encode(const void* samples, int32_t count)
{
    if (!started_ || !samples || count < 0)
        return 0;
    const int32_t channels = source_.nChannels;
    const int32_t bytes = fed::SourceBytes(source_);
    const auto* in = static_cast<const BYTE*>(samples);
    for (int32_t done = 0; done < count / channels;)
    {
        const int32_t frames = std::min(kPieceFrames, count / channels - done);
        const int32_t n = frames * channels;
        const BYTE* piece = in + static_cast<size_t>(done) * channels * bytes;
        int32_t* out = wide_.data();
        if (bytes == 2)
        {
            const int32_t shift = bits_ == 24 ? 8 : 0;
            for (int32_t i = 0; i < n; ++i)
            {
                int16_t v;
                std::memcpy(&v, piece + 2 * i, 2);
                out[i] = v * (1 << shift);
            }
        }
        else if (bytes == 3 && bits_ == 24)
        {
            for (int32_t i = 0; i < n; ++i)
                out[i] = fed::Widen24(piece + 3 * i);
        }
        else
        {
            // Float sources, and 24-bit sources for a 16-bit file, go through the dither stage.
            const float* source = reinterpret_cast<const float*>(piece);
            if (bytes == 3)
            {
                float* f = floats_.data();
                for (int32_t i = 0; i < n; ++i)
                    f[i] = static_cast<float>(fed::Widen24(piece + 3 * i)) / 8388608.0f;
                source = f;
            }
            if (bits_ == 16)
            {
                auto* s16 = reinterpret_cast<int16_t*>(narrow_.data());
                halmora::FileFloatTo16(dither_.get(), s16, source, n);
                for (int32_t i = 0; i < n; ++i)
                    out[i] = s16[i];
            }
            else
            {
                halmora::FileFloatTo24(dither_.get(), narrow_.data(), source, n);
                for (int32_t i = 0; i < n; ++i)
                    out[i] = fed::Widen24(narrow_.data() + 3 * i);
            }
        }
        if (!kernel_->process_interleaved(out, static_cast<uint32_t>(frames)))
            return 0;
        done += frames;
    }
    return 1;
}

// ---- the writer -----------------------------------------------------------------------------

CFlacExport::CFlacExport()
{
    quality_ = halmora::model::Settings().flacQuality();
    bits_ = halmora::model::Settings().flacBits() > 16 ? 24 : 16;
}

CFlacExport::~CFlacExport()
{
    if (open_)
        Close(nullptr);
    halmora::model::Settings().setFlacQuality(quality_);
    halmora::model::Settings().setFlacBits(static_cast<int32_t>(bits_));
}

bool CFlacExport::EnsureEncoder()
{
    if (!encoder_)
        encoder_ = std::make_unique<CFlacEncoder>();
    return encoder_ != nullptr;
}

HRESULT CFlacExport::ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits)
{
    if (quiet)
        return S_OK;
    if (preset)
    {
        bits_ = preset->wBitsPerSample > 16 ? 24 : 16;
        return S_OK;
    }
    FlacSettings& record = fed::g_settings;
    record.bits = bits_;
    record.channels = channels_;
    record.quality = quality_;
    record.sampleRate = sampleRate_;
    record.flags = optionBits;
    PrepareFlacDialogRecord(record);
    halmora::formats::pending::RunFlacEncoderDialog(&record);
    // OK and Cancel alike: the record is what the dialog left.
    bits_ = record.bits;
    quality_ = record.quality;
    if (optionBits & kFlacDialogChannelsAndRate)
    {
        channels_ = record.channels;
        sampleRate_ = record.sampleRate;
        settingsFixed_ = true;
    }
    return S_OK;
}

HRESULT CFlacExport::SetFormat(const WAVEFORMATEX* input, uint32_t flags)
{
    if (!input || settingsFixed_)
        return S_OK;
    if (flags & 1)
        channels_ = input->nChannels;
    sampleRate_ = input->nSamplesPerSec;
    if (flags & 8)
        bits_ = input->wBitsPerSample > 16 ? 24 : 16;
    return S_OK;
}

HRESULT CFlacExport::GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX*)
{
    if (!description)
        return E_POINTER;
    const char* text = channels_ == 1 ? "Mono" : "Stereo";
    int32_t channels = channels_;
    if (description->requestFlags & 2)
    {
        switch (fed::g_settings.channelMode)
        {
        case 0: text = "Stereo"; channels = 2; break;
        case 1: text = "Left"; channels = 1; break;
        case 2: text = "Right"; channels = 1; break;
        case 3:
        case 6: text = "Mono"; channels = 1; break;
        case 4: text = "L&R"; channels = 1; break;
        default: text = "Stereo"; break;
        }
    }
    if (channels < 3)
        halmora::Format(description->description, sizeof description->description, "FLAC  %d Bit  %s ", bits_, text);
    else
        halmora::Format(description->description, sizeof description->description, "FLAC  %d Bit  %d Channel ", bits_,
                        channels);
    description->validMask = 0x61;
    description->pictureWidth = 320;
    description->pictureHeight = 240;
    description->pictureRate = 12.0;
    description->bitrate = 1441;
    description->writerWord = 0;
    description->requestFlags = 0;
    description->reserved1 = 0;
    description->reserved2 = 0;
    return S_OK;
}

HRESULT CFlacExport::Open(const char* path, int32_t, int32_t, const WAVEFORMATEX* input, uint32_t)
{
    if (!input || !path || !path[0])
        return E_FAIL;
    if (open_)
        Close(nullptr);
    if (!EnsureEncoder())
    {
        WriteLogFile("FlacEncoder creation failed");
        return E_FAIL;
    }
    std::remove(path);
    path_ = path;
    FlacSettings& record = fed::g_settings;
    record.quality = quality_;
    record.bits = bits_;
    record.channels = input->nChannels;
    record.sampleRate = input->nSamplesPerSec;
    const BYTE options[16] = {};
    if (!encoder_->BeginEncoding(path, options, &record, input))
    {
        WriteLogFile("FlacBeginEncoding failed");
        return E_FAIL;
    }
    openFormat_ = *input;
    open_ = true;
    return S_OK;
}

HRESULT CFlacExport::Close(ProjektInfo*)
{
    if (!open_)
        return S_OK;
    open_ = false;
    // A file the library could not finish (disk full, write error) is a failed export.
    return encoder_->EndEncoding() ? S_OK : E_FAIL;
}

HRESULT CFlacExport::WriteSamples(int32_t, int64_t, const void* samples, int32_t frames, int32_t* consumed,
                                  CacheWriter*)
{
    if (consumed)
        *consumed = 0;
    if (!open_ || !samples || frames < 0)
        return E_FAIL;
    // The format given to Open, whoever opened the writer (InitFormatWriter or a direct Open).
    const int32_t count = frames * openFormat_.nChannels;
    const int32_t bytes = fed::SourceBytes(openFormat_);
    if (!encoder_->Encode(samples, count))
        return E_FAIL;
    if (consumed)
        *consumed = count * bytes;
    return S_OK;
}

HRESULT CFlacExport::OpenResult()
{
    if (!path_.empty())
        ShellExecuteOpen(path_.c_str(), nullptr, 1);
    return S_OK;
}

HRESULT CFlacExport::SetSettingsBlob(const void* data, int32_t size)
{
    if (!data)
        return E_POINTER;
    int32_t v[6] = {quality_, channels_, static_cast<int32_t>(bits_), static_cast<int32_t>(sampleRate_),
                    static_cast<int32_t>(fed::g_settings.channelMode), static_cast<int32_t>(fed::g_settings.rateQuality)};
    std::memcpy(v, data, static_cast<size_t>(std::clamp(size, 0, kSettingsBytes)));
    quality_ = std::clamp(v[0], 0, 8);
    channels_ = v[1];
    bits_ = v[2] > 16 ? 24 : 16;
    sampleRate_ = static_cast<uint32_t>(v[3]);
    fed::g_settings.channelMode = static_cast<uint32_t>(v[4]);
    fed::g_settings.rateQuality = static_cast<uint32_t>(v[5]);
    settingsFixed_ = true;
    return S_OK;
}

HRESULT CFlacExport::GetSettingsBlob(const void** data, int32_t* size)
{
    if (!data || !size)
        return E_POINTER;
    blob_[0] = quality_;
    blob_[1] = channels_;
    blob_[2] = static_cast<int32_t>(bits_);
    blob_[3] = static_cast<int32_t>(sampleRate_);
    blob_[4] = static_cast<int32_t>(fed::g_settings.channelMode);
    blob_[5] = static_cast<int32_t>(fed::g_settings.rateQuality);
    *data = blob_;
    *size = kSettingsBytes;
    return S_OK;
}

HRESULT CFlacExport::SetTag(const char* key, const char* value)
{
    if (!EnsureEncoder())
        return E_FAIL;
    encoder_->SetTag(key, value);
    return S_OK;
}

HRESULT CFlacExport::GetBounceFormat(ExportBounceFormat* format)
{
    if (!format)
        return E_POINTER;
    format->channelMode = static_cast<int32_t>(fed::g_settings.channelMode);
    format->sampleRate = static_cast<int32_t>(sampleRate_);
    format->reserved = fed::g_settings.reserved;
    format->bounceFlags = fed::g_settings.rateQuality;
    return S_OK;
}
