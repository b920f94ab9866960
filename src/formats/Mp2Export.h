// The MPEG-1/2 Layer II writer: frames of 1152 samples are encoded by module 6 of a companion
// process of the writer's own (formats/Quillon32.h), which appends them to the target; a target
// named ".wav" gets a WAVE wrapper (format tag 0x50, "fact" with the samples). Each frame carries
// the peaks of its channels as ancillary data. Settings: section "MPGExport", "Bitrate" (kbit/s)
// and "Mono" (the channel mode 0 stereo, 1 joint stereo, 3 single channel).
#pragma once

#include "formats/Quillon32.h"
#include "formats/VideoExport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CMP2Export : public VideoExport2
{
public:
    CMP2Export();
    ~CMP2Export() override;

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
    int32_t channelMode() const { return channelMode_; }
    uint32_t headerWord() const { return header_; }
    int64_t total() const { return total_; }

    static constexpr int32_t kWaveHeaderBytes = 80;

private:
    bool EncodeFrame(const int16_t* pcm);
    bool WriteWaveWrapper();

    Quillon32Client client_;
    bool open_ = false;
    int32_t bitrate_ = 256;
    int32_t channelMode_ = 0;
    uint32_t header_ = 0;
    uint8_t flagsByte_ = 0x86;
    int32_t sampleRate_ = 48000;
    int32_t channels_ = 2;
    bool mixdown_ = false;
    bool wave_ = false;
    int32_t samplesPerFrame_ = 1152;
    int64_t total_ = 0;
    std::vector<int16_t> frame_;
    int32_t fill_ = 0; // samples (all channels) in frame_
    FILE* file_ = nullptr;
    std::string path_;
    int32_t blob_[3] = {};
};

// The peaks of a 16-bit frame as the ancillary bytes carry them: 3 bytes for one channel, 5 for
// two (right first); the byte count.
int32_t Mp2PeakBytes(const int16_t* pcm, int32_t samples, int32_t channels, uint8_t out[5]);
