#include "metering/VisuAnalLoudness.h"

#include "dsp/DspFilters.h"
#include "metering/GatedLoudness.h"
#include "metering/TruePeakOversampler.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
// Per channel: the K-weighting filter, the squares of the longest window and the sums of whole
// blocks of them, so that a window's power costs at most one block of additions.
struct VisuAnalLoudness::Channel
{
    DspIIR kFilter;
    std::vector<float> squares;
    int32_t squarePos = 0; // next slot to write
    std::vector<double> blockSums;
    int32_t blockPos = 0;
    double runningSum = 0.0; // the unfinished block
    int32_t runningCount = 0;

    void Clear()
    {
        std::fill(squares.begin(), squares.end(), 0.0f);
        std::fill(blockSums.begin(), blockSums.end(), 0.0);
        squarePos = blockPos = runningCount = 0;
        runningSum = 0.0;
    }

    // The mean square over the last `window` samples (samples before the start count as 0).
    double Power(int32_t window, int32_t blockLength) const
    {
        double sum = runningSum;
        int32_t rest = window - runningCount;
        int32_t back = runningCount; // samples of the ring already covered
        if (rest < 0)
        {
            // Only part of the unfinished block lies in the window.
            sum = 0.0;
            back = 0;
            rest = window;
        }
        else
        {
            const int32_t blocks = rest / blockLength;
            const auto blockCap = static_cast<int32_t>(blockSums.size());
            for (int32_t k = 1; k <= blocks; ++k)
                sum += blockSums[static_cast<size_t>((blockPos - k + blockCap * 2) % blockCap)];
            rest -= blocks * blockLength;
            back += blocks * blockLength;
        }
        const auto cap = static_cast<int32_t>(squares.size());
        int32_t index = ((squarePos - back - 1) % cap + cap) % cap;
        for (int32_t k = 0; k < rest; ++k)
        {
            sum += squares[static_cast<size_t>(index)];
            index = index == 0 ? cap - 1 : index - 1;
        }
        return window > 0 ? sum / window : 0.0;
    }
};

// What one ProcessBlock call produced.
struct VisuAnalLoudness::Steps
{
    bool newGating = false;
    bool newRange = false;
    double largestGating = 0.0;
    bool haveMomentary = false;
    double momentary = 0.0; // largest of the call
    bool haveShortTerm = false;
    double shortTerm = 0.0; // last of the call
};

namespace
{
// The frame (counted from the reset) of the first step after `frames`: the first comes when
// the window is full, the next every `step` frames.
int64_t LoudnessNextStep(int64_t frames, int32_t window, int32_t step)
{
    if (step < 1)
        return INT64_MAX;
    if (frames < window)
        return window;
    return window + ((frames - window) / step + 1) * int64_t{step};
}

bool LoudnessIsStep(int64_t frames, int32_t window, int32_t step)
{
    return step > 0 && frames >= window && (frames - window) % step == 0;
}

// The two stages of the BS.1770 K-weighting, designed for the rate in double.
void LoudnessKWeightingTaps(double rate, float* taps)
{
    {
        const double K = std::tan(5284.078578647628 / rate);
        const double Q = 0.7071752369554196;
        const double Vh = std::pow(10.0, 0.19999219269866736);
        const double Vb = std::pow(Vh, 0.4996667741545416);
        const double a = 1.0 + K / Q + K * K;
        const double t[6] = {(Vh + Vb * K / Q + K * K) / a, 2.0 * (K * K - Vh) / a, (Vh - Vb * K / Q + K * K) / a, 1.0,
                             2.0 * (K * K - 1.0) / a, (1.0 - K / Q + K * K) / a};
        std::transform(t, t + 6, taps, [](double v) { return static_cast<float>(v); });
    }
    {
        const double K = std::tan(119.8061151453059 / rate);
        const double Q = 0.5003270373238773;
        const double a = 1.0 + K / Q + K * K;
        const double t[6] = {1.0, -2.0, 1.0, 1.0, 2.0 * (K * K - 1.0) / a, (1.0 - K / Q + K * K) / a};
        std::transform(t, t + 6, taps + 6, [](double v) { return static_cast<float>(v); });
    }
}

constexpr double kLoudnessTopLufs = 100.0; // blocks at or above this are not counted
} // namespace

