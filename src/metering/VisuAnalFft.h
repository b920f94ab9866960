// The spectrum views' analyser: one signal of the stereo source (mid, left, right or side),
// windowed blocks of the FFT size, the magnitude spectra of the blocks since the previous refresh
// averaged, handed out raw or as levels on the view's band grid with falling levels, held peaks,
// RMS and 500 ms windows per band. Everything is allocated in Configure. Main thread.
#pragma once

#include "dsp/DspFFT.h"
#include "metering/VisuAnalyzer.h"
#include "metering/VisuBlockHistory.h"

#include <cstdint>
#include <vector>

namespace halmora
{
class VisuAnalFft : public VisuAnalyzer
{
public:
    explicit VisuAnalFft(CVisuDataEngine* home);
    ~VisuAnalFft() override;

    // Blocks of fftSize frames of two channels, `bands` band states, a history of `slots` spectra.
    void Configure(uint32_t newFlags, int32_t fftSize, int32_t bands, int32_t slots);
    bool SetSampleRate(int32_t rate);
    bool Analyze() override;
    bool GetResults(VisuAnalysisRequest* request) override;
    bool Prepare(uint32_t how) override;
    bool FreeBuffers();

    using Clock = uint32_t (*)();
    void SetClock(Clock clock) { m_clock = clock; }
    // The view's signal, window and band flags (a refresh takes them from its settings).
    void SetViewSettings(int32_t viewFlags, int32_t windowType);

    struct BandState
    {
        int32_t group = 0;
        float marks[4] = {};
        float level = 0, reset = 0, meanSquare = 0;
        float windowMax = 0, windowRunningMax = 0, windowRms = 0, windowRmsSum = 0;
        int32_t windowRmsCount = 0;
        uint32_t windowEnd = 0;
        float fallCaught = 0, falling = 0;
        uint32_t fallAt = 0;
        float holdCaught = 0, held = 0;
        uint32_t holdAt = 0;
    };
    const std::vector<BandState>& Bands() const { return m_bands; }
    const std::vector<float>& Window() const { return m_window; }
    VisuBlockHistory& History() { return m_history; }
    int32_t FftSize() const { return m_fftSize; }

private:
    void BuildWindow();
    void PrepareBlock(float* const* data, int32_t n, float* slot);
    void Transform(float* slot);
    void MapBands(const float* spectrum, const float* edges, int32_t rate);
    void Ballistics(const VisuSettings& settings);

    int32_t m_fftSize = 0;
    int32_t m_viewFlags = 0;
    int32_t m_windowType = 0;
    int32_t m_builtWindowType = -2; // none
    std::vector<float> m_window;
    VisuBlockHistory m_history;
    std::vector<BandState> m_bands;
    DspFFT m_fft;
    int32_t m_rate = 0;
    float m_rmsCoefficient = 1.0f;
    Clock m_clock;
};
} // namespace halmora
