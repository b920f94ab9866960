// The FLAC writer: 16- or 24-bit FLAC files through libFLAC++'s file encoder, with the tags
// handed to it as Vorbis comments (the project's markers travel this way, CommentMarkers.h).
// Settings live in section "FlacExport" of the program's profile ("Quality", "Bits").
//
// Threads: see VideoExport.h. WriteSamples converts in pieces through a buffer made at Open.
#pragma once

#include "dsp/DitherConvert.h"
#include "formats/AudioEncoder.h"
#include "formats/VideoExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The settings of the FLAC export, shared by the writer and its dialog.
struct FlacSettings
{
    uint32_t bits = 16;        // 16 or 24
    int32_t channels = 2;
    uint32_t sampleRate = 44100;
    int32_t quality = 4;       // compression level 0..8
    uint32_t flags = 0;        // the caller's option bits (kFlacDialog*)
    uint32_t channelMode = 0;  // 0 stereo, 1 left, 2 right, 3 and 6 mono mixdown, 4 left and right
    uint32_t reserved = 0;
    uint32_t rateQuality = 0;  // 0x10000, 0x20000, 0x40000 or 0x80000 (the rate-conversion choice)
};
constexpr uint32_t kFlacDialogChannelsAndRate = 0x10000000;
constexpr uint32_t kFlacDialogBits = 0x02000000;
constexpr uint32_t kFlacDialogDither = 0x04000000;

// The program-wide settings record the writer and the dialog share.
FlacSettings& FlacExportSettings();

// The dialog's work on the record without its window: what its construction and opening do,
// and what OK takes over. The window itself comes with the dialog layer.
void PrepareFlacDialogRecord(FlacSettings& record);
void AcceptFlacDialogChoice(FlacSettings& record, uint32_t bits, uint32_t channelMode, uint32_t sampleRate,
                            int32_t quality);

class CFlacEncoder_Kernel;

class CFlacEncoder : public CAudioEncoder
{
public:
    CFlacEncoder();
    ~CFlacEncoder() override;

    int32_t BeginEncoding(const char* path, const void* options, const void* settings,
                          const WAVEFORMATEX* format) override;
    int32_t EndEncoding() override;
    int32_t Encode(const void* samples, int32_t count) override;

    // A null key clears all tags; a key already present (in any case) gets the new value.
    void SetTag(const char* key, const char* value);
    const std::vector<std::pair<std::string, std::string>>& Tags() const { return tags_; }

    static constexpr int32_t kPieceFrames = 4096;

private:
    std::unique_ptr<CFlacEncoder_Kernel> kernel_;
    uint32_t bits_ = 16;
    std::unique_ptr<halmora::FileDither> dither_;
    WAVEFORMATEX source_{};
    std::vector<std::pair<std::string, std::string>> tags_;
    std::vector<int32_t> wide_;   // one piece of samples widened to 32 bits
    std::vector<BYTE> narrow_;    // the dithered piece before widening
    std::vector<float> floats_;   // a 24-bit piece made float for the 16-bit dither
    bool started_ = false;
};

class CFlacExport : public VideoExport2
{
public:
    CFlacExport();
    ~CFlacExport() override;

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
    HRESULT SetTag(const char* key, const char* value) override;
    HRESULT GetBounceFormat(ExportBounceFormat* format) override;

    static constexpr int32_t kSettingsBytes = 24;

private:
    bool EnsureEncoder();

    int32_t quality_ = 4;
    int32_t channels_ = 2;
    uint32_t bits_ = 16;
    uint32_t sampleRate_ = 44100;
    bool settingsFixed_ = false;
    bool open_ = false;
    std::string path_;
    WAVEFORMATEX openFormat_{};
    std::unique_ptr<CFlacEncoder> encoder_;
    int32_t blob_[6]{};
};
