// The loudness analyser (ITU-R BS.1770 / EBU R128): K-weighting, channel weights, momentary
// and short-term loudness, integrated loudness behind absolute and relative gates, loudness
// range, sample and true peaks, maxima and the list of 100 ms blocks. The offline meter feeds it
// planar blocks through ProcessBlock. Set-up calls allocate; ProcessBlock allocates only to grow
// the block list and the list of range values. One thread at a time (the owner's).
#pragma once

#include "metering/LoudnessTypes.h"
#include "metering/VisuAnalyzer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace halmora
{
class TruePeakOversampler;

class VisuAnalLoudness : public VisuAnalyzer
{
public:
    // The engine gives the channel weights and, for a live meter, the blocks.
    explicit VisuAnalLoudness(CVisuDataEngine* engine = nullptr);
    ~VisuAnalLoudness() override;
    VisuAnalLoudness(const VisuAnalLoudness&) = delete;
    VisuAnalLoudness& operator=(const VisuAnalLoudness&) = delete;

    // Replaces the parameter copy; true when the record differs from it (false for null).
    bool SetLoudnessParams(const LoudnessAnalyzerParas* params);
    const LoudnessAnalyzerParas& Params() const { return m_params; }
    // The rate of the measured audio; a change sets the rate-dependent parts up again.
    void SetRmsRate(int32_t rate);
    void SetSampleRate(int32_t rate) { SetRmsRate(rate); }
    int32_t SampleRate() const { return m_rate; }
    // Sizes the per-channel parts for blocks of `frames`; keepResults keeps the gating state when
    // nothing had to be rebuilt.
    void SetLoudnessFormat(uint32_t flags, int32_t frames, int32_t channels, bool keepResults);
    // One weight per channel (a weight 0 leaves the channel out); missing entries keep theirs.
    void SetChannelWeights(const std::vector<double>& weights);
    const std::vector<double>& ChannelWeights() const { return m_weights; }

    // Measures one planar block (processed in place: head room and K-weighting) into `results`.
    // Ignored when the analyser is not set up for that many channels.
    void ProcessBlock(float* const* block, LoudnessResults& results, int32_t frames, int32_t channels);

    // The display histories of `results` (one ring, two for historyMode 4) sized for this many
    // milliseconds of meter refreshes.
    void SetHistoryLength(int32_t milliseconds);
    // Zeros every history value (copies sharing a ring see them); false when there is no ring.
    bool ClearHistories();

    // Clears the accumulators and the record (another record than the analyser's own also loses
    // its frame count and channel records).
    void ResetResults(LoudnessResults& record);
    // Pauses integration; true when the state changed.
    bool SetFrozen(bool frozen);
    // Clears the filters' delay lines; with bit 0 also the results and every accumulator.
    bool Prepare(uint32_t how) override;
    // Continuous mode: measures every block the engine delivers into `results`.
    bool Analyze() override;

    LoudnessResults results;

private:
    struct Channel;
    struct Steps;

    void SetupRateParts();
    void ClearAccumulators();
    void MeasurePeaks(float* const* block, LoudnessResults& results, int32_t frames, int32_t channels);
    void FeedChannels(float* const* block, int32_t from, int32_t count, int32_t channels);
    double WindowPower(int32_t windowSamples, int32_t channels) const;
    void RunSteps(Steps& steps, LoudnessResults& results, int32_t channels);
    void AddGatingBlock(double power, Steps& steps);
    void AddRangeValue(double power);
    void UpdateIntegrated(Steps& steps, LoudnessResults& results);
    void UpdateRange(LoudnessResults& results);
    void AddBlockListEntry(LoudnessResults& results, int64_t position);
    void SetHistoryCount();
    void WriteHistories(LoudnessResults& results) const;
    double NextDither();

    LoudnessAnalyzerParas m_params;
    bool m_paramsChanged = true;
    int32_t m_rate = 0;
    int32_t m_channelCount = 0;
    std::vector<std::unique_ptr<Channel>> m_channels;
    std::vector<std::unique_ptr<TruePeakOversampler>> m_oversamplers;
    std::vector<double> m_weights;

    int32_t m_momentaryWindow = 0;
    int32_t m_shortTermWindow = 0;
    int32_t m_longerWindow = 0;
    int32_t m_blockLength = 0;
    int32_t m_gatingStep = 0;
    int32_t m_rangeStep = 0;
    int32_t m_displayStep = 0;
    int64_t m_frames = 0; // processed since the last full reset
    int64_t m_startReference = 0;
    float m_truePeakMax = 0.0f;

    // Exponential average of the momentary power (one-pole low-pass).
    double m_expB = 0.0;
    double m_expA = 0.0;
    double m_expIn = 0.0;
    double m_expOut = 0.0;

    // Integrated loudness: bins of 0.1 LU from (absolute gate − 50) LUFS.
    std::vector<int64_t> m_histogram;
    int64_t m_gatedCount = 0;
    double m_gatedSum = 0.0;
    // Loudness range: the short-term values above the absolute gate, kept sorted.
    std::vector<double> m_rangeValues;
    double m_rangeSum = 0.0;

    // Block list: largest values since the previous entry.
    int64_t m_lastBlockPosition = 0;
    LoudnessBlock m_pendingBlock;

    uint64_t m_dither = 0x9E3779B97F4A7C15ull; // per analyser: no generator shared across threads
};
} // namespace halmora
