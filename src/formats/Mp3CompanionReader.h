// The MP3 reader through the companion process (module 13): the frame offsets are scanned once,
// runs of frames are decoded on request and the decoded block is kept as a cache, so that reads
// near each other cost one request. It takes MP3 files with a frame above 80 kbit/s near their
// start; CreateMp3Reader gives every other file to the own decoder (CFHMP3Reader), and so does
// the dispatch's second attempt when this reader's Probe or Open fails.
//
// The output is frame-aligned: a decoded frame stands at its frame's place, without the gapless
// trimming of the own decoder (the encoder's delay and padding stay, as in a plain decode).
#pragma once

#include "formats/AudioReader.h"
#include "formats/Quillon32.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// The header scan that decides whether the companion's reader takes a file: the first 512 KiB,
// byte by byte up to a header, then from frame to frame. Accepts at the first of the first 20 headers above 80 kbit/s at the first
// header's rate; then *length is the estimate in samples, *format the decoded format (16-bit
// PCM), *bitrate kbit/s.
bool ScanMpegFrameHeaders(const char* path, int64_t* length, WAVEFORMATEX* format, int32_t* bitrate);
// The same over bytes in memory (`fileSize` the whole file's size).
bool ScanMpegFrameHeaderBytes(const uint8_t* data, int64_t size, int64_t fileSize, int64_t* length,
                              WAVEFORMATEX* format, int32_t* bitrate);

class CMP3Reader : public AudioReader2
{
public:
    CMP3Reader() = default;
    ~CMP3Reader() override;

    static constexpr int32_t kModule = 13;
    static constexpr uint32_t kScan = 58;
    static constexpr uint32_t kOpenDecoder = 59;
    static constexpr uint32_t kDecode = 60;
    static constexpr int64_t kSpanLimit = 0x1000000; // a larger input span is delivered as silence

    // Requests sent to the companion since construction (tests: cache hits send none).
    int32_t requests() const { return requests_; }

protected:
    HRESULT DoProbe(const char* path) override;
    HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                   WorkSimpleCallback* callback) override;
    HRESULT DoClose() override;
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) override;
    HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) override;

private:
    bool BuildIndex();
    bool OpenDecoder();
    bool HeaderCountExceedsIndex();
    int64_t FrameOffset(int64_t frame) const;
    HRESULT ReadLocked(int64_t position, uint8_t* destination, int32_t* bytes, bool prime);

    Quillon32Client client_;
    bool connected_ = false;
    FILE* file_ = nullptr;
    int64_t fileSize_ = 0;
    std::string path_;
    WAVEFORMATEX format_{};
    int32_t bytesPerFrame_ = 0;
    std::vector<int32_t> index_;
    bool damaged_ = false; // the header frame counts more frames than the index holds
    std::vector<uint8_t> input_;
    std::vector<uint8_t> block_;
    int64_t cacheStart_ = -1;
    int64_t cacheBytes_ = -1;
    int64_t cacheOffset_ = 0;
    bool open_ = false;
    bool formatAsked_ = false;
    int32_t bitrate_ = 0;
    int64_t lengthEstimate_ = 0;
    WAVEFORMATEX scanned_{};
    bool surround_ = false;
    int32_t requests_ = 0;
};
