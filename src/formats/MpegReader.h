// The MPEG audio reader (".mpg", ".mpeg", ".mp2", ".m2a", ".mpa", ".mus" and MPEG in wave files):
// module 7 of the shared companion process (formats/Quillon32.h) decodes to 16-bit PCM; the
// reader keeps a table of the byte offsets of the frames, made by scanning the file for frames
// with the first frame's header or handed in from an earlier scan, so that a read anywhere can
// name the frame to start from.
#pragma once

#include "formats/AudioReader.h"
#include "formats/Quillon32.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

class CMPEGReader : public AudioReader2
{
public:
    explicit CMPEGReader(bool quickOpen = false) : quickOpen_(quickOpen) {}
    ~CMPEGReader() override;

    int32_t frameCount() const { return frameCount_; }
    const std::vector<uint32_t>& frameTable() const { return table_; }
    // Scans the open file for the frames (the first frame's four header bytes, the protection
    // bit aside); the frames found.
    int32_t CountFrames(FILE* file);

protected:
    HRESULT DoProbe(const char* path) override;
    HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                   WorkSimpleCallback* callback) override;
    HRESULT DoClose() override;
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) override;
    HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) override;
    HRESULT DoGetFileTypeInfo(AudioFileTypeInfo* info) override;
    HRESULT DoFindFrameIndex(int64_t position, int32_t* index) override;

private:
    HRESULT OpenStream(const char* path, bool probing);
    void CloseLocked();

    std::mutex lock_;
    Quillon32Client client_;
    const bool quickOpen_;
    bool opened_ = false;
    uint32_t firstFrame_ = 0;
    WAVEFORMATEX format_{};
    int32_t bitrate_ = 0;
    int64_t total_ = 0;
    int64_t fileSize_ = 0;
    int32_t frameCount_ = 0;
    int32_t frameLength_ = 0;
    uint32_t header_ = 0;
    std::vector<uint32_t> table_;
};

// The bit rate (kbit/s) of a header word of the companion: MPEG-1 Layer II, MPEG-2 Layer I and
// II; 0 for the others.
int32_t MpegHeaderBitrate(uint32_t header);
