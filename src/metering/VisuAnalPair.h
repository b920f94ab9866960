// The correlation meter's analyser (the phase relation of each channel pair from the angle of
// its sample pairs) and the direction meter's (the balance of each pair and the spread around
// it). Each delivers one smoothed value with a lower and an upper envelope per pair; pairs are
// (0,1), (0,2) ... (1,2) ... Main thread.
#pragma once

#include "metering/VisuAnalyzer.h"

#include <cstdint>
#include <vector>

namespace halmora
{
class VisuAnalPair : public VisuAnalyzer
{
public:
    using VisuAnalyzer::VisuAnalyzer;

    // The view's set-up: the block, and the pairs anew when the channel count changed.
    void SetPairFormat(uint32_t newFlags, int32_t frames, int32_t channels);
    // Prepare(how), then the smoothing of the value (T1) and of the envelopes (T2) in ms.
    void SetPairTimes(uint32_t how, int32_t rate, double valueMs, double envelopeMs);

    bool Analyze() override;
    bool Prepare(uint32_t how) override;
    bool GetResults(VisuAnalysisRequest* request) override;

    const std::vector<VisuPairValues>& Values() const { return m_values; }
    float ValueCoefficient() const { return m_valueCoefficient; }
    float EnvelopeCoefficient() const { return m_envelopeCoefficient; }

protected:
    virtual void SetCoefficients(int32_t rate, double valueMs, double envelopeMs) = 0;
    virtual void ProcessPair(const float* a, const float* b, int32_t frames, VisuPairValues& v, VisuPairValues& s) = 0;
    void ProcessBlock(float* const* data, int32_t frames, std::vector<VisuPairValues>& values);
    static int32_t PairCount(int32_t channels) { return channels > 1 ? channels * (channels - 1) / 2 : 1; }

    std::vector<VisuPairValues> m_values;
    std::vector<VisuPairValues> m_states;
    int32_t m_snapshotFrames = 0;
    float m_valueCoefficient = 1.0f;
    float m_envelopeCoefficient = 1.0f;
};

class VisuAnalCorr : public VisuAnalPair
{
public:
    using VisuAnalPair::VisuAnalPair;

protected:
    void SetCoefficients(int32_t rate, double valueMs, double envelopeMs) override;
    void ProcessPair(const float* a, const float* b, int32_t frames, VisuPairValues& v, VisuPairValues& s) override;
};

class VisuAnalDir : public VisuAnalPair
{
public:
    using VisuAnalPair::VisuAnalPair;

protected:
    void SetCoefficients(int32_t rate, double valueMs, double envelopeMs) override;
    void ProcessPair(const float* a, const float* b, int32_t frames, VisuPairValues& v, VisuPairValues& s) override;
};
} // namespace halmora
