// Conversions of interleaved little-endian sample blocks and their peaks. Pure functions,
// re-entrant, no allocation: safe on real-time threads.
#pragma once

#include <cstdint>

// n samples; runs from the last sample to the first, so out may start at the address of in.
void Int16ToFloat(float* out, const int16_t* in, int32_t n);
// bytes / 3 samples of three bytes, least significant first.
void Int24ToFloat(float* out, const uint8_t* in, int32_t bytes);
// count stored values of a sample (format 1 signed 8-bit, 2 signed 16-bit, 4 float bytes each)
// as floats of full scale +-1, the values the sample pointer's value reads give. The render's
// source reads and the disk cache use it; built for AVX2 beside the baseline (same bits).
void StoredValuesToFloat(float* out, const uint8_t* stored, int32_t count, int32_t format);
// bytes / 4 samples.
void Int32ToFloat(float* out, const int32_t* in, int32_t bytes);
// Interleaved stereo into two float channels; whole frames of the byte length only.
void SplitStereo24ToFloat(float* left, float* right, const uint8_t* in, int32_t bytes);
void SplitStereo32ToFloat(float* left, float* right, const int32_t* in, int32_t bytes);
// The upper 16 bits of bytes / 4 32-bit values.
void TakeHighWords(int16_t* out, const int32_t* in, int32_t bytes);
// In place from the end: the n 32-bit (or float) values at start.. go twice each to 2*start..
void DuplicateMonoToStereo32(uint32_t* buffer, int32_t n, int32_t start);
void DuplicateMonoToStereo16(int16_t* buffer, int32_t n);

// Modes of StereoToMono16; STEREOTOMONO_TO_BOTH writes the result to both channels of an
// interleaved stereo output instead of a mono output.
constexpr int32_t STEREOTOMONO_LEFT = 1;
constexpr int32_t STEREOTOMONO_RIGHT = 2;
constexpr int32_t STEREOTOMONO_AVERAGE = 3;
constexpr int32_t STEREOTOMONO_SUM = 6;       // kept to 16 bits, no clipping
constexpr int32_t STEREOTOMONO_HALF_DIFF = 7; // (left - right) / 2
constexpr int32_t STEREOTOMONO_TO_BOTH = 0x10000;
void StereoToMono16(int16_t* out, const int16_t* in, int32_t frames, int32_t mode);

float PeakOfFloatBlock(const float* samples, int32_t n);
int32_t PeakOfInt16Block(const int16_t* samples, int32_t n);
// length counts 16-bit values (two per frame). All four outputs are always written.
void StereoMinMax16(const int16_t* block, int32_t length, int32_t* maxLeft, int32_t* minLeft,
                    int32_t* maxRight, int32_t* minRight);
// Returns the right peak; an empty block gives 32767 for both channels.
int32_t PeakOfStereo16(const int16_t* block, int32_t length, int32_t* left, int32_t* right);
// Peaks of the upper 16 bits per channel; length is the byte length of one channel.
void PeakOfStereo24(const uint8_t* block, int32_t length, int32_t* left, int32_t* right);
void PeakOfStereo32(const int32_t* block, int32_t length, int32_t* left, int32_t* right);