VisuAnalLoudness::VisuAnalLoudness(CVisuDataEngine* engine) : VisuAnalyzer(engine) {}
VisuAnalLoudness::~VisuAnalLoudness() = default;

bool VisuAnalLoudness::SetLoudnessParams(const LoudnessAnalyzerParas* params)
{
    if (!params)
        return false;
    const bool changed = !m_params.SameAs(*params);
    if (changed)
        m_paramsChanged = true;
    m_params = *params;
    return changed;
}

void VisuAnalLoudness::SetRmsRate(int32_t rate)
{
    if (rate <= 0 || rate == m_rate)
        return;
    m_rate = rate;
    if (!m_channels.empty())
        SetupRateParts();
}

void VisuAnalLoudness::SetLoudnessFormat(uint32_t flags, int32_t frames, int32_t channels, bool keepResults)
{
    channels = std::max(channels, 0);
    Configure(flags, std::max(frames, 1), channels);
    const bool countChanged = channels != m_channelCount;
    m_channelCount = channels;
    if (m_rate <= 0)
        m_rate = 44100;
    const bool rebuild = countChanged || m_paramsChanged;
    if (rebuild)
    {
        m_channels.clear();
        m_oversamplers.clear();
        for (int32_t c = 0; c < channels; ++c)
        {
            m_channels.push_back(std::make_unique<Channel>());
            m_oversamplers.push_back(std::make_unique<TruePeakOversampler>());
        }
        m_weights.clear();
        const CVisuDataEngine* engine = GetEngine();
        for (int32_t c = 0; c < channels; ++c)
            m_weights.push_back(engine ? engine->GetChannelWeight(c) : 1.0);
        m_paramsChanged = false;
    }
    if (!keepResults || rebuild)
    {
        if (m_params.historyMode != -1)
            SetHistoryLength(60000);
        Prepare(1);
    }
}

void VisuAnalLoudness::SetHistoryCount()
{
    const size_t count = m_params.historyMode == 4 ? 2 : 1;
    auto& rings = results.histories;
    if (rings.size() == count)
        return;
    rings.resize(count);
    if (count == 2)
    {
        const int32_t capacity = rings[0].Capacity();
        for (auto& r : rings)
            r.Resize(capacity);
    }
    ClearHistories();
}

void VisuAnalLoudness::SetHistoryLength(int32_t milliseconds)
{
    SetHistoryCount();
    const auto values =
        static_cast<int32_t>(std::lround(static_cast<double>(milliseconds) / VisuGetRefreshInterval() * 0.97));
    for (auto& r : results.histories)
        r.Resize(values);
}

bool VisuAnalLoudness::ClearHistories()
{
    for (auto& r : results.histories)
        r.Clear();
    return !results.histories.empty();
}

void VisuAnalLoudness::WriteHistories(LoudnessResults& record) const
{
    // Powers are shown as amplitudes of their loudness, relative to the target unless the
    // scale is absolute.
    const auto shown = [this](double power) {
        if (power <= 0.0)
            return 0.0f;
        double lufs = 10.0 * std::log10(power) - 0.691;
        if (!m_params.isAbsolutScale)
            lufs -= m_params.luRef;
        return static_cast<float>(std::pow(10.0, lufs / 20.0));
    };
    for (size_t i = 0; i < record.histories.size(); ++i)
    {
        SharedRing<float>& ring = record.histories[i];
        if (ring.Capacity() == 0)
            continue;
        float value = 0.0f;
        switch (m_params.historyMode)
        {
        case 0: value = shown(record.momentary); break;
        case 1: value = shown(record.shortTerm); break;
        case 2: value = shown(record.integrated); break;
        case 3: value = record.range; break;
        case 4: value = shown(i == 0 ? record.momentary : record.shortTerm); break;
        default: break;
        }
        ring.Write(value);
    }
}

void VisuAnalLoudness::SetChannelWeights(const std::vector<double>& weights)
{
    for (size_t c = 0; c < m_weights.size() && c < weights.size(); ++c)
        m_weights[c] = weights[c];
}

