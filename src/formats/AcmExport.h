// The wave writer: plain PCM (8 to 32 bits) and float, or data compressed by a codec of the
// Audio Compression Manager. PCM targets of 17 to 32 bits are converted here and go to one
// direct file with an RF64 reserve (or, buffered, to a chain of files of at most 0x7FFEFFF0 data
// bytes: ".W01" on); every other target goes through ACM streams, in two stages when the codec
// cannot take the input directly.
#pragma once

#include "dsp/DitherConvert.h"
#include "formats/VideoExport.h"
#include "platform/acm/Acm.h"

#include <cstdint>
#include <memory>
#include <vector>

class CACMCodecChoice;

class CACMExport : public VideoExport2
{
public:
    CACMExport();
    ~CACMExport() override;

    HRESULT ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits) override;
    HRESULT SetFormat(const WAVEFORMATEX* input, uint32_t flags) override;
    HRESULT GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX* output) override;
    HRESULT Open(const char* path, int32_t reserved1, int32_t reserved2, const WAVEFORMATEX* input,
                 uint32_t flags) override;
    HRESULT Close(ProjektInfo* projekt) override;
    HRESULT WriteSamples(int32_t kind, int64_t frame, const void* samples, int32_t frames, int32_t* consumed,
                         CacheWriter* cache) override;
    HRESULT Reserved8() override { return S_OK; }
    HRESULT OpenResult() override;
    HRESULT SetSettingsBlob(const void* data, int32_t size) override;
    HRESULT GetSettingsBlob(const void** data, int32_t* size) override;

    static constexpr int kFormatBytes = 274;
    static constexpr int kSettingsBytes = 304;
    static constexpr int64_t kPartBytes = 0x7FFEFFF0;
    static constexpr int kMaxParts = 6;

    // Option bits of ShowSetupDialog.
    static constexpr uint32_t kOptionDithering = 1u << 26;
    static constexpr uint32_t kOptionRiff64Box = 1u << 27;
    static constexpr uint32_t kOptionPcmFormats = 1u << 28;
    static constexpr uint32_t kOptionNoPcmList = 1u << 29;

    // The codec dialog's edits of this writer.
    const WAVEFORMATEX* TargetFormat() const { return reinterpret_cast<const WAVEFORMATEX*>(target_); }
    void SetTargetFormat(const WAVEFORMATEX* format);
    const WAVEFORMATEX& InputFormat() const { return input_; }
    HACMDRIVERID CodecDriver() const { return codecId_; }
    // null: no codec (PCM through the converter).
    void SetCodecDriver(HACMDRIVERID id);
    HACMDRIVERID PcmConverter() const { return pcmId_; }
    uint32_t OptionBits() const { return options_; }
    // The program-wide selections of the dialog's two lists (-1 none).
    static int32_t& LastCodecSelection();
    static int32_t& LastFormatSelection();

private:
    bool DirectTarget() const;
    bool OpenStreams();
    void CloseStreams();
    HRESULT WriteDirect(int64_t frame, const void* samples, int32_t frames, CacheWriter* cache);
    HRESULT WriteConverted(const void* samples, int32_t bytes, bool end);
    bool WriteAtDataPosition(int64_t position, const void* data, int64_t count, CacheWriter* cache);
    bool WriteMultimediaHeader(int32_t part, int64_t dataBytes);
    // The pad byte, the chunks behind the audio and the sizes; false when a step failed.
    bool FinishDirect(ProjektInfo* projekt);
    bool FinishMultimedia(ProjektInfo* projekt);
    HMMIO PartFile(int32_t part);
    void ReleaseAll(bool remove);

    char path_[MAX_PATH] = {};
    WAVEFORMATEX input_{};
    alignas(8) BYTE target_[kFormatBytes] = {};
    HACMDRIVERID codecId_ = nullptr;
    HACMDRIVER codec_ = nullptr;
    HACMDRIVERID pcmId_ = nullptr;
    HACMDRIVER pcm_ = nullptr;
    HANDLE direct_ = nullptr;
    HMMIO parts_[kMaxParts] = {};
    int64_t partBytes_[kMaxParts] = {};
    int64_t dataOffset_ = 0;
    HACMSTREAM main_ = nullptr;
    HACMSTREAM first_ = nullptr;
    ACMSTREAMHEADER mainHeader_{};
    ACMSTREAMHEADER firstHeader_{};
    std::unique_ptr<BYTE[]> source_, destination_, firstSource_, firstDestination_;
    DWORD sourceFill_ = 0;
    int64_t framesWritten_ = 0;
    int64_t dataWritten_ = 0; // bytes of converted data in the multimedia files
    uint32_t options_ = 0;
    bool direct16To32_ = false; // the writer widens or dithers PCM of 17 to 32 bits itself
    bool open_ = false;
    std::unique_ptr<halmora::FileDither> dither_;
    alignas(8) BYTE blob_[kSettingsBytes] = {};
    std::unique_ptr<BYTE[]> piece_;
};
