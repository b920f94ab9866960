#include "metering/VisuAnalTuner.h"

#include "model/program/CurrentProject.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <cmath>

namespace halmora
{
namespace visutuner
{
int32_t ProjectRate()
{
    const ProjektInfo* p = GetActiveProject();
    return p && p->pi_SampleRate > 0 ? p->pi_SampleRate : 44100;
}
// The projects carry no reference pitch of their own yet: concert pitch.
double ProjectReference() { return 440.0; }

struct PresetRow
{
    int32_t id;
    int32_t command;
    const char* name;
    std::vector<int32_t> semitones;
};
const std::vector<PresetRow>& PresetTable()
{
    static const std::vector<PresetRow> rows = {
        {1, 42935, "Guitar E-Standard", {-29, -24, -19, -14, -10, -5}},
        {2, 42936, "Guitar D-Standard", {-31, -26, -21, -16, -12, -7}},
        {3, 42937, "Guitar C-Standard", {-33, -28, -22, -18, -14, -9}},
        {4, 42938, "Guitar B-Standard", {-34, -29, -24, -19, -15, -10}},
        {5, 42939, "Guitar A-Open", {-29, -24, -17, -12, -8, -5}},
        {6, 42940, "Guitar G-Open", {-31, -26, -19, -14, -10, -7}},
        {7, 42941, "Guitar F-Standard", {-28, -22, -18, -13, -9, -4}},
        {15, 42942, "Guitar 7-String", {-34, -29, -24, -19, -14, -10, -5}},
        {8, 42943, "Bass E-Standard", {-41, -36, -31, -26}},
        {9, 42944, "Bass D#-Standard", {-30, -25, -15, -20}},
        {10, 42945, "Bass 5-String", {-47, -41, -36, -31, -26}},
        {11, 42946, "Bass 6-String", {-47, -41, -36, -31, -26, -21}},
        {16, 42947, "Bass 7-String", {-51, -47, -41, -36, -31, -26, -21}},
        {12, 42948, "Ukulele Soprano C", {10, 15, 19, 24}},
        {13, 42949, "Ukulele Soprano D", {12, 17, 21, 26}},
        {14, 42950, "Ukulele Bariton", {5, 10, 14, 19}},
    };
    return rows;
}
} // namespace visutuner

CTunerPda::CTunerPda(int32_t rate, double reference) { SetParams(rate, reference, 40.0, 800.0); }

void CTunerPda::SetParams(double rate, double reference, double minFrequency, double maxFrequency)
{
    if (rate > 0)
        m_rate = static_cast<int32_t>(rate);
    if (reference > 0)
        m_reference = reference;
    if (minFrequency > 0 || maxFrequency > 0)
    {
        m_minFrequency = static_cast<float>(std::min(minFrequency, 40.0));
        m_maxFrequency = static_cast<float>(std::max(maxFrequency, 800.0));
    }
    // A minimum that is not positive would ask for an endless lag: keep the standard one.
    if (!(m_minFrequency > 0.0f))
        m_minFrequency = 40.0f;
    m_maxLag = static_cast<int32_t>(std::ceil(m_rate / m_minFrequency));
    m_threshold = 0.15f;
    m_window = 1024;
    m_difference.assign(static_cast<size_t>(m_maxLag) + 1025, 0.0f);
    m_candidates.assign(20, 0.0f);
    m_history.clear();
    m_frameLength = m_window + m_maxLag;
    m_ring.assign(10 * (static_cast<size_t>(m_frameLength) + static_cast<size_t>(m_hop)), 0.0f);
    m_write = m_read = m_available = 0;
    m_frame.assign(static_cast<size_t>(m_frameLength), 0.0f);
}

void CTunerPda::ComputeDifference(const float* x)
{
    std::fill(m_difference.begin(), m_difference.end(), 0.0f);
    for (int32_t tau = 1; tau < m_maxLag; ++tau)
    {
        double sum = 0.0;
        for (int32_t j = 0; j < m_window; ++j)
        {
            const double d = x[j] - x[j + tau];
            sum += d * d;
        }
        m_difference[static_cast<size_t>(tau)] = static_cast<float>(sum);
    }
}

void CTunerPda::NormaliseDifference()
{
    m_difference[0] = 1.0f;
    double running = 0.0;
    for (int32_t tau = 1; tau < m_maxLag; ++tau)
    {
        float& d = m_difference[static_cast<size_t>(tau)];
        running += d;
        if (running != 0.0)
            d = static_cast<float>(d * tau / running);
    }
}

float CTunerPda::Estimate(const float* frame, int32_t)
{
    ComputeDifference(frame);
    NormaliseDifference();
    const std::vector<float>& d = m_difference;
    int32_t tau = 1;
    while (tau < m_maxLag && !(d[static_cast<size_t>(tau)] < m_threshold))
        ++tau;
    if (tau >= m_maxLag)
        return 0.0f;
    while (tau < m_maxLag && d[static_cast<size_t>(tau)] > d[static_cast<size_t>(tau) + 1])
        ++tau;
    if (tau >= m_maxLag || tau == 0)
        return 0.0f;
    double lag = tau;
    const float before = d[static_cast<size_t>(tau) - 1], here = d[static_cast<size_t>(tau)],
                after = d[static_cast<size_t>(tau) + 1];
    if (before > here && after > here)
    {
        const double a = 0.5 * after - 0.5 * before;
        const double b = before + a - here;
        if (b != 0.0)
            lag = tau - a / (2.0 * b);
    }
    return static_cast<float>(m_rate / lag);
}

void CTunerPda::Track(float* const* block, int32_t frames, int32_t channels, NoteInfo* note)
{
    const auto ringSize = static_cast<int64_t>(m_ring.size());
    if (ringSize == 0 || frames <= 0)
        return;
    for (int32_t i = 0; i < frames; ++i)
    {
        float v = 8.0f * block[0][i];
        for (int32_t c = 1; c < channels; ++c)
            v += 8.0f * block[c][i];
        m_ring[static_cast<size_t>((m_write + i) % ringSize)] = v;
    }
    m_write = (m_write + frames) % ringSize;
    m_available += frames;
    if (m_available > ringSize)
    {
        // More than the ring holds: the oldest samples are gone; read from the oldest kept.
        m_available = ringSize;
        m_read = m_write;
    }
    int32_t kept = 0;
    while (m_available > m_frameLength)
    {
        for (int32_t j = 0; j < m_frameLength; ++j)
            m_frame[static_cast<size_t>(j)] = m_ring[static_cast<size_t>((m_read + j) % ringSize)];
        m_available -= m_frameLength;
        m_read = (m_read + m_frameLength) % ringSize;
        const float f = Estimate(m_frame.data(), m_frameLength);
        if (f > 0.0f && kept < 20)
            m_candidates[static_cast<size_t>(kept++)] = f;
    }
    if (kept == 0)
    {
        m_history.clear();
        return;
    }
    std::sort(m_candidates.begin(), m_candidates.begin() + kept);
    double m = m_candidates[static_cast<size_t>(kept / 2)];
    m_history.push_back(m);
    if (m_history.size() > 5)
    {
        std::vector<double> six(m_history.begin(), m_history.end());
        std::sort(six.begin(), six.end());
        m = six[2];
        m_history.pop_front();
    }
    if (note)
        NoteInfo_FromFrequency(note, m, m_reference);
}

VisuAnalTuner::VisuAnalTuner(CVisuDataEngine* home)
    : VisuAnalyzer(home), m_detector(visutuner::ProjectRate(), visutuner::ProjectReference())
{
    NoteInfo_Clear(&m_note);
}

void VisuAnalTuner::SetTunerFormat(uint32_t newFlags, int32_t frames, int32_t channels)
{
    Configure(newFlags, frames, channels);
    m_detector.SetParams(-1, -1, -1, -1);
}

void VisuAnalTuner::SetTunerParams(uint32_t how, int32_t, double, double, double minFrequency, double maxFrequency)
{
    m_lastFrames = 0;
    if (how & 1)
        m_detector.SetParams(visutuner::ProjectRate(), visutuner::ProjectReference(), minFrequency, maxFrequency);
}

bool VisuAnalTuner::Prepare(uint32_t how)
{
    SetTunerParams(how, 0, 0, 0, -1, -1);
    return true;
}

bool VisuAnalTuner::Analyze()
{
    if (!GetEngine() || !block.data)
        return false;
    return ReadSnapshotOrBlocks(&m_lastFrames,
                                [this](int32_t n) { m_detector.Track(block.data, n, channelCount, &m_note); });
}

bool VisuAnalTuner::GetResults(VisuAnalysisRequest* request)
{
    if (!request || !request->settings || !request->tunerNote)
        return false;
    if (flags & VISU_ANA_SNAPSHOT)
    {
        m_detector.Track(block.data, m_lastFrames, channelCount, request->tunerNote);
        return true;
    }
    if (flags & VISU_ANA_CONTINUOUS)
    {
        *request->tunerNote = m_note;
        return true;
    }
    return false;
}

void BuildTunerPreset(TunerPreset* preset, int32_t presetId)
{
    if (!preset)
        return;
    const double reference = visutuner::ProjectReference();
    preset->notes.clear();
    preset->name = "chromatic";
    preset->id = presetId;
    for (const auto& row : visutuner::PresetTable())
    {
        if (row.id != presetId)
            continue;
        preset->name = row.name;
        for (const int32_t s : row.semitones)
        {
            NoteInfo note;
            const int32_t octave = static_cast<int32_t>(std::floor(s / 12.0)) + 3;
            NoteInfo_FromNote(&note, octave, s - 12 * (octave - 3), reference);
            preset->notes.push_back(note);
        }
    }
}

int32_t TunerPresetFromCommand(int32_t commandId)
{
    for (const auto& row : visutuner::PresetTable())
        if (row.command == commandId)
            return row.id;
    return 0;
}
} // namespace halmora
