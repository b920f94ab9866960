// The parameter and coefficient record of the dynamics processor (compressor, expander,
// limiter and gate family) embedded in mixer channels, the master section and object effects.
// Set-up code calls Prepare whenever a setting, the sample rate, the channel count or the
// engine resolution changes; the render thread owns the run state. The saturation curve of a
// channel is kept beside this record by its owner (the channel's dynamics record).
#pragma once

#include <cstdint>

namespace halmora
{
struct DynamicsParams
{
    // Settings.
    float attack = 50.0f;     // ms
    float release = 150.0f;   // ms
    float threshold = -10.0f; // dB
    float ratio = 1.0f;
    float gate = -100.0f;     // dB; -100 or below: no gate
    int32_t mode = 1;         // processing type 1..7 (3 limiter, 5 gate)
    float outputGain = 0.0f;  // dB

    // Prepared by Prepare.
    float scale = 1.0f;           // 1 for float data, 32767 for 16-bit data
    float attackSamples = 0.0f;   // all channels counted, at least 1
    float releaseSamples = 0.0f;
    int32_t segment = 1;          // the shorter of both, at least 1
    float thresholdLinear = 0.0f; // 10^(threshold / 20) x scale
    float gateLinear = 0.0f;      // 10^(gate / 20) x scale
    float gainLinear = 0.0f;      // 10^(outputGain / 20) x scale
    float law0 = 1.0f, law1 = 1.0f, law2 = 1.0f; // curve coefficients A, B, C by type
    float k5 = 1.0f;              // type 5: 1 / 10^((threshold + 0.1) / 20)
    float kA = 0.0f, kB = 1.0f;   // slope (1 - B) / (1.00001 - C) and 1 - slope

    // Run state.
    float gain = 1.0f;     // running gain (the envelope)
    float gainStep = 0.0f; // per sample
    float peak = 0.0f;     // input peak of the current segment
    float lastPeak = 0.0f; // peak of the previous segment
    int32_t remaining = 1; // samples left in the current segment
    float reductionSum = 0.0f;  // sum of the segment targets, for a gain-reduction display
    int32_t reductionCount = 0; // number of segments summed

    // Set-up thread. sampleRate <= 0 means 44100, channels <= 0 means 2. engineFormat is the
    // engine's sample resolution (1: 16-bit units, scale 32767; anything else float units).
    // resetState also resets the run state: callers pass false while the engine plays, so a
    // change during playback does not reset the envelope under the audio thread.
    void Prepare(int32_t sampleRate, int32_t channels, int32_t engineFormat, bool resetState);
    void ResetRunState();
};
} // namespace halmora
