// The AAC writer: AAC-LC in an MP4 file (libavcodec's AAC encoder into libavformat's MP4 muxer,
// which writes the edit list that hides the encoder's delay and padding, so players see the
// input's length). Tags set before Open become 3GPP asset boxes of the movie's user data
// (Mp4TagItems.h). HE-AAC, HE-AAC v2 and the error-resilient types have no encoder here: Open
// refuses them. Settings: section "AACExport", keys "BitRate" (bit/s), "Type", "Quality",
// "BitrateMode", "TransportType" (kept and shown only: the file is always MP4).
#pragma once

#include "formats/VideoExport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What the settings dialog shows and changes.
struct AacDialogRecord
{
    int32_t type = 2;
    int32_t bitrate = 128000;
    int32_t quality = 2;
    int32_t bitrateMode = 0;
    int32_t transportType = 0;
};

// The dialog's bit-rate list (kbit/s) for an audio object type.
std::vector<int32_t> AacBitrateList(int32_t type);

class CHEAACExport : public VideoExport2
{
public:
    CHEAACExport();
    ~CHEAACExport() override;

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
    HRESULT SetTag(const char* name, const char* value) override;
    HRESULT SetBitrate(int32_t kbits) override;

    int32_t bitrate() const { return bitrate_; }
    int32_t bitrateMode() const { return bitrateMode_; }
    void SetType(int32_t type) { type_ = type; }
    void SetBitrateMode(int32_t mode) { bitrateMode_ = mode; }
    const std::vector<std::pair<std::string, std::string>>& tags() const { return tags_; }

    static constexpr int32_t kMaxTags = 18;

private:
    struct Encoder;
    bool SendFrame(bool flush);
    bool Finish();
    void LoadSettings();
    void SaveSettings() const;

    std::unique_ptr<Encoder> enc_;
    int32_t bitrate_ = 128000;
    int32_t type_ = 2;
    int32_t quality_ = 2;
    int32_t bitrateMode_ = 0;
    int32_t transportType_ = 0;
    int32_t channels_ = 2;
    int32_t streamChannels_ = 2;
    int32_t inputRate_ = 0;
    std::string path_;
    std::vector<std::pair<std::string, std::string>> tags_;
};

// The user-data entries of these tags (name, value) as they go into the movie: type and
// content of each box, 3GPP assets in the order of the tags.
std::vector<std::pair<std::string, std::vector<uint8_t>>> AacUserDataEntries(
    const std::vector<std::pair<std::string, std::string>>& tags);
// Adds boxes to the user data ("udta") of an MP4 file's movie box, which must be the file's
// last box; false (file unchanged) otherwise.
bool AppendMp4UserData(const std::string& path, const std::vector<std::pair<std::string, std::vector<uint8_t>>>& boxes);
