// The AIFF writer: AIFF files of 16-, 24- or 32-bit integers and AIFC files of 32-bit floats
// ("fl32"), from 16-bit or float input. The settings are one program-wide record the setup
// dialog fills; the settings blob is its bit depth.
//
// Threads: see VideoExport.h. WriteSamples converts in pieces through a buffer made at Open and
// never touches the caller's samples.
#pragma once

#include "dsp/DitherConvert.h"
#include "formats/VideoExport.h"

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

struct AiffExportSettings
{
    int32_t bits = 16;            // 16, 24 or 32
    bool isFloat = false;         // with 32 bits: AIFC "fl32"
    int32_t channelMode = 0;      // 0 stereo, 1 left, 2 right, 3 mono mixdown, 4 left and right
    int32_t sampleRate = 0;       // the output rate chosen in the dialog
    int32_t sourceRate = 0;       // the input rate when the dialog ran
    uint32_t qualityFlags = 0;    // 0x10000 .. 0x80000: rate-conversion quality 0 .. 3
};
AiffExportSettings& TheAiffExportSettings();

class CAIFFExport : public VideoExport2
{
public:
    CAIFFExport() = default;
    ~CAIFFExport() override;

    HRESULT ShowSetupDialog(const WAVEFORMATEX* preset, int32_t quiet, uint32_t optionBits) override;
    HRESULT SetFormat(const WAVEFORMATEX* input, uint32_t flags) override;
    HRESULT GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX* output) override;
    HRESULT Open(const char* path, int32_t reserved1, int32_t reserved2, const WAVEFORMATEX* input,
                 uint32_t flags) override;
    HRESULT Close(ProjektInfo* projekt) override;
    HRESULT WriteSamples(int32_t kind, int64_t frame, const void* samples, int32_t frames, int32_t* consumed,
                         CacheWriter* cache) override;
    HRESULT OpenResult() override;
    HRESULT SetSettingsBlob(const void* data, int32_t size) override;
    HRESULT GetSettingsBlob(const void** data, int32_t* size) override;
    // The 16 bytes of channel mode, sample rate, source rate and quality flags.
    HRESULT GetOutputSettings(void* record);

    static constexpr int32_t kPieceFrames = 4096;
    // The largest sample data a 32-bit FORM size describes.
    static constexpr int64_t kMaxDataBytes = 0xFFFFFFFFll - 106 - 1;

private:
    bool WriteHeader();

    std::string path_;
    WAVEFORMATEX input_{};
    bool settingsChosen_ = false;
    std::unique_ptr<halmora::FileDither> dither_;
    HMMIO file_ = nullptr;
    int64_t dataBytes_ = 0;
    int32_t headerBytes_ = 0;
    bool padded_ = false;
    std::vector<BYTE> piece_;
};
