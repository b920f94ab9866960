// The peak meter's analyser (and the surround meter's, the same under its own class): per
// channel a peak envelope with attack, hold and release, a held peak with hold time and decay,
// an RMS level, 500 ms window maxima and averages, the maximum since the last reset and a count
// of clipped samples; optionally a DC high-pass, a head-room gain and inter-sample peaks.
// Main thread.
#pragma once

#include "dsp/DspFilters.h"
#include "metering/TruePeakOversampler.h"
#include "metering/VisuAnalyzer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace halmora
{
struct PeakmeterAnalyzerParas
{
    int32_t m_lClipCountSamples = 1;
    float m_fClipThresHoldindB = 0.0f;
    float m_fDcCutOffFreq = 5.0f;
    bool m_bInterSamplePeak = false;
    bool m_bCalcRms = true;
    float m_fAttackTime = 0.0f;
    float m_fReleaseTime = 1500.0f;
    float m_fRmsTime = 2500.0f;
    float m_fPeakHoldTime = 2500.0f; // 4294967296: for ever
    float m_fHeadRoom = 0.0f;
    bool m_b3dB_IEC = true;
    int32_t m_lAtRtHoldCountSamples = -1;
    bool operator==(const PeakmeterAnalyzerParas&) const = default;
};

constexpr float kPeakHoldForever = 4294967296.0f;

// The per-sample coefficient of a one-pole smoother y += k·(x − y) that moves by `ratio` in
// `milliseconds` (1.0 for no smoothing).
float VisuTimeCoefficient(int32_t rate, double milliseconds, double ratio);

class VisuAnalPeak : public VisuAnalyzer
{
public:
    explicit VisuAnalPeak(CVisuDataEngine* home);
    ~VisuAnalPeak() override;

    // The painter's set-up: block, channel states, oversamplers and filters.
    void SetPeakFormat(uint32_t newFlags, int32_t frames, int32_t channels);
    // Replaces the parameters; true when they differed (the painter then calls Prepare(1)).
    bool SetPeakParams(const PeakmeterAnalyzerParas* params);
    // False when the rate is unchanged; else new coefficients and filters (state cleared).
    bool SetSampleRate(int32_t rate);
    bool Analyze() override;
    bool GetResults(VisuAnalysisRequest* request) override;
    // Bit 0: a full reset (maxima, windows, clip counts).
    bool Prepare(uint32_t how) override;
    bool FreeBuffers();

    // The millisecond clock of the hold and window times (tests set their own).
    using Clock = uint32_t (*)();
    void SetClock(Clock clock) { m_clock = clock; }

    const PeakmeterAnalyzerParas& Params() const { return m_params; }
    bool DcFilterOn() const { return m_dcFilterOn; }
    float DcFilterFrequency() const { return m_dcFilterFrequency; }
    int32_t OversamplerFactor(int32_t channel) const;

    struct ChannelState
    {
        float refreshMax = 0, maxSinceReset = 0, refreshMin = 0, minSinceReset = 0;
        float level = 0, overallMax = 0, meanSquare = 0;
        float windowMax = 0, windowRunningMax = 0, windowRms = 0, windowRmsSum = 0;
        int32_t windowRmsCount = 0;
        uint32_t windowEnd = 0;
        float reported = 0;
        uint32_t reportedAt = 0;
        float holdCaught = 0, holdReported = 0;
        uint32_t holdAt = 0;
        int32_t overThreshold = 0, run = 0, clipped = 0;
        float envelope = 0;
        int32_t holdCounter = 0;
    };
    const std::vector<ChannelState>& States() const { return m_states; }

protected:
    void ProcessBlock(float* const* data, int32_t frames, int32_t channels);
    void UpdateCoefficients();
    void UpdateFilters(bool reset);
    void SetupOversamplers();
    int32_t Rate() const { return m_rate > 0 ? m_rate : 44100; }

    std::vector<ChannelState> m_states;
    PeakmeterAnalyzerParas m_params;
    bool m_dcFilterOn = false;
    std::vector<std::unique_ptr<DspIIR>> m_dcFilters;
    float m_dcTaps[6] = {};
    int32_t m_dcFilterRate = 0;
    float m_dcFilterFrequency = 0.0f;
    float m_rmsCoefficient = 1.0f;
    float m_attackCoefficient = 1.0f;
    float m_releaseCoefficient = 1.0f;
    int32_t m_holdSamples = 0;
    std::vector<std::unique_ptr<TruePeakOversampler>> m_oversamplers;
    int32_t m_rate = 0;
    Clock m_clock;
};

// The surround meter's analyser: the peak analyser without DC filter by default.
class VisuAnalSurround : public VisuAnalPeak
{
public:
    explicit VisuAnalSurround(CVisuDataEngine* home);
};
} // namespace halmora
