// The entry points of the MP3 codec library `MP3s_x64`, loaded by name from the program's
// module folder: a decoder (over libmpg123) that takes MP3 bytes and gives interleaved floats,
// and an encoder (over libmp3lame) that takes interleaved floats and gives MP3 bytes. Plain C
// calls; a handle is used by one thread at a time. The 5.1 surround extension has no codec here:
// the encoder refuses 6 channels and the decoder never reports a surround stream.
#pragma once

#include <cstdint>

extern "C"
{
struct Mp3sDecoder; // opaque
struct Mp3sEncoder; // opaque

// Results of the decoder calls.
constexpr int32_t kMp3sOk = 0;
constexpr int32_t kMp3sFailed = 1;
constexpr int32_t kMp3sNeedMore = 2;   // nothing produced: more input is wanted
constexpr int32_t kMp3sEndOfStream = 15;

// The information record of FH_Mp3sDec_GetInfo (44 bytes).
struct Mp3sDecInfo
{
    int32_t bitrate;     // bit/s
    int32_t channelMode; // 1 mono, 0 stereo, 2 joint stereo, 3 dual channel
    int32_t channels;
    int32_t sampleRate;
    int32_t durationMs;
    // Exact sample frames when the stream tells them (encoder delay and padding removed), else
    // 0; two halves so that the record keeps its 44 bytes without padding.
    uint32_t framesLow;
    uint32_t framesHigh;
    int32_t mpegLayer;
    int32_t streamMode;  // 0 plain MPEG audio (surround streams would be 1 or 12)
    int32_t reserved[2];
};
static_assert(sizeof(Mp3sDecInfo) == 44, "information record layout");

// mode: 0 (up to two channels) or 6 (surround). 0 and a handle on success.
using FH_Mp3sDec_InitFn = int32_t (*)(Mp3sDecoder** handle, int32_t mode);
// Reads the stream's format from its first bytes; totalBytes: the audio bytes of the file (for
// the length of streams without a length header). probe: 1 when only asking. 0 on success. The
// decoder is left ready for decoding from the first byte given here.
using FH_Mp3sDec_InitInfoFn = int32_t (*)(Mp3sDecoder* handle, const uint8_t* data, int32_t count, int64_t totalBytes,
                                          int32_t probe, int32_t reserved);
// Copies the information into `result` (at least 44 bytes) and returns it.
using FH_Mp3sDec_GetInfoFn = Mp3sDecInfo* (*)(Mp3sDecInfo* result, Mp3sDecoder* handle);
// Decodes: takes some of `input` (*consumed) and gives up to `capacity` interleaved floats
// (*produced). kMp3sOk when it consumed or produced, kMp3sNeedMore when it wants more input,
// kMp3sEndOfStream after SetEof once everything is out, kMp3sFailed on a broken decoder.
using FH_Mp3sDec_DecodeFrameFn = int32_t (*)(Mp3sDecoder* handle, const uint8_t* input, int32_t inputBytes,
                                             int32_t* consumed, float* output, int32_t capacity, int32_t* produced,
                                             int32_t* extra, void* reserved1, void* reserved2, uint8_t* aux,
                                             int32_t* auxCapacity);
// The byte offset (from the audio start) at which decoding for that share of the stream starts.
using FH_Mp3sDec_GetSeekPointByPercentFn = int64_t (*)(Mp3sDecoder* handle, float percent);
// Prepares a sample-exact seek: *feedOffset is the byte offset (from the audio start) from
// which the caller feeds on; the decoder then skips to `sample` itself. 0 on success.
using FH_Mp3sDec_SeekToSampleFn = int32_t (*)(Mp3sDecoder* handle, int64_t sample, int64_t* feedOffset);
// Forgets buffered input and output: ready for input at a new position.
using FH_Mp3sDec_ResetFn = int32_t (*)(Mp3sDecoder* handle);
// No more input follows.
using FH_Mp3sDec_SetEofFn = int32_t (*)(Mp3sDecoder* handle);
using FH_Mp3sDec_FreeFn = void (*)(Mp3sDecoder** handle);

// bitrate in bit/s (0: variable, with vbrLevel 1 best .. 5); 0 and a handle on success.
using FH_Mp3sEnc_OpenFn = int32_t (*)(Mp3sEncoder** handle, int32_t sampleRate, int32_t bitrate, int32_t channels,
                                      int32_t highQuality, int32_t vbrLevel);
// *blockSize: the input samples (all channels) one frame takes.
using FH_Mp3sEnc_InitFn = int32_t (*)(Mp3sEncoder* handle, int32_t* blockSize);
// Encodes the whole blocks of `input` (*samples in); *samples out: the samples left at the end,
// not consumed. Fewer samples than a block are encoded padded (the end of the stream); a call
// with none drains the encoder. At most `capacity` bytes go out per call (*bytes); more wait for
// the next call. 0 on success.
using FH_Mp3sEnc_EncodeFrameFn = int32_t (*)(Mp3sEncoder* handle, const float* input, int32_t* samples,
                                             const int32_t* blockSize, int32_t capacity, uint8_t* output,
                                             int32_t* bytes);
using FH_Mp3sEnc_FreeFn = void (*)(Mp3sEncoder* handle);
using FH_Mp3sEnc_GetLibraryInfoFn = const char* (*)();
// After the last drain: the stream's first frame rewritten with its length and gapless
// information (it replaces the file's first `*bytes` bytes); 0 when there is none.
using FH_Mp3sEnc_GetInfoFrameFn = int32_t (*)(Mp3sEncoder* handle, uint8_t* output, int32_t capacity, int32_t* bytes);
}

namespace halmora::formats
{
constexpr const char* kMp3sLibraryName = "MP3s_x64.so";
constexpr int32_t kMp3sInfoBytes = 44;
} // namespace halmora::formats
