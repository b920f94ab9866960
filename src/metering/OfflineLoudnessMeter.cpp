#include "metering/OfflineLoudnessMeter.h"

#include "metering/LoudnessProject.h"
#include "metering/MeasureLoudness.h"
#include "metering/LoudnessSettings.h"
#include "metering/VisuAnalLoudness.h"
#include "metering/VisuDataEngine.h"
#include "formats/Broadcast.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace halmora
{
bool LoudnessChannelWeights(int32_t channels, int32_t layoutType, std::vector<double>* weights)
{
    // 1.41 as the recommendation tables it, not √2.
    constexpr double S = 1.41;
    switch (channels)
    {
    case 4: *weights = {1, 1, S, S}; return true;
    case 5: *weights = {1, 1, 1, S, S}; return true;
    case 6: *weights = {1, 1, 1, 0, S, S}; return true;
    case 7:
    case 8:
        break;
    default:
        return false;
    }
    const bool eight = channels == 8;
    switch (layoutType)
    {
    case 0:
    case 1:
        *weights = eight ? std::vector<double>{1, 1, 1, 0, S, S, 0, 0} : std::vector<double>{1, 1, 1, S, S, 0, 0};
        return true;
    case 2:
        *weights = std::vector<double>(static_cast<size_t>(channels), 0.0);
        (*weights)[static_cast<size_t>(channels - 2)] = (*weights)[static_cast<size_t>(channels - 1)] = 1.0;
        return true;
    case 3:
        *weights = eight ? std::vector<double>{0, 0, 1, 1, 1, 0, S, S} : std::vector<double>{0, 0, 1, 1, 1, S, S};
        return true;
    case 4:
        *weights = std::vector<double>(static_cast<size_t>(channels), 0.0);
        (*weights)[0] = (*weights)[1] = 1.0;
        return true;
    default:
        return false;
    }
}

OfflineLoudnessMeter::OfflineLoudnessMeter()
    : m_engine(std::make_unique<CVisuDataEngine>(1)), m_analyser(std::make_unique<VisuAnalLoudness>(m_engine.get()))
{
}

OfflineLoudnessMeter::~OfflineLoudnessMeter()
{
    m_analyser.reset(); // before the engine it refers to
}

bool OfflineLoudnessMeter::Measure(ProjektInfo* project, int32_t channels, int32_t layoutType)
{
    return Prepare(project, LoudnessProjectRate(project), channels, layoutType);
}

bool OfflineLoudnessMeter::MeasureAtRate(int32_t rate, int32_t channels, int32_t layoutType)
{
    Prepare(nullptr, rate, channels, layoutType);
    return m_channels > 0;
}

bool OfflineLoudnessMeter::Prepare(ProjektInfo* project, int32_t rate, int32_t channels, int32_t layoutType)
{
    m_project = project;
    if (channels == 0)
        channels = LoudnessProjectChannels(project);
    m_blockLength = static_cast<int32_t>(rate * 0.1);
    m_fill = 0;
    if (channels <= 0 || m_blockLength <= 0)
    {
        m_channels = 0;
        m_buffers.clear();
        m_bufferPointers.clear();
        return false;
    }
    m_channels = channels;
    m_buffers.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(m_blockLength)));
    m_bufferPointers.clear();
    for (auto& b : m_buffers)
        m_bufferPointers.push_back(b.data());
    m_engine->SetChannelLayout(channels, false);
    m_channelMap.assign(static_cast<size_t>(channels), -1);

    m_params = GetCurrentLoudnessAnalyserParams();
    m_params.keepBlockList = true;
    m_analyser->SetLoudnessParams(&m_params);
    m_analyser->SetRmsRate(rate);
    m_analyser->SetLoudnessFormat(0, m_blockLength, channels, false);

    m_layoutType = layoutType;
    std::vector<double> weights;
    if (LoudnessChannelWeights(channels, layoutType, &weights))
        m_analyser->SetChannelWeights(weights);

    m_results.channels.assign(static_cast<size_t>(channels), LoudnessChannelResult{});
    SetChannelNamesFromLayout(&m_results, project);
    if (channels == 2 && (layoutType == 0 || layoutType == 2))
    {
        m_results.channels[0].name = "L";
        m_results.channels[1].name = "R";
    }
    return project != nullptr;
}

void OfflineLoudnessMeter::ProcessFill()
{
    m_analyser->ProcessBlock(m_bufferPointers.data(), m_results, m_fill, m_channels);
    m_fill = 0;
}

void OfflineLoudnessMeter::PushInterleaved(const float* frames, int32_t count)
{
    if (m_channels <= 0 || m_blockLength <= 0 || !frames)
        return;
    while (count > 0)
    {
        const int32_t n = std::min(count, m_blockLength - m_fill);
        if (n <= 0)
            break;
        for (int32_t j = 0; j < n; ++j)
            for (int32_t c = 0; c < m_channels; ++c)
                m_bufferPointers[static_cast<size_t>(c)][m_fill + j] = frames[int64_t{j} * m_channels + c];
        frames += int64_t{n} * m_channels;
        count -= n;
        m_fill += n;
        if (m_fill >= m_blockLength)
            ProcessFill();
    }
}

