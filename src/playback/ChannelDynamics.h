// Dynamics (compressor, expander, gate and limiter laws in one loop) and the distortion
// waveshaper of a mixer channel or an object, on float blocks (full scale +-1) and 16-bit blocks.
#pragma once

#include <cstdint>

namespace halmora
{
// Settings and run-time state of one dynamics section. The mixer channel's and the object's
// dynamics records hold these fields (settings in their order: attack, release, threshold,
// ratio, gate, mode, output gain) or convert to them. Set-up code calls Prepare whenever a
// setting, the rate or the engine resolution changes; the render thread owns the run state.
struct DynamicsParams
{
    // Settings.
    float attack = 50.0f;     // ms
    float release = 150.0f;   // ms
    float threshold = -10.0f; // dB
    float ratio = 1.0f;
    float gate = -100.0f;     // dB; -100 or below: no gate
    int32_t mode = 1;         // characteristic 1..7 (3 limiter)
    float outputGain = 0.0f;  // dB

    // Prepared by Prepare.
    float scale = 1.0f;          // S: 1 for float data, 32767 for 16-bit data
    float attackSamples = 0.0f;  // Natt
    float releaseSamples = 0.0f; // Nrel
    int32_t segment = 1;         // the shorter of both, at least 1
    float thresholdLinear = 0.0f; // T = 10^(threshold / 20) * S
    float gateLinear = 0.0f;      // Tg = 10^(gate / 20) * S
    float law0 = 1.0f, law1 = 1.0f, law2 = 1.0f; // L0, L1, L2
    float k5 = 1.0f;             // mode 5 make-up factor
    float kA = 0.0f, kB = 1.0f;

    // Run state.
    float gain = 1.0f;     // g
    float gainStep = 0.0f; // dg per sample
    float peak = 0.0f;     // vpk, input peak of the current segment
    float lastPeak = 0.0f; // wpk, peak of the previous segment
    int32_t remaining = 1; // n, samples left in the current segment
    float reductionSum = 0.0f;  // sum of the segment targets E, for a gain-reduction display
    int32_t reductionCount = 0; // number of segments summed

    // Set-up thread. Sample rate 0 or less means 44100, channels 0 or less means 2.
    // resetState (nothing plays) also resets the run state.
    void Prepare(int32_t sampleRate, int32_t channels, int32_t engineFormat, bool resetState);
    void ResetRunState();
};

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