void VisuAnalLoudness::SetupRateParts()
{
    const double rate = m_rate;
    m_momentaryWindow = std::max(1, static_cast<int32_t>(m_params.fIntegrationTime / 1000.0 * rate));
    m_shortTermWindow = std::max(1, static_cast<int32_t>(rate * m_params.fShortIntegrationTime / 1000.0));
    // The ring also serves the one-second values of the block list.
    m_longerWindow = std::max({m_momentaryWindow, m_shortTermWindow, m_rate});
    m_blockLength = std::max(100, m_longerWindow / 100);
    m_gatingStep = static_cast<int32_t>(std::floor(m_momentaryWindow * 0.25 + 0.5));
    m_rangeStep = m_shortTermWindow / 3;
    m_displayStep = static_cast<int32_t>(rate * 0.05);

    float taps[12];
    LoudnessKWeightingTaps(rate, taps);
    const int32_t blockSlots = (m_longerWindow + m_blockLength - 1) / m_blockLength + 1;
    for (auto& ch : m_channels)
    {
        DspIIR_InitBiquads(&ch->kFilter, 2, taps);
        ch->squares.assign(static_cast<size_t>(m_longerWindow), 0.0f);
        ch->blockSums.assign(static_cast<size_t>(blockSlots), 0.0);
        ch->Clear();
    }
    // A one-pole low-pass with the time constant of the momentary window (bilinear transform).
    const double cutoff = 1.0 / (2.0 * M_PI * m_params.fIntegrationTime / 1000.0);
    const double K = std::tan(M_PI * cutoff / rate);
    m_expB = K / (1.0 + K);
    m_expA = (K - 1.0) / (K + 1.0);
    m_expIn = m_expOut = 0.0;
    if (m_params.bTruePeakMeasure)
        for (auto& o : m_oversamplers)
            o->Setup(m_rate, blockFrames);
}

void VisuAnalLoudness::ClearAccumulators()
{
    for (auto& ch : m_channels)
        ch->Clear();
    const double lower = m_params.fAbsoluteGateThres - 50.0;
    m_histogram.assign(static_cast<size_t>((kLoudnessTopLufs - lower) * 10.0) + 2, 0);
    m_gatedCount = 0;
    m_gatedSum = 0.0;
    m_rangeValues.clear();
    m_rangeSum = 0.0;
    m_frames = 0;
    m_lastBlockPosition = 0;
    m_pendingBlock = LoudnessBlock{};
    m_expIn = m_expOut = 0.0;
}

bool VisuAnalLoudness::Prepare(uint32_t how)
{
    for (auto& ch : m_channels)
        DspIIR_ResetDelay(&ch->kFilter);
    if (how & 1)
    {
        ResetResults(results);
        if (m_rate > 0)
            SetupRateParts();
        else if (m_params.bTruePeakMeasure)
            for (auto& o : m_oversamplers)
                o->Setup(m_rate, blockFrames);
        SetHistoryCount();
        // A gap in the display where the measurement starts over.
        for (auto& r : results.histories)
            if (r.Capacity() > 0 && r.WritePosition() != 0)
            {
                r.Write(0.0f);
                r.Write(0.0f);
            }
    }
    m_startReference = 0;
    return true;
}

void VisuAnalLoudness::ResetResults(LoudnessResults& record)
{
    ClearAccumulators();
    m_truePeakMax = 0.0f;
    results.channels.assign(static_cast<size_t>(m_channelCount), LoudnessChannelResult{});
    record.momentary = record.shortTerm = record.integrated = record.range = 0.0f;
    record.momentaryMax = record.shortTermMax = record.integratedMax = 0.0f;
    record.truePeakMax = 0.0f;
    if (&record != &results)
    {
        record.framesMeasured = 0;
        record.channels.assign(static_cast<size_t>(m_channelCount), LoudnessChannelResult{});
    }
}

