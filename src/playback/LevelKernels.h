// Small gain, crossfeed, channel-clear and peak kernels of the track renderer and the channel
// steps. Real-time safe; any render thread. Counts are samples or frames as stated.
#pragma once

#include <cstdint>

namespace halmora
{
// Multiplies `count` samples, one every `stride` values (stride below 1 means 1).
void ScaleFloat(float* block, int32_t count, float factor, int32_t stride);
// x * factor / 65536 (65536 = unity) on `count` samples one every `stride` values, clipped to
// 16 bits; clipped samples go to the gain-stage clip counter.
void ScaleFixed16(int16_t* block, int32_t count, int32_t factor, int32_t stride);

// Crossfeed of stereo frames `stride` values apart (below 2 means 2), both sides from the old
// values: L' = L + p * R / 100, R' = R + p * L / 100.
void CrossfeedFloat(float* block, int32_t frames, float percent, int32_t stride);
// L' = L + (c * R >> 15), R' = (c * L >> 15) + R with c clamped to -32768..32767; clipped
// samples are counted.
void Crossfeed16(int16_t* block, int32_t frames, int32_t amount, int32_t stride);

// Writes 0 into one channel of every frame of an interleaved engine buffer whose frames are
// frameBytes long, in the engine resolution.
void ClearEngineChannel(void* buffer, int32_t channel, int32_t frames, int32_t frameBytes);

// Peaks on the 16-bit scale (32768 is full scale) in both resolutions. The stored peaks are
// raised to the block's largest magnitudes; fewer than 2 frames leave them unchanged.
void PeakStereoFloat(const float* block, int32_t frames, float* left, float* right);
void PeakMonoFloat(const float* block, int32_t count, float* peak);
void PeakStereoFloatInt(const float* block, int32_t frames, int32_t* left, int32_t* right);
// 16-bit frames `stride` values apart (below 2 means 2); -32768 counts as 32767.
void PeakStereo16(const int16_t* block, int32_t frames, int32_t* left, int32_t* right, int32_t stride);
// Dispatches on the engine resolution.
void PeakStereoByFormat(const void* block, int32_t frames, int32_t* left, int32_t* right);
} // namespace halmora
