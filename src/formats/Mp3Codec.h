// The MP3 codec library `MP3s_x64` as the MP3 readers and writers use it: its entry points,
// loaded once from the program's module folders, and the MP3 Surround check.
#pragma once

#include "formats/modules/Mp3sApi.h"

#include <cstdint>
#include <string>

namespace halmora::formats
{
struct Mp3sCodec
{
    FH_Mp3sDec_InitFn decInit = nullptr;
    FH_Mp3sDec_InitInfoFn decInitInfo = nullptr;
    FH_Mp3sDec_DecodeFrameFn decDecodeFrame = nullptr;
    FH_Mp3sDec_GetInfoFn decGetInfo = nullptr;
    FH_Mp3sDec_ResetFn decReset = nullptr;
    FH_Mp3sDec_FreeFn decFree = nullptr;
    FH_Mp3sDec_GetSeekPointByPercentFn decSeekPoint = nullptr;
    FH_Mp3sDec_SetEofFn decSetEof = nullptr;
    FH_Mp3sDec_SeekToSampleFn decSeekToSample = nullptr; // optional
    FH_Mp3sEnc_OpenFn encOpen = nullptr;
    FH_Mp3sEnc_InitFn encInit = nullptr;
    FH_Mp3sEnc_EncodeFrameFn encEncodeFrame = nullptr;
    FH_Mp3sEnc_FreeFn encFree = nullptr;
    FH_Mp3sEnc_GetLibraryInfoFn encLibraryInfo = nullptr;
    FH_Mp3sEnc_GetInfoFrameFn encInfoFrame = nullptr; // optional
    std::string path; // where it was loaded from, else where it was looked for

    bool DecoderComplete() const
    {
        return decInit && decInitInfo && decDecodeFrame && decGetInfo && decReset && decFree && decSeekPoint;
    }
    bool EncoderComplete() const { return encOpen && encInit && encEncodeFrame && encFree; }
};

// Loaded on first use; stays loaded until the program ends.
const Mp3sCodec& TheMp3sCodec();

// Shows "<path>\n\nCannot load mp3 codec. Please reinstall!" (once per call).
void ReportMissingMp3Codec();

// Non-zero when the file is an MP3 Surround stream; each out value may be null. The codec has
// no surround decoder, so no stream answers as one; ordinary MP3 files answer 0.
int32_t ProbeMp3SurroundFile(const char* path, int32_t* bitrate, int32_t* sampleRate, int64_t* length);
// 0 while the option "Mp3SurroundSupport" (feature 88) is off; a ".HMP" path is asked about as
// the same name with ".mp3".
int32_t IsMp3SurroundFile(const char* path, int32_t* bitrate, int32_t* sampleRate, int64_t* length);

// The frame count an encoder wrote into the first frame's Xing, Info or VBRI header, searched
// for in `bytes` (the last header found counts); -1 when there is none or it carries no count.
int64_t Mp3HeaderFrameCount(const uint8_t* bytes, int32_t count);

// The byte offset of the audio after a leading ID3v2 tag (one byte before the first frame),
// else 0; `head` holds the file's first `count` bytes.
int64_t SkipId3v2Tag(const uint8_t* head, int32_t count);
} // namespace halmora::formats