bool VisuAnalLoudness::Analyze()
{
    CVisuDataEngine* engine = GetEngine();
    if (!engine || !block.data || !(flags & VISU_ANA_CONTINUOUS))
        return false;
    const int32_t channels = std::min(channelCount, engine->Channels());
    if (channels <= 0)
        return false;
    m_startReference = engine->GetStartReference();
    bool any = false;
    for (;;)
    {
        const int32_t n = ReadBlock();
        if (n > 0)
        {
            ProcessBlock(block.data, results, n, channels);
            any = true;
        }
        if (n < blockFrames || (flags & (VISU_ANA_AT_LIMIT | VISU_ANA_CAUGHT_UP)))
            break;
    }
    return any;
}

bool VisuAnalLoudness::SetFrozen(bool frozen)
{
    const bool changed = (results.frozen != 0) != frozen;
    results.frozen = frozen ? 1 : 0;
    return changed;
}

double VisuAnalLoudness::NextDither()
{
    // xorshift64*: cheap, and private to this analyser.
    m_dither ^= m_dither >> 12;
    m_dither ^= m_dither << 25;
    m_dither ^= m_dither >> 27;
    const uint64_t v = m_dither * 0x2545F4914F6CDD1Dull;
    return static_cast<double>(v >> 11) / 9007199254740992.0 * 0.05;
}

void VisuAnalLoudness::MeasurePeaks(float* const* block, LoudnessResults& record, int32_t frames, int32_t channels)
{
    if (record.channels.size() < static_cast<size_t>(channels))
        record.channels.resize(static_cast<size_t>(channels));
    for (int32_t c = 0; c < channels; ++c)
    {
        const float* x = block[c];
        float samplePeak = 0.0f;
        for (int32_t i = 0; i < frames; ++i)
            samplePeak = std::max(samplePeak, std::fabs(x[i]));
        TruePeakOversampler& o = *m_oversamplers[static_cast<size_t>(c)];
        // The interpolation filter may read a hair under a sample; a true peak is never below it.
        const float truePeak = o.Factor() > 1 ? std::max(o.Peak(x, frames), samplePeak) : samplePeak;
        LoudnessChannelResult& ch = record.channels[static_cast<size_t>(c)];
        ch.samplePeakMax = std::max(ch.samplePeakMax, samplePeak);
        ch.truePeakMax = std::max(ch.truePeakMax, truePeak);
        m_truePeakMax = std::max(m_truePeakMax, truePeak);
    }
    record.truePeakMax = m_truePeakMax;
}

void VisuAnalLoudness::FeedChannels(float* const* block, int32_t from, int32_t count, int32_t channels)
{
    for (int32_t c = 0; c < channels; ++c)
    {
        Channel& ch = *m_channels[static_cast<size_t>(c)];
        const float* x = block[c] + from;
        const auto cap = static_cast<int32_t>(ch.squares.size());
        const auto blockCap = static_cast<int32_t>(ch.blockSums.size());
        for (int32_t i = 0; i < count; ++i)
        {
            const float s = x[i] * x[i];
            ch.squares[static_cast<size_t>(ch.squarePos)] = s;
            if (++ch.squarePos == cap)
                ch.squarePos = 0;
            ch.runningSum += s;
            if (++ch.runningCount == m_blockLength)
            {
                ch.blockSums[static_cast<size_t>(ch.blockPos)] = ch.runningSum;
                if (++ch.blockPos == blockCap)
                    ch.blockPos = 0;
                ch.runningSum = 0.0;
                ch.runningCount = 0;
            }
        }
    }
}

double VisuAnalLoudness::WindowPower(int32_t windowSamples, int32_t channels) const
{
    double sum = 0.0;
    for (int32_t c = 0; c < channels; ++c)
    {
        const double w = m_weights[static_cast<size_t>(c)];
        if (w != 0.0)
            sum += w * m_channels[static_cast<size_t>(c)]->Power(windowSamples, m_blockLength);
    }
    return sum;
}

