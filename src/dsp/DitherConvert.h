// Float samples (full scale -1..+1) to the integer words of devices and files, with the
// selected dither (dsp/Dither.h) and the smart-dither gate; a bounce in progress may force no
// dither or triangular dither (dsp/BounceState.h). The file formats' writers and readers convert
// through a dither pair of their own (FileDither).
//
// Counts are sample counts (twice the frames for stereo). Values beyond full scale are clipped,
// never wrapped. Every converter runs on the thread that converts the block and does nothing
// for a count below 1 or a null buffer.
#pragma once

#include "dsp/Dither.h"

#include <cstdint>
#include <memory>

namespace halmora
{
// Smart-dither threshold in dB (setting `SmartDitherAutoBlackThreshold`, default -210): 0 or
// above means -210, otherwise clamped to -210..-90. Main thread.
void SetSmartDitherThreshold(float db);

// mode > 0 forces no dither; mode < 0 turns the POW-r types into triangular dither; 0 keeps the
// selected type. A bounce in progress may force none or triangular first. noise may be null
// (then the calling thread's own generator places the blocks).
// gateState (may be null) applies the smart-dither gate when the dither type is above 1.
void FloatTo16BitDithered(int16_t* destination, const float* source, int32_t count,
                          CPOWrDither* left, CPOWrDither* right, int32_t* gateState, int32_t mode,
                          DitherNoise* noise);
void FloatTo24BitDithered(uint8_t* destination, const float* source, int32_t destinationOffset,
                          int32_t sourceOffset, int32_t count, CPOWrDither* left,
                          CPOWrDither* right, int32_t mode, DitherNoise* noise);
// 31 significant bits: computed at the 2^30 scale, clipped and doubled (lowest bit always 0).
void FloatTo32BitDithered(int32_t* destination, const float* source, int32_t destinationOffset,
                          int32_t sourceOffset, int32_t count, CPOWrDither* left,
                          CPOWrDither* right, int32_t mode, DitherNoise* noise);
// Unsigned 8-bit, 128 is zero.
void FloatTo8BitDithered(uint8_t* destination, const float* source, int32_t count,
                         CPOWrDither* left, CPOWrDither* right, DitherNoise* noise);

// The dither of a file writer's or reader's integer words: the output dither pair for the
// file's bits and rate (the right one only for more than one channel; both absent unless a
// POW-r type is selected). Owned by the one thread that converts that file.
struct FileDither
{
    std::unique_ptr<CPOWrDither> left, right;
    ~FileDither();
};
std::unique_ptr<FileDither> MakeFileDither(int32_t bits, int32_t sampleRate, int32_t channels);
// Interleaved floats to 16-bit, packed 24-bit and 32-bit words with the file's dither (null:
// the selected dither without a POW-r pair).
void FileFloatTo16(FileDither* dither, int16_t* destination, const float* source, int32_t count);
void FileFloatTo24(FileDither* dither, uint8_t* destination, const float* source, int32_t count);
void FileFloatTo32(FileDither* dither, int32_t* destination, const float* source, int32_t count);
} // namespace halmora
