// Block-buffer primitives of the render path: the flag-driven copy-and-mix routine, plain add
// kernels, silence tests, inversion, channel swap, reversal and clip counting.
//
// Buffers are interleaved stereo (left, right) unless a call says mono. In float resolution a
// value is a float with full scale +-1.0; in 16-bit resolution an int16_t. Every function is
// real-time safe (no allocation, no lock) and does nothing on a missing buffer or a count
// below 1. Any render thread may call them; they touch only the buffers they are given and
// the display-only clip counters of EngineFormat.h.
#pragma once

#include <cstdint>

namespace halmora
{
// Flag word of MixSampleBuffer.
enum : uint32_t
{
    MixReplace = 0x1,       // overwrite the destination instead of adding
    MixNoDstOffset = 0x4,   // destination already points at the first frame
    MixNoSrcOffset = 0x8,   // source already points at the first frame
    MixMonoToLeft = 0x10,   // mono source into the left channel
    MixInvert = 0x40,       // negate the gain
    MixMonoToRight = 0x100, // mono source into the right channel
    MixMonoToBoth = 0x110,  // mono source into both channels
    MixValueCount = 0x200,  // offset and count are values of mono buffers, not frames
    MixForceFloat = 0x400,  // float buffers whatever the engine resolution
    MixStereoToMono = 0x800, // mono destination: mean of the source frame's two values
    MixLeftToMono = 0x1000,  // mono destination: the source frame's left value
};

// Gains within this distance of 1.0 count as unity.
constexpr float kUnityGainTolerance = 1e-6f;

// The general copy-and-mix primitive, in the engine resolution (or float with MixForceFloat).
// offset and count are frames (values with MixValueCount); valueIndex is an extra destination
// offset in values that only the 16-bit resolution applies. A mono source is read from its
// frame offset. Does nothing when the buffers are the same, for MixValueCount with a mono-source
// flag, or for a count below 1. 16-bit sums saturate; saturated scaled sums are counted.
void MixSampleBuffer(void* dst, const void* src, int32_t offset, int32_t count, int32_t valueIndex,
                     uint32_t flags, float gain);

// dst[i] += src[i] and dst[i] += gain * src[i] over count float values (ranges may overlap
// only when they are identical).
void MixBufferAdd(float* dst, const float* src, int32_t count);
void MixBufferAddScaled(float* dst, const float* src, int32_t count, float gain);
// The same sums into a cleared buffer without clearing it first: dst[i] = 0 + src[i] and
// dst[i] = 0 + gain * src[i], which keeps the bits of a clear-then-add (a negative zero becomes
// a positive one).
void MixBufferAddToZero(float* dst, const float* src, int32_t count);
void MixBufferAddScaledToZero(float* dst, const float* src, int32_t count, float gain);

// Copies valid frames of an engine channel buffer (stereo, engine resolution) into a block
// buffer at a frame offset: n = min(count, validFrames) frames at unity gain, replacing when
// *filled is 0 and adding otherwise; a mono track's destination is mono and takes the mean of
// both sides. When *filled was 0 it becomes n; when n < count the rest of the request is zeroed
// and *filled becomes count. Returns n, or 0 for a missing or empty channel buffer.
int32_t MixChannelBufferInto(bool monoTrack, void* dst, int32_t offset, int32_t count,
                             int32_t* filled, const void* channelData, int32_t validFrames);

// Silence tests look only at the exponent field of each float.
// IsBlockSilent: count values, one every stride + 1 values; silent below 2^-15 (the bounce).
bool IsBlockSilent(const float* buffer, int32_t count, int32_t stride);
// IsBufferSilentEngine: the same walk against the engine threshold of EngineFormat.h.
bool IsBufferSilentEngine(const float* buffer, int32_t count, int32_t stride);
// IsBlockSilentEngine: false unless kind is 2 (stereo); tests count frames from a frame
// offset, in float resolution against the engine threshold, in 16-bit resolution for zeros.
bool IsBlockSilentEngine(const void* buffer, int32_t kind, int32_t count, int32_t offset);

// One extra channel of a multichannel track as the silence test sees it.
struct ChannelBufferView
{
    const float* data = nullptr;
    int32_t validFrames = 0; // 0: the buffer holds nothing this block and is not tested
};
// True when every channel with valid frames is silent over min(count, lowest valid count).
bool AreTrackInputsSilent(const ChannelBufferView* channels, int32_t channelCount, int32_t count);

// Scales count values from a value offset by gain / 65535 (gain 0..65535) in the engine
// resolution; 65535 leaves the buffer alone, 0 clears it.
void ScaleBlock(void* buffer, int32_t valueOffset, int32_t count, int32_t gain);
void ScaleBlockFloat(float* buffer, int32_t count, float gain);

// Negates count values from a value offset in the engine resolution (-32768 becomes 32767).
void InvertBlock(void* buffer, int32_t valueOffset, int32_t count);
// Negates the left value of count stereo float frames.
void InvertLeftChannel(float* buffer, int32_t count);

// Exchanges left and right of count frames.
void SwapStereoChannels(float* buffer, int32_t count);
void SwapStereoChannels16(int16_t* buffer, int32_t count);

// 16-bit balance of count stereo frames with balance -1..1; both sides get 0.6 at the centre.
void ApplyBalance16(int16_t* buffer, int32_t count, float balance);

// Adds count / 2 stereo pairs with 16-bit saturation; the destination steps stride / 2 + 1
// pairs per pair (stride 0: contiguous).
void AddSaturating16(int16_t* dst, const int16_t* src, int32_t count, int32_t stride);

// Counts the sums dst + (G * src >> 15), G = gain * 32768, over 2 * count values that leave
// the 16-bit range, into the mix clip counter; returns the number counted. Changes nothing.
int32_t CountClips16(const int16_t* dst, const int16_t* src, int32_t count, float gain);

// Reverses count frames in place. Sample format 0 = 16-bit, 4 = packed 24-bit, 5 and 16 =
// 32-bit; kind 1 mono or 2 stereo; anything else does nothing.
void ReverseSamples(int32_t sampleFormat, void* buffer, int32_t count, int32_t kind);
// Reverses count frames from frame `first` of a render buffer of `channels` channels in the
// engine resolution; frame sizes other than 2, 4 and 8 bytes are left alone.
void ReverseRenderedSpan(void* buffer, int32_t first, int32_t count, int32_t channels);

// Sets NaN, infinite and tiny values (magnitude below 2^-47, denormals included) of count
// values, one every `stride` values, to 0. Returns the number of values that are 0 afterwards
// (zeros found plus values cleaned), so count means the block is silent.
int32_t CleanFloatBlock(float* values, int32_t count, int32_t stride);
// The same clean of count contiguous values, for callers that do not need the count of zeros.
void CleanFloatValues(float* values, int32_t count);

// The same kernels built for the x86-64 baseline only, whatever the processor: tests hold the
// dispatched kernels above against these, bit for bit.
int32_t CleanFloatBlockPlain(float* values, int32_t count, int32_t stride);
void CleanFloatValuesPlain(float* values, int32_t count);
void ScaleBlockFloatPlain(float* buffer, int32_t count, float gain);
void MixBufferAddPlain(float* dst, const float* src, int32_t count);
void MixBufferAddScaledPlain(float* dst, const float* src, int32_t count, float gain);
void MixBufferAddToZeroPlain(float* dst, const float* src, int32_t count);
void MixBufferAddScaledToZeroPlain(float* dst, const float* src, int32_t count, float gain);
} // namespace halmora
