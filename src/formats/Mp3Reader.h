// The MP3 reader over the codec library `MP3s_x64` (Mp3Codec.h): decodes MP3 files in process
// and delivers 16-bit PCM of one or two channels. It keeps two decoder states, one for the
// disk-cache thread and one for every other thread, so that streaming and other reads of the
// same file do not disturb each other's position; each state has its own lock.
//
// A read at the frame where the previous one ended goes on decoding; a read elsewhere seeks:
// sample-exact where the codec offers it, else to the codec's seek point for that share of the
// stream, one MPEG frame early, dropping the first two decoded frames (within a frame).
#pragma once

#include "formats/AudioReader.h"

#include <array>
#include <cstdint>
#include <memory>

class CFHMP3Reader : public AudioReader2
{
public:
    CFHMP3Reader();
    ~CFHMP3Reader() override;

    static constexpr int32_t kInputBytes = 32768;
    static constexpr int32_t kStagingSamples = 8192;

protected:
    HRESULT DoProbe(const char* path) override;
    HRESULT DoOpen(const char* path, const ReaderOpenOptions* options, uint32_t flags,
                   WorkSimpleCallback* callback) override;
    HRESULT DoClose() override;
    HRESULT DoGetFormat(AudioFormatInfo* info, uint32_t detail) override;
    HRESULT DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t extra) override;

private:
    struct State;
    std::array<std::unique_ptr<State>, 2> states_; // [0] the disk-cache thread, [1] the others
    int32_t bitrate_ = 0;
    int32_t channelMode_ = 0;
    int32_t channels_ = 0;
    int32_t sampleRate_ = 0;
    int64_t length_ = 0;
    bool lengthCounted_ = false;
    bool surround_ = false;
    bool open_ = false;
};

// The own-decoder MP3 reader (alternative, or forced by the caller) or the companion process's.
AudioReader2* CreateMp3Reader(bool ownDecoder);