void VisuAnalLoudness::ProcessBlock(float* const* block, LoudnessResults& record, int32_t frames, int32_t channels)
{
    if (!block || frames < 1 || channels < 1 || channels > m_channelCount || m_rate <= 0)
        return;
    if (std::fabs(m_params.fHeadRoom) >= 1e-6f)
    {
        const auto gain = static_cast<float>(std::pow(10.0, m_params.fHeadRoom / 20.0));
        for (int32_t c = 0; c < channels; ++c)
            for (int32_t i = 0; i < frames; ++i)
                block[c][i] *= gain;
    }
    if (m_params.bTruePeakMeasure)
        MeasurePeaks(block, record, frames, channels);
    for (int32_t c = 0; c < channels; ++c)
        DspIIR_Process(&m_channels[static_cast<size_t>(c)]->kFilter, block[c], frames);

    if (m_params.integrationTimeMode == 1)
        for (int32_t i = 0; i < frames; ++i)
        {
            double s = 0.0;
            for (int32_t c = 0; c < channels; ++c)
                s += m_weights[static_cast<size_t>(c)] * double{block[c][i]} * block[c][i];
            m_expOut = m_expB * (s + m_expIn) - m_expA * m_expOut;
            m_expIn = s;
        }

    Steps steps;
    for (int32_t done = 0; done < frames;)
    {
        const int64_t next = std::min({LoudnessNextStep(m_frames, m_momentaryWindow, m_gatingStep),
                                       LoudnessNextStep(m_frames, m_shortTermWindow, m_rangeStep),
                                       LoudnessNextStep(m_frames, m_displayStep, m_displayStep)});
        const auto count = static_cast<int32_t>(std::min<int64_t>(frames - done, next - m_frames));
        FeedChannels(block, done, count, channels);
        done += count;
        m_frames += count;
        RunSteps(steps, record, channels);
    }

    if (m_params.bMMeasure)
    {
        if (m_params.integrationTimeMode == 1)
            record.momentary = static_cast<float>(m_expOut);
        else if (steps.haveMomentary)
            record.momentary = static_cast<float>(steps.momentary);
    }
    else
        record.momentary = 0.0f;
    if (!m_params.bSMeasure)
        record.shortTerm = 0.0f;
    else if (steps.haveShortTerm)
        record.shortTerm = static_cast<float>(std::max(0.0, steps.shortTerm));
    if (!record.frozen)
    {
        record.framesMeasured += frames;
        if (m_params.bIMeasure && steps.newGating)
            UpdateIntegrated(steps, record);
        if (m_params.bLRAMeasure && steps.newRange)
            UpdateRange(record);
    }
    record.sampleRate = m_rate;
    record.momentaryMax = std::max(record.momentaryMax, record.momentary);
    record.shortTermMax = std::max(record.shortTermMax, record.shortTerm);
    record.integratedMax = std::max(record.integratedMax, record.integrated);
    if (m_params.historyMode != -1 && !record.frozen)
        WriteHistories(record);
}

void VisuAnalLoudness::RunSteps(Steps& steps, LoudnessResults& record, int32_t channels)
{
    const bool frozen = record.frozen != 0;
    if (m_params.bIMeasure && !frozen && LoudnessIsStep(m_frames, m_momentaryWindow, m_gatingStep))
        AddGatingBlock(WindowPower(m_momentaryWindow, channels), steps);
    if (m_params.bLRAMeasure && !frozen && LoudnessIsStep(m_frames, m_shortTermWindow, m_rangeStep))
    {
        AddRangeValue(WindowPower(m_shortTermWindow, channels));
        steps.newRange = true;
    }
    if (!LoudnessIsStep(m_frames, m_displayStep, m_displayStep))
        return;
    const bool keep = m_params.keepBlockList;
    if (m_params.bSMeasure || keep)
    {
        steps.shortTerm = WindowPower(m_shortTermWindow, channels);
        steps.haveShortTerm = true;
        m_pendingBlock.shortTerm = std::max(m_pendingBlock.shortTerm, steps.shortTerm);
    }
    if (keep || (m_params.bMMeasure && m_params.integrationTimeMode == 0))
    {
        const double m = WindowPower(m_momentaryWindow, channels);
        steps.momentary = steps.haveMomentary ? std::max(steps.momentary, m) : m;
        steps.haveMomentary = true;
        m_pendingBlock.momentary = std::max(m_pendingBlock.momentary, m);
    }
    if (keep)
    {
        m_pendingBlock.oneSecond = std::max(m_pendingBlock.oneSecond, WindowPower(m_rate, channels));
        m_pendingBlock.hundredMs =
            std::max(m_pendingBlock.hundredMs, WindowPower(static_cast<int32_t>(m_rate * 0.1), channels));
        AddBlockListEntry(record, m_startReference + m_frames);
    }
}