void OfflineLoudnessMeter::PushChannels(const std::vector<const float*>& channels, int32_t count, int32_t stride)
{
    if (m_channels <= 0 || m_blockLength <= 0)
        return;
    int64_t offset = 0;
    while (count > 0)
    {
        const int32_t n = std::min(count, m_blockLength - m_fill);
        if (n <= 0)
            break;
        for (int32_t c = 0; c < m_channels && c < static_cast<int32_t>(channels.size()); ++c)
            if (const float* src = channels[static_cast<size_t>(c)])
                for (int32_t j = 0; j < n; ++j)
                    m_bufferPointers[static_cast<size_t>(c)][m_fill + j] = src[(offset + j) * stride];
        offset += n;
        count -= n;
        m_fill += n;
        if (m_fill >= m_blockLength)
            ProcessFill();
    }
}

void OfflineLoudnessMeter::Flush()
{
    if (m_fill > 0 && m_channels > 0)
        ProcessFill();
}

bool OfflineLoudnessMeter::MeasureRange(int64_t start, int64_t end)
{
    if (!m_project)
        return false;
    return MeasureLoudness(m_project, &m_results, m_params, start, end, 0, nullptr, nullptr);
}

void OfflineLoudnessMeter::WriteBextLoudness(SampleInfo* track) const { halmora::WriteBextLoudness(track, m_results); }

void WriteBextLoudness(SampleInfo* track, const LoudnessResults& results)
{
    if (!track || !track->si_Extension)
        return;
    StoreBextLoudness(&track->si_Extension->ext_Broadcast, results);
    track->si_ProcFlags |= kSampleHasBext;
}

bool ReadBextLoudness(const SampleInfo* track, LoudnessResults* results)
{
    return track && track->si_Extension && LoadBextLoudness(track->si_Extension->ext_Broadcast, results);
}

namespace
{
int16_t BextLoudnessField(double v)
{
    const double h = v * 100.0;
    const auto stored = static_cast<int32_t>(h > 0.0 ? h + 0.5 : h - 0.5);
    return static_cast<int16_t>(std::clamp(stored, -9999, 9999));
}

float BextLoudnessPower(int16_t field)
{
    const double v = field / 100.0;
    return v < -9999.0 ? 0.0f : static_cast<float>(LufsToPower(v));
}

float BextLoudnessAmplitude(int16_t field)
{
    const double v = field / 100.0;
    return v < -9999.0 ? 0.0f : static_cast<float>(std::pow(10.0, v / 20.0));
}

double BextLoudnessTenths(int16_t field)
{
    const double t = field / 10.0;
    return std::round(t) / 10.0; // half away from zero
}
} // namespace

void StoreBextLoudness(BroadcastRecord* bext, const LoudnessResults& r)
{
    bext->LoudnessValue = BextLoudnessField(PowerToLufs(r.integrated));
    bext->LoudnessRange = BextLoudnessField(AmplitudeToDb(r.range));
    bext->MaxTruePeakLevel = BextLoudnessField(AmplitudeToDb(r.truePeakMax));
    bext->MaxMomentaryLoudness = BextLoudnessField(PowerToLufs(r.momentaryMax));
    bext->MaxShortTermLoudness = BextLoudnessField(PowerToLufs(r.shortTermMax));
}

bool LoadBextLoudness(const BroadcastRecord& bext, LoudnessResults* r)
{
    if (!bext.LoudnessValue && !bext.LoudnessRange && !bext.MaxTruePeakLevel && !bext.MaxMomentaryLoudness &&
        !bext.MaxShortTermLoudness)
        return false;
    r->integrated = BextLoudnessPower(bext.LoudnessValue);
    r->range = BextLoudnessAmplitude(bext.LoudnessRange);
    r->truePeakMax = BextLoudnessAmplitude(bext.MaxTruePeakLevel);
    r->momentaryMax = BextLoudnessPower(bext.MaxMomentaryLoudness);
    r->shortTermMax = BextLoudnessPower(bext.MaxShortTermLoudness);
    return true;
}

void FormatBextLoudnessText(std::string* text, const BroadcastRecord& bext, bool twoLines)
{
    std::string preset = GetLoudnessPresetName();
    std::transform(preset.begin(), preset.end(), preset.begin(), [](unsigned char c) { return std::toupper(c); });
    const char* unit = preset.find("ITU") != std::string::npos ? "LKFS" : "LUFS";
    const double i = BextLoudnessTenths(bext.LoudnessValue);
    const double lra = BextLoudnessTenths(bext.LoudnessRange);
    const double tp = BextLoudnessTenths(bext.MaxTruePeakLevel);
    const double m = BextLoudnessTenths(bext.MaxMomentaryLoudness);
    const double s = BextLoudnessTenths(bext.MaxShortTermLoudness);
    char buffer[256];
    if (twoLines)
        std::snprintf(buffer, sizeof buffer, "I: %.1f %s, LRA: %.1f LU, \r\nTPmax: %.1f dBTP, Mmax: %.1f %s, Smax: %.1f %s",
                      i, unit, lra, tp, m, unit, s, unit);
    else
        std::snprintf(buffer, sizeof buffer, "I: %.1f %s,\tLRA: %.1f LU,\tTPmax: %.1f dBTP,\tMmax: %.1f %s,\tSmax: %.1f %s",
                      i, unit, lra, tp, m, unit, s, unit);
    *text = buffer;
}
} // namespace halmora
