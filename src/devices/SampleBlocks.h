// Small routines on blocks of samples for the render engine, the bounce, the recording path
// and the import: pan and balance, gain ramps, phase inversion, interleaving, widening to 16
// bits, peaks and varispeed by linear interpolation. They allocate nothing and keep no state
// but the two overload counters and the record path's varispeed states.
//
// Formats: 16-bit integers; 24-bit packed little-endian (its 16-bit value is its upper two
// bytes); 32-bit integers (16-bit value: value / 65536 toward zero); floats at full scale
// +-32768. Stereo blocks are interleaved left, right. A count is of samples over all
// channels unless frames are named. Pan: a Q15 number, 0 centre, positive attenuates the
// left side by g = 32768 - pan, negative the right by g = 32768 + pan; 32767 and -32768 write
// only one side. `overwrite` non-zero stores, zero adds. `shift` shifts each source sample
// right first.
//
// Threads: any; the render and device threads call them per block.
#pragma once

#include <cstdint>

namespace halmora
{
// ---- overload counters: samples clipped by the saturating routines, left (even) / right ----
void GetOverloadCounts(int32_t* left, int32_t* right);
void ClearOverloadCounts();

// ---- pan and balance, 16-bit ----------------------------------------------------------------
void PanMono16(const int16_t* source, int16_t* target, int32_t count, int32_t pan, int32_t shift, int32_t overwrite);
void PanMono16Centre(const int16_t* source, int16_t* target, int32_t frames, int32_t shift, int32_t overwrite);
void PanMono16AttenuateLeft(const int16_t* source, int16_t* target, int32_t frames, int32_t g, int32_t shift,
                            int32_t overwrite);
void PanMono16AttenuateRight(const int16_t* source, int16_t* target, int32_t frames, int32_t g, int32_t shift,
                             int32_t overwrite);
// side 0 writes only the left, 1 only the right.
void PanMono16OneSide(const int16_t* source, int16_t* target, int32_t frames, int32_t side, int32_t shift,
                      int32_t overwrite);
// The attenuated side's Q15 factor goes from start to end over the frames.
void PanMono16RampLeft(const int16_t* source, int16_t* target, int32_t frames, int32_t start, int32_t end,
                       int32_t shift, int32_t overwrite);
void PanMono16RampRight(const int16_t* source, int16_t* target, int32_t frames, int32_t start, int32_t end,
                        int32_t shift, int32_t overwrite);
void BalanceStereo16(const int16_t* source, int16_t* target, int32_t count, int32_t pan, int32_t shift,
                     int32_t overwrite);
void BalanceStereo16Copy(const int16_t* source, int16_t* target, int32_t count, int32_t shift, int32_t overwrite);
void BalanceStereo16RampLeft(const int16_t* source, int16_t* target, int32_t frames, int32_t start, int32_t end,
                             int32_t shift, int32_t overwrite);
void BalanceStereo16RampRight(const int16_t* source, int16_t* target, int32_t frames, int32_t start, int32_t end,
                              int32_t shift, int32_t overwrite);
// Left and right gains, each x 2^-15; 16-bit results truncated, not saturated. The source may be
// the target.
void StereoGain16(const int16_t* source, int16_t* target, int32_t count, int32_t leftGain, int32_t rightGain,
                  int32_t overwrite);
void StereoToDualMono16(int16_t* block, int32_t count);

// ---- float ----------------------------------------------------------------------------------
// Adds; pan as above.
void PanMonoFloat(const float* source, float* target, int32_t count, int32_t pan);
// pan in Q15 units; below 1e-6 in magnitude it is the centre. Source may be the target.
void BalanceStereoFloat(const float* source, float* target, int32_t count, float pan, int32_t overwrite);
void CopyOrAddStereoFloat(const float* source, float* target, int32_t count, int32_t overwrite);
void StereoGainFloat(const float* source, float* target, int32_t count, int32_t leftGain, int32_t rightGain,
                     int32_t overwrite);

// ---- gains in place (Q16, 65536 = unity) ------------------------------------------------------
int64_t GainRamp16(int16_t* block, int32_t count, int32_t start, int32_t end);
int64_t GainRamp24(uint8_t* block, int32_t count, int32_t start, int32_t end);
int64_t GainRamp32(int32_t* block, int32_t count, int32_t start, int32_t end);
// The gains first x factor / 16384 (Q14).
int64_t GainRampScaled16(int16_t* block, int32_t count, int32_t start, int32_t end, int32_t factor);
int64_t GainRampScaled24(uint8_t* block, int32_t count, int32_t start, int32_t end, int32_t factor);
int64_t GainRampScaled32(int32_t* block, int32_t count, int32_t start, int32_t end, int32_t factor);
void ApplyGain16(int16_t* block, int32_t count, int32_t gain);
void InvertPhase16(int16_t* block, int32_t count);
void InvertPhaseLeft16(int16_t* block, int32_t count);
void InvertPhase16Block(int16_t* block, int32_t count);
void InvertPhaseLeft16Block(int16_t* block, int32_t count);

// ---- interleaving ---------------------------------------------------------------------------
void Interleave16(const int16_t* left, const int16_t* right, int16_t* stereo, int32_t frames);
void Deinterleave16(const int16_t* stereo, int16_t* left, int16_t* right, int32_t frames);
void InterleaveStereo16(const int16_t* left, const int16_t* right, int16_t* stereo, int32_t count);
void DeinterleaveStereo16(const int16_t* stereo, int16_t* left, int16_t* right, int32_t count);
void InterleaveBigEndian16(const uint8_t* left, const uint8_t* right, int16_t* stereo, int32_t count);
void Interleave32(const int32_t* left, const int32_t* right, int32_t* stereo, int32_t count);
void Deinterleave32(const int32_t* stereo, int32_t* left, int32_t* right, int32_t count);

// ---- widening and peaks -----------------------------------------------------------------------
void Signed8To16(const int8_t* source, int16_t* target, int32_t count, int32_t bits);
void Unsigned8To16(const uint8_t* source, int16_t* target, int32_t count, int32_t bits);
void PackedBitsTo16(const int16_t* source, int16_t* target, int32_t count, int32_t bits);
int16_t Peak16(const int16_t* block, int32_t count, int16_t* maximum, int16_t* minimum);
int16_t Peak24(const uint8_t* block, int32_t count, int16_t* maximum, int16_t* minimum);
int16_t Peak32(const int32_t* block, int32_t count, int16_t* maximum, int16_t* minimum);
void StereoPeaks24(const uint8_t* block, int32_t frames, int16_t* leftMax, int16_t* leftMin, int16_t* rightMax,
                   int16_t* rightMin);
void StereoPeaks32(const int32_t* block, int32_t frames, int16_t* leftMax, int16_t* leftMin, int16_t* rightMax,
                   int16_t* rightMin);

// ---- varispeed --------------------------------------------------------------------------------
// One stream: the read and write positions, the 16-bit fraction between two source frames and
// the last source frame passed. Consecutive calls continue the stream.
struct VarispeedState
{
    const void* source = nullptr;
    void* target = nullptr;
    int32_t fraction = 0;
    int32_t previous[2] = {};
    float previousFloat[2] = {};
};
// `count` output frames; increment 65536 = the source speed.
void Varispeed16Mono(VarispeedState* state, int32_t count, int32_t increment);
void Varispeed16Stereo(VarispeedState* state, int32_t count, int32_t increment);
void Varispeed24Mono(VarispeedState* state, int32_t count, int32_t increment);
void Varispeed24Stereo(VarispeedState* state, int32_t count, int32_t increment);
void Varispeed32Mono(VarispeedState* state, int32_t count, int32_t increment);
void Varispeed32Stereo(VarispeedState* state, int32_t count, int32_t increment);
void VarispeedFloatMono(VarispeedState* state, int32_t count, int32_t increment);
void VarispeedFloatStereo(VarispeedState* state, int32_t count, int32_t increment);
// The record path's streams (one for 16-bit, one shared by 24 and 32 bits): count output
// frames of `divisor` channels (2 stereo, else mono) at ratio; returns the source frames
// consumed. Stereo or mono by the divisor; 0 for counts below 1.
int32_t RecordVarispeed16(void* target, const void* source, int32_t count, double ratio, int32_t divisor);
int32_t RecordVarispeed24(void* target, const void* source, int32_t count, double ratio, int32_t divisor);
int32_t RecordVarispeed32(void* target, const void* source, int32_t count, double ratio, int32_t divisor);
} // namespace halmora
