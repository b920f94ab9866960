// Fade shapes of objects: the bend shape and the cosine shape, applied in place to an object
// block, and the fade, body and tail segments of an object measured in source positions.
// Render thread; float engine.
//
// X is the position in the fade measured from its silent end divided by the fade length
// (0..1), V = volume / 65535, k = bend / 100 (bend clamped to -100..100):
//   bend:   V * X * (1 + k - k * X)
//   cosine: V * ((bend / 200) * (1 - cos(pi * X)) + X * (1 - k))
// Positions and lengths are counted in values (frames x channels): the bend shape and the
// cosine fade-out give both values of a stereo frame the gain of its first value; the cosine
// fade-in evaluates every value at its own index.
#pragma once

#include <cstdint>

struct AutomationCurve;
struct PlayListEntry;

namespace halmora
{
// Object flag bits the fades read.
enum : uint32_t
{
    ObjectFlagCosineFadeIn = 0x2000000,
    ObjectFlagCosineFadeOut = 0x4000000,
};
// Engine flag bits (the object's handle word).
enum : uint32_t
{
    ObjectEngineNoFadeOutShape = 0x8000,
    ObjectEngineNoFadeInShape = 0x10000,
};

// The gain of a fade at X (0..1, from the silent end).
float FadeGain(float x, float volume, int32_t bend, bool cosine);

// Multiplies count values from valueOffset by the shape; fadeLength and position (from the
// fade's start) are in values. A fade-in rises from its start, a fade-out falls towards its end.
void FadeInShape(float* buffer, int32_t valueOffset, const PlayListEntry& object, int32_t fadeLength,
                 int32_t position, int32_t count, int32_t channels);
void FadeOutShape(float* buffer, int32_t valueOffset, const PlayListEntry& object,
                  int32_t fadeLength, int32_t position, int32_t count, int32_t channels);

// The raw kernels: the bend shape between X at the first frame and X at one past the last.
void BendFadeFloat(float* buffer, int32_t count, int32_t channels, int32_t fadeLength,
                   int32_t position, bool fadeIn, float volume, int32_t bend);
void CosineFadeInFloat(float* buffer, int32_t count, int32_t channels, int32_t fadeLength,
                       int32_t position, float volume, int32_t bend);
void CosineFadeOutFloat(float* buffer, int32_t count, int32_t channels, int32_t fadeLength,
                        int32_t position, float volume, int32_t bend);

// 16-bit engine twins. The bend shape runs as a second-order ramp per value with V = volume /
// 65536 (bend 0: a linear ramp in 16.16 fixed point), the cosine shapes truncate toward zero;
// results saturate. volume is 0..65535.
void BendFade16(int16_t* buffer, int32_t count, int32_t length, int32_t position, bool fadeIn,
                int32_t volume, int32_t bend);
void CosineFadeIn16(int16_t* buffer, int32_t count, int32_t channels, int32_t length,
                    int32_t position, int32_t volume, int32_t bend);
void CosineFadeOut16(int16_t* buffer, int32_t count, int32_t channels, int32_t length,
                     int32_t position, int32_t volume, int32_t bend);
void FadeInShape16(int16_t* buffer, int32_t valueOffset, const PlayListEntry& object,
                   int32_t fadeLength, int32_t position, int32_t count, int32_t channels);
void FadeOutShape16(int16_t* buffer, int32_t valueOffset, const PlayListEntry& object,
                    int32_t fadeLength, int32_t position, int32_t count, int32_t channels);

// Custom fade curves (the object's curves of kind 17, fade-in, and 18, fade-out, active with
// curve flag 0x2). Point values are in the curve scale (-32768 silence .. 32767 unity). A
// fade-in curve's positions count from the object's start; a fade-out curve's count back from
// the object's end. Before the first point the fade-in is silent and the fade-out at unity;
// after the last point both move linearly to their far end at the fade length (unity for the
// fade-in, silence for the fade-out).
constexpr int32_t kFadeInCurve = 17;
constexpr int32_t kFadeOutCurve = 18;
constexpr uint32_t kFadeCurveActive = 0x2;
// Applies the curve to frames [from, to) of the fade (frames from the fade's start in time
// order), whose first frame is at buffer; at most countLimit values are touched.
void ApplyObjectFadeCurve(float* buffer, int32_t countLimit, int64_t from, int64_t to, int64_t fadeLength,
                          const PlayListEntry& object, const AutomationCurve* curve, int32_t kind, int32_t channels);

// Segments of ApplyObjectFades.
enum : int32_t
{
    FadeSegmentAll = 0,
    FadeSegmentIn = 1,
    FadeSegmentBody = 2,
    FadeSegmentOut = 3,
    FadeSegmentAfterEnd = 4,
};
// Applies fades and volume to a block whose first frame plays source position sourcePosition:
// the fade-in, the body's volume, the fade-out (when its length is not 0) and silence after the
// object's end. segment 0 or less runs them all.
void ApplyObjectFades(const PlayListEntry& object, float* buffer, int64_t sourcePosition,
                      int32_t frames, int32_t channels, int32_t segment);
} // namespace halmora
