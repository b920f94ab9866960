// Gain ramps, pan and balance kernels of the volume, fade, pan and send stages.
//
// Gain encodings of the callers (converted to float factors inside):
//   pan and balance gains: factor = value * 2^-15 (32768 is unity);
//   volume ramp values:    factor = value * 2^-14 * scale * 2^-16 (16384 and 65536 are unity);
//   pan positions:         -1..1 (a value * 2^-15), with a pan-law depth e in 0..32768.
// Ramps are linear over the block: frame i of n gets start + i * (end - start) / n, so the end
// value is reached one frame after the block. "replace" overwrites, otherwise the result is
// added. Counts are frames unless stated. Source and destination may be the same buffer
// (an in-place scale). Real-time safe; any render thread.
//
// The dispatching kernels take a source value offset and a destination value index (both in
// values) and run in the engine resolution; the *Float kernels work on float buffers only.
#pragma once

#include <cstdint>

namespace halmora
{
// Volume ramp in place. kind 1: count mono values; kind 2: count values forming count / 2
// stereo frames with one factor per frame, an odd last value taking the end factor.
void RampGainFloat(float* buffer, int32_t count, int32_t start, int32_t end, int32_t scale,
                   int32_t kind);
void RampGain(void* buffer, int32_t valueOffset, int32_t count, int32_t start, int32_t end,
              int32_t scale, int32_t kind);

// Second-order ramp on 16-bit values: value[i] *= g, with g starting at a, then g += b and
// b += c per value; results saturate.
void RampGainQuadratic16(int16_t* buffer, int32_t count, float a, float b, float c);

// Mono source into a stereo destination (added): the left side ramped from start to end
// (pan gains, 32768 unity), the right side at unity; PanMonoRightFloat is the mirror.
void PanMonoLeftFloat(const float* source, float* destination, int32_t count, float start,
                      float end);
void PanMonoRightFloat(const float* source, float* destination, int32_t count, float start,
                       float end);

// Pan-law gains on the 32768 = unity scale for a position t in -1..1 and a law depth e:
// the centre gives both channels 32768 - e, the extremes 32768 and 0.
void PanLawGains(float t, int32_t depth, float* left, float* right);

// Stereo source into a stereo destination, left ramping l0 -> l1 and right r0 -> r1 (pan gains,
// 32768 unity); replace when `replace` is not 0. The 16-bit twin truncates and saturates.
void RampStereoGains(const float* source, float* destination, int32_t count, float l0, float l1,
                     float r0, float r1, int32_t replace);
// The same for the x86-64 baseline only, for tests against the dispatched kernel.
void RampStereoGainsPlain(const float* source, float* destination, int32_t count, float l0, float l1,
                          float r0, float r1, int32_t replace);
void RampStereoGains16(const int16_t* source, int16_t* destination, int32_t count, float l0,
                       float l1, float r0, float r1, int32_t replace);

// Ramped balance of a stereo source: left ramped start -> end, right passed (or the mirror);
// replace when `replace` is not 0.
void BalanceLeftFloat(const float* source, float* destination, int32_t count, float start,
                      float end, int32_t replace);
void BalanceRightFloat(const float* source, float* destination, int32_t count, float start,
                       float end, int32_t replace);

// Dispatching balance with start and end pan values a and b (0..65535, centre 32768): without
// law (e = 0) the plain balance kernel; with law the pan-law gains at both ends ramped by
// RampStereoGains. shift (c) shifts 16-bit source values right in the plain balance kernels;
// float ignores it.
void BalanceLeft(const void* source, int32_t valueOffset, void* destination, int32_t valueIndex,
                 int32_t count, int32_t a, int32_t b, int32_t shift, int32_t replace, int32_t law);
void BalanceRight(const void* source, int32_t valueOffset, void* destination, int32_t valueIndex,
                  int32_t count, int32_t a, int32_t b, int32_t shift, int32_t replace, int32_t law);

// Constant stereo pan p (-32768..32767): with a law the pan-law gains; without, the balance
// kernels (32768 + p on the right for p < 0, 32768 - p on the left for p > 0), and a plain copy
// or add at the centre (nothing when source and destination are the same buffer). shift as for
// the balance kernels.
void PanStereo(const void* source, int32_t valueOffset, void* destination, int32_t valueIndex,
               int32_t count, int32_t pan, int32_t shift, int32_t replace, int32_t law);

// Float resolution only (nothing in 16-bit): adds one channel of a stereo source (the left when
// leftSource, else the right) into both destination channels with pan-law gains ramped from the
// start to the end position (-1..1).
void PanPositionSegment(const float* source, int32_t valueOffset, float* destination,
                        int32_t valueIndex, int32_t count, float startPosition, float endPosition,
                        int32_t law, bool leftSource);

// Float: destination[2i] = source[2i] * ramp(startFactor, endFactor), or added; the offsets
// select the channel.
void GainSegment(const float* source, int32_t valueOffset, float* destination, int32_t valueIndex,
                 int32_t count, float startFactor, float endFactor, bool replace);
} // namespace halmora