void VisuAnalLoudness::AddBlockListEntry(LoudnessResults& record, int64_t position)
{
    if (position < m_lastBlockPosition + static_cast<int64_t>(m_rate * 0.1))
        return;
    m_pendingBlock.position = position;
    record.blocks.push_back(m_pendingBlock);
    m_pendingBlock = LoudnessBlock{};
    m_lastBlockPosition = position;
}

void VisuAnalLoudness::AddGatingBlock(double power, Steps& steps)
{
    steps.newGating = true;
    steps.largestGating = std::max(steps.largestGating, power);
    if (!(power > 0.0))
        return;
    const double b = 10.0 * std::log10(power) - 0.691;
    const double lower = m_params.fAbsoluteGateThres - 50.0;
    if (b > lower && b < kLoudnessTopLufs)
    {
        const auto bin = static_cast<size_t>(std::floor((b + NextDither() - 0.025 - lower) * 10.0 + 0.5));
        if (bin >= m_histogram.size())
            m_histogram.resize(bin + 1, 0);
        ++m_histogram[bin];
    }
    if (b > m_params.fAbsoluteGateThres)
    {
        ++m_gatedCount;
        m_gatedSum += power;
    }
}

void VisuAnalLoudness::UpdateIntegrated(Steps& steps, LoudnessResults& record)
{
    record.belowRelativeGate = 1;
    if (m_gatedCount <= 0)
    {
        record.gatedBlockMark = 0;
        return;
    }
    const double T = 10.0 * std::log10(m_gatedSum / static_cast<double>(m_gatedCount)) - 0.691 +
                     m_params.fRelativeGateThres;
    const auto D = static_cast<int32_t>(50.0 - m_params.fAbsoluteGateThres);
    const auto k0 = static_cast<int64_t>(std::floor((D + T) * 10.0 + 0.5));
    if (k0 >= 0 && k0 < static_cast<int64_t>(m_histogram.size()))
    {
        double sum = 0.0;
        int64_t count = 0;
        for (auto k = static_cast<size_t>(k0); k < m_histogram.size(); ++k)
            if (const int64_t c = m_histogram[k]; c > 0)
            {
                sum += static_cast<double>(c) * std::pow(10.0, (static_cast<double>(k) / 10.0 - D + 0.691) / 10.0);
                count += c;
            }
        if (count > 0)
            record.integrated = static_cast<float>(sum / static_cast<double>(count));
    }
    if (steps.largestGating > LufsToPower(T))
        record.belowRelativeGate = 0;
}

void VisuAnalLoudness::AddRangeValue(double power)
{
    if (!(power > 0.0))
        return;
    const double b = 10.0 * std::log10(power) - 0.691;
    if (b < m_params.fAbsoluteGateThresLra || b >= kLoudnessTopLufs)
        return;
    m_rangeValues.insert(std::upper_bound(m_rangeValues.begin(), m_rangeValues.end(), power), power);
    m_rangeSum += power;
}

void VisuAnalLoudness::UpdateRange(LoudnessResults& record)
{
    if (m_rangeValues.empty())
        return;
    // The exact short-term values, not 0.1 LU bins: the bins' edge arithmetic widened every
    // range by 0.2 LU. The percentiles are those of the loudness-range recommendation.
    const double mean = m_rangeSum / static_cast<double>(m_rangeValues.size());
    record.range = static_cast<float>(LoudnessRangeOfSorted(
        m_rangeValues.data(), m_rangeValues.data() + m_rangeValues.size(), mean, m_params.fRelativeGateThresLra,
        m_params.fUpperPercentileLra / 100.0, m_params.fLowerPercentileLra / 100.0));
}
} // namespace halmora
