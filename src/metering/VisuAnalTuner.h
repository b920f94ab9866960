// The tuner's analyser: a pitch detector over non-overlapping frames (a squared-difference
// function, its cumulative-mean normalisation, the first minimum below 0.15, a parabolic
// refinement); the pitches of one refresh reduced to their median, the reported pitch the median
// of the last six refreshes, as the nearest equal-tempered note and its cents. The tuning
// presets give the tuner view its target notes. Main thread.
#pragma once

#include "dsp/DspNotes.h"
#include "metering/VisuAnalyzer.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace halmora
{
class CTunerPda
{
public:
    CTunerPda(int32_t rate, double reference);
    virtual ~CTunerPda() = default;

    // Values ≤ 0 keep rate, reference and range; every buffer is cleared.
    virtual void SetParams(double rate, double reference, double minFrequency, double maxFrequency);
    // The pitch of one frame (W + maxLag samples) in Hz; 0 for none.
    virtual float Estimate(const float* frame, int32_t length);
    virtual void ComputeDifference(const float* frame);
    virtual void NormaliseDifference();

    // Feeds a planar block; every complete frame is estimated; the note goes into `note` when a
    // pitch was found (else the history is emptied and the note left as it was).
    void Track(float* const* block, int32_t frames, int32_t channels, NoteInfo* note);

    int32_t MaxLag() const { return m_maxLag; }
    float MinFrequency() const { return m_minFrequency; }
    double Reference() const { return m_reference; }

private:
    int32_t m_window = 1024;
    std::vector<float> m_difference;
    float m_threshold = 0.15f;
    float m_minFrequency = 40.0f;
    float m_maxFrequency = 800.0f;
    int32_t m_maxLag = 0;
    int32_t m_hop = 128;
    int32_t m_rate = 44100;
    std::vector<float> m_candidates;
    std::deque<double> m_history;
    double m_reference = 440.0;
    // The frame source: a ring of the mixed input and one frame.
    int32_t m_frameLength = 0;
    std::vector<float> m_ring;
    int64_t m_write = 0, m_read = 0, m_available = 0;
    std::vector<float> m_frame;
};

class VisuAnalTuner : public VisuAnalyzer
{
public:
    explicit VisuAnalTuner(CVisuDataEngine* home);
    void SetTunerFormat(uint32_t newFlags, int32_t frames, int32_t channels);
    void SetTunerParams(uint32_t how, int32_t rate, double t1, double t2, double minFrequency, double maxFrequency);
    bool Analyze() override;
    bool GetResults(VisuAnalysisRequest* request) override;
    bool Prepare(uint32_t how) override;
    const NoteInfo& Note() const { return m_note; }
    CTunerPda& Detector() { return m_detector; }

private:
    int32_t m_lastFrames = 0;
    NoteInfo m_note;
    CTunerPda m_detector;
};

// The tuner view's preset: its target notes, name and id.
struct TunerPreset
{
    std::vector<NoteInfo> notes;
    std::string name;
    int32_t id = 0;
};
void BuildTunerPreset(TunerPreset* preset, int32_t presetId);
// The preset id of a tuning menu command (0, chromatic, for any other).
int32_t TunerPresetFromCommand(int32_t commandId);
} // namespace halmora
