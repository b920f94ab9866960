// The FLAC reader over libFLAC++'s file decoder. Files of up to 16 bits are delivered as 16-bit
// PCM (shallower depths shifted up), deeper files as 32-bit floats (full scale +-1). The file's
// Vorbis comments come with the format record as its tag list (markers and loop data, see
// CommentMarkers.h).
//
// Threads: see AudioReader.h; reads are serialised by the reader's own lock. The output buffer
// is sized from STREAMINFO when the file opens, so reads allocate nothing.
#pragma once

#include "formats/AudioReader.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CFlacReader_Kernel;

class CFlacReader : public AudioReader2
{
public:
    CFlacReader();
    ~CFlacReader() override;

protected:
    HRESULT DoProbe(const char* path) override;
    HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                   WorkSimpleCallback* callback) override;
    HRESULT DoClose() override;
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) override;
    HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) override;

private:
    std::string OpenStream(const char* path);

    std::unique_ptr<CFlacReader_Kernel> kernel_;
    std::mutex lock_;
    int64_t position_ = 0;
    WAVEFORMATEX native_{};
};
