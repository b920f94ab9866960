// The MP3 writers over the codec library `MP3s_x64` (Mp3Codec.h): `CMP3Export` writes mono or
// stereo MP3 at a constant bit rate or with variable bit rate (quality 1..5, shown as 20..100 %);
// `CMP3sExport`, its base, is the MP3 Surround (5.1) writer, which refuses every format here
// because the codec has no surround encoder. Settings: "Bitrate" (kbit/s) in section
// "MP3Export"; "VBRMode", "VBRQuality" and "FastMode" in "MP3sExport".
//
// The user's mono/stereo choice in the settings dialog is remembered program-wide: once made,
// SetFormat no longer changes the channels a writer describes and bounces to. The channels a
// writer encodes are its own (those of the format it was opened with).
#pragma once

#include "formats/VideoExport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

struct Mp3sEncoder;

// What the settings dialog shows and changes.
struct Mp3DialogRecord
{
    bool surround = false;
    bool showFormatChoice = false; // option bit 28 (MP3 only)
    bool showId3Button = false;    // option bit 30
    int32_t bitrate = 192000;      // bit/s
    int32_t vbrQuality = 3;        // 1..5
    bool vbrMode = false;
    bool fastMode = false;
    bool mono = false;
};

// The entries of the dialog's bit-rate list: text and bit rate in bit/s. `fast` and `mono` are
// the states of "Fast Encoding" and "Mono".
std::vector<std::pair<std::string, int32_t>> Mp3BitrateListEntries(bool surround, bool preview, bool fast, bool mono);

class CMP3sExport : public VideoExport2
{
public:
    CMP3sExport();
    ~CMP3sExport() override;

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
    HRESULT SetBitrate(int32_t kbits) override;

    int32_t bitrate() const { return bitrate_; }
    int32_t vbrQuality() const { return vbrQuality_; }
    bool vbrMode() const { return vbrMode_; }
    bool fastMode() const { return fastMode_; }
    int32_t channels() const { return channels_; }

    static constexpr int32_t kRingSamples = 10240;
    static constexpr int32_t kOutputBytes = 4096;
    static constexpr int32_t kBlobBytes = 32;

protected:
    explicit CMP3sExport(bool surround);
    void LoadSettings();
    void SaveSettings() const;
    bool surround_;
    int32_t channels_ = 2;
    int32_t bitrate_ = 192000;
    int32_t vbrQuality_ = 3;
    bool vbrMode_ = false;
    bool fastMode_ = false;
    uint32_t optionBits_ = 0;
    bool id3Button_ = false;
    BYTE blob_[kBlobBytes]{};

private:
    bool Encode(const float* samples, int32_t count);
    bool Flush();
    bool WriteOut(const uint8_t* data, int32_t bytes);

    std::string path_;
    Mp3sEncoder* encoder_ = nullptr;
    FILE* file_ = nullptr;
    bool failed_ = false;
    int32_t blockSize_ = 0;
    int32_t fill_ = 0;
    int64_t firstFrameBytes_ = 0; // bytes of the first encoder output (its length frame)
    std::vector<float> ring_ = std::vector<float>(kRingSamples);
    std::vector<uint8_t> output_ = std::vector<uint8_t>(kOutputBytes);
    std::vector<float> converted_;
};

class CMP3Export : public CMP3sExport
{
public:
    CMP3Export();
    ~CMP3Export() override;

    HRESULT SetFormat(const WAVEFORMATEX* input, uint32_t flags) override;
    HRESULT GetFormatDescription(ExportFormatDescription* description, WAVEFORMATEX* output) override;
    HRESULT SetSettingsBlob(const void* data, int32_t size) override;
    HRESULT GetSettingsBlob(const void** data, int32_t* size) override;
    HRESULT GetBounceFormat(ExportBounceFormat* format) override;
};

// The mono/stereo choice of the dialog, program-wide: 0 while never made, else 1 or 2. Tests
// set it back with 0.
int32_t Mp3ChosenChannels();
void SetMp3ChosenChannels(int32_t channels);
