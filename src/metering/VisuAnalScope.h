// The oscilloscope's and the phase scope's analysers, which hand the newest complete block to
// their painters interleaved, and the bit meter's, which finds the word length the recent samples
// really use (more than 32 bits: floating-point material). Main thread.
#pragma once

#include "metering/VisuAnalyzer.h"

#include <cstdint>

namespace halmora
{
class VisuAnalOsci : public VisuAnalyzer
{
public:
    using VisuAnalyzer::VisuAnalyzer;
    void SetScopeFormat(uint32_t newFlags, int32_t frames, int32_t channels);
    bool Analyze() override;
    bool GetResults(VisuAnalysisRequest* request) override;
    bool Prepare(uint32_t how) override;
    int32_t LastFrames() const { return m_lastFrames; }

protected:
    // The phase scope copies no more channels than its engine has.
    virtual bool LimitToEngineChannels() const { return false; }
    int32_t m_lastFrames = 0;
};

class VisuAnalPhase : public VisuAnalOsci
{
public:
    using VisuAnalOsci::VisuAnalOsci;
    void SetScopeFormat(uint32_t newFlags, int32_t frames, int32_t channels);

protected:
    bool LimitToEngineChannels() const override { return true; }
};

class VisuAnalBit : public VisuAnalyzer
{
public:
    using VisuAnalyzer::VisuAnalyzer;
    // Prepare(how), then the measuring window of `windowMs` over all channels.
    void SetBitTimes(uint32_t how, int32_t rate, double unusedMs, double windowMs);
    bool Analyze() override;
    bool GetResults(VisuAnalysisRequest* request) override;
    bool Prepare(uint32_t how) override;
    const VisuBitValues& Values() const { return m_values; }

private:
    void ProcessBlock(float* const* data, int32_t frames, VisuBitValues& values);

    int32_t m_lastFrames = 0;
    VisuBitValues m_values;
    double m_windowSamples = 0.0;
    int32_t m_counter = 0;
};
} // namespace halmora
