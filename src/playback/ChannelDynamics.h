// Dynamics (compressor, expander, gate and limiter laws in one loop) and the distortion
// waveshaper of a mixer channel or an object, on float blocks (full scale +-1) and 16-bit blocks.
#pragma once

#include "dsp/DynamicsParams.h"

#include <cstdint>

namespace halmora
{
// Render thread. Dynamics over 2 x frames interleaved float samples.
void DynamicsStereo(DynamicsParams& params, float* block, int32_t frames);
// The same over `samples` values of 1 or 2 channels; a mono block runs with segment, countdown,
// attack and release halved (the section is prepared for two channels).
void DynamicsFloat(DynamicsParams& params, float* block, int32_t samples, int32_t channels);
// The 16-bit twin on a stereo block; clipped samples go to the gain-stage clip counter.
void Dynamics16(DynamicsParams& params, int16_t* block, int32_t frames);

// Waveshaper through a table of 32768 16-bit values (index 32767 is full scale); does nothing
// without a table or with amount 0. Mono blocks process frames samples, stereo 2 x frames.
void DistortionFloat(const int16_t* table, int32_t amount, float* block, int32_t frames,
                     int32_t channels);
void Distortion16(const int16_t* table, int32_t amount, int16_t* block, int32_t frames,
                  int32_t channels);
} // namespace halmora
