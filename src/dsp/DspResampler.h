// The stream sample-rate converter of the recorder, the export and bounce code, the file
// readers and writers that convert on the fly, and the ASIO host. One converter converts one
// stream (mono, or interleaved stereo) by a ratio r = input rate / output rate that may change
// from block to block; its state carries from call to call.
//
// Four stages per channel: a Butterworth pre-filter (a low-pass at half the output rate when
// the rate goes down), an integer up-sampler (zero stuffing by L = 3 or 20 and a fixed IIR
// low-pass), a read-out at fractional positions by 5-point Lagrange interpolation from a
// 4000-step table, and a Butterworth post-filter (a low-pass at half the input rate when the
// rate goes up).
//
// A converter belongs to the thread that feeds it. Init and Reserve allocate; a call whose
// block fits the reserved scratch allocates nothing (a larger block grows the scratch once).
#pragma once

#include "dsp/DspFilters.h"

#include <cstdint>

namespace halmora
{
struct DspLowpassStage
{
    int32_t autoDesign = 0;     // 1: redesign when the ratio moved far enough
    float threshold = 0.0f;     // relative ratio change that forces a redesign
    int32_t sections = 0;       // biquad sections (4, or 8 for eight-section pre-filters)
    float designedRatio = 0.0f; // 0 before the first design
    DspIIR filter;
    uint8_t active = 0;         // 1 once a real low-pass has been designed
    uint8_t bypass = 0;         // 1 while the input is digital silence
};

// Input frames the fixed-output path may keep over between calls.
constexpr int32_t kDspStashFrames = 1000;

struct DspUpsampler
{
    int32_t factor = 0;       // L
    double ratio = 0.0;       // the ratio of the last call; 0 before the first
    double step = 0.0;        // up-sampled samples per output sample (L x r)
    double base = 0.0;        // up-sampled position of output 0 of the current stretch
    int32_t bufferLength = 0; // L + 4
    float* zeroBuffer = nullptr;
    float* history = nullptr; // the last 4 up-sampled samples followed by the newest L
    float* filterOut = nullptr;
    int64_t outCount = 0;     // outputs since base was anchored
    int64_t produced = -1;    // number of the newest up-sampled sample
    double lastPosition = 0.0; // position of the last output read
    double targetStep = 0.0;  // where a glide ends
    double glideDelta = 0.0;  // step change per output while gliding
    int64_t glideLeft = 0;    // outputs left in the glide
    int32_t stashCount = 0;   // input frames kept over by the fixed-output path
    float stash[kDspStashFrames] = {};
    uint8_t silent = 0;       // 1 while the converter bypasses its filters for silence
    DspIIR filter;
};

struct DspResampler
{
    DspLowpassStage pre[2];
    DspLowpassStage post[2];
    DspUpsampler up[2];
    int32_t crossfade = 0; // 1: smooth post-filter redesigns in the fixed-output path

    // Scratch, memory type 13; grows on demand, never shrinks while the converter lives.
    float* input[2] = {};
    float* output[2] = {};
    float* fadeCopy[2] = {}; // 1024 floats each, for the crossfade
    int32_t inputCapacity = 0;  // floats per channel
    int32_t outputCapacity = 0;
    // Output the caller's maxOut had no room for, interleaved; delivered first next call.
    float* pending = nullptr;
    int32_t pendingFrames = 0;
    int32_t pendingCapacity = 0; // floats

    DspResampler() = default;
    DspResampler(const DspResampler&) = delete;
    DspResampler& operator=(const DspResampler&) = delete;
    ~DspResampler();
};

// highQuality: L = 20, else 3. eightSections: eight-section pre-filters. crossfade: smooth
// post-filter redesigns of the fixed-output path (the ASIO host).
void DspResampler_Init(DspResampler* converter, bool highQuality, bool eightSections, bool crossfade);
void DspResampler_Free(DspResampler* converter);
// Set-up: grows the scratch so that blocks of up to maxFrames input frames (fixed input) or
// output frames (fixed output) at ratios of at least minRatio need no allocation. False when
// memory is short.
bool DspResampler_Reserve(DspResampler* converter, int32_t maxFrames, double minRatio);

// Fixed input: converts exactly `frames` input frames and writes at most maxOut output frames
// to dst; returns the frames written. Output beyond maxOut is kept and written first by the
// next call (nothing is dropped). A ratio of 0.01 or less does nothing and returns 0.
int32_t DspResampler_Process(DspResampler* converter, const float* src, float* dst, int32_t frames,
                             int32_t maxOut, bool mono, double ratio);
// Frames of output kept for the next DspResampler_Process call.
int32_t DspResampler_PendingFrames(const DspResampler* converter);

// Fixed output: writes exactly `frames` output frames to dst and takes
// DspResamplerInputNeeded(frames, ratio, &converter->up[0]) input frames from src; returns that
// count (the caller advances its input by it). Input the run did not need is kept for the next
// call. A ratio of 0.01 or less does nothing and returns 0.
int32_t DspResampler_ProcessToCount(DspResampler* converter, const float* src, float* dst, int32_t frames,
                                    bool mono, double ratio);
// trunc(floor(frames x ratio - stashCount + 2)) in single precision, at least 0.
int32_t DspResamplerInputNeeded(int32_t frames, double ratio, const DspUpsampler* upsampler);

void DspLowpassStage_Init(DspLowpassStage* stage);
// Redesigns when needed and runs the cascade in place; true when it redesigned.
bool DspLowpassStage_Process(float* data, int32_t n, double ratio, DspLowpassStage* stage);
// L = 3 or 20 (any other factor is refused: false).
bool DspUpsampler_Init(DspUpsampler* upsampler, int32_t factor);
} // namespace halmora
