// Inter-sample (true) peaks of one channel: the channel is oversampled by a polyphase low-pass
// (4x below 88.2 kHz, 2x below 192 kHz, none above) and each input sample is replaced by the
// largest-magnitude oversampled value of its period. Shared by the peak and loudness analysers.
// Set-up allocates; Process does not. The thread that owns the analyser.
#pragma once

#include "dsp/DspPolyphase.h"

#include <cstdint>
#include <memory>

namespace halmora
{
class TruePeakOversampler
{
public:
    TruePeakOversampler() = default;
    TruePeakOversampler(const TruePeakOversampler&) = delete;
    TruePeakOversampler& operator=(const TruePeakOversampler&) = delete;

    // Chooses the factor for the rate (from 192 kHz on the existing factor is kept, none when
    // there was none), sizes the buffers for blocks of `frames` and clears the history.
    // False when memory is short (the oversampler then measures nothing).
    bool Setup(int32_t rate, int32_t frames);
    // The oversampling factor; 0 or 1: none, Process leaves blocks as they are.
    int32_t Factor() const { return m_factor; }

    // Replaces the n samples in place by their inter-sample peaks (delayed by the filter's half
    // length) and returns the largest magnitude seen; without a factor, the sample peak.
    float Process(float* data, int32_t n);
    // The largest inter-sample magnitude of the n samples, which stay as they are.
    float Peak(const float* data, int32_t n);

private:
    float Run(const float* data, float* replaced, int32_t n);
    void RunChunk(const float* data, float* replaced, int32_t n, float* peak);

    DspPolyphaseFilter m_filter; // designs the taps
    float m_taps[16 * 4] = {};   // tap j of phase p at [j * 4 + p]; phases beyond the factor are 0
    int32_t m_factor = 0;
    int32_t m_capacity = 0; // input samples per chunk
    std::unique_ptr<float[]> m_input;
    int32_t m_buffered = 0;
    int32_t m_next = 0; // input position of the next output period
};
} // namespace halmora
