// Loudness measured outside real-time playback: a meter that a producer (the bounce, the record
// unit, a file measurement) feeds with float samples block by block, the channel weights of
// surround and split layouts, and the loudness fields of the broadcast-wave "bext" chunk. Every
// meter owns its analyser, so offline measurements never disturb the live meters. No lock: one
// thread at a time feeds a meter.
#pragma once

#include "metering/LoudnessTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct BroadcastRecord;
struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
class CVisuDataEngine;
class VisuAnalLoudness;

// The loudness weights of a channel count and layout type (0/1 surround first, 2 the last pair
// only, 3 a stereo pair first and the surround after it, 4 the first pair only); false where
// the layout has no row (the weights are then left alone).
bool LoudnessChannelWeights(int32_t channels, int32_t layoutType, std::vector<double>* weights);

class OfflineLoudnessMeter
{
public:
    OfflineLoudnessMeter();
    ~OfflineLoudnessMeter();
    OfflineLoudnessMeter(const OfflineLoudnessMeter&) = delete;
    OfflineLoudnessMeter& operator=(const OfflineLoudnessMeter&) = delete;

    // Prepares a measurement of `channels` (0: the project's first track, else 2) at the
    // project's rate (48000 without one). False when the channel count or block length is 0
    // (the meter stays unprepared), else whether a project was given.
    bool Measure(ProjektInfo* project, int32_t channels, int32_t layoutType);
    // The same for a producer without a project (a recorded take): at the given rate.
    bool MeasureAtRate(int32_t rate, int32_t channels, int32_t layoutType);
    // Interleaved 32-bit float frames (full scale ±1.0); every full block goes to the analyser.
    void PushInterleaved(const float* frames, int32_t count);
    // One pointer per channel (a null entry is skipped); sample j of channel i at i[j * stride].
    void PushChannels(const std::vector<const float*>& channels, int32_t count, int32_t stride);
    // Measures the partly filled block, if any.
    void Flush();
    // MeasureLoudness of [start, end) of the meter's project (end −1: its length) into the
    // results, with the meter's parameters; false without a project, when impossible or cancelled.
    bool MeasureRange(int64_t start, int64_t end);
    // The results into the track's bext loudness fields (WriteBextLoudness).
    void WriteBextLoudness(SampleInfo* track) const;

    LoudnessResults& Results() { return m_results; }
    const LoudnessResults& Results() const { return m_results; }
    const LoudnessAnalyzerParas& Params() const { return m_params; }
    int32_t ChannelCount() const { return m_channels; }
    int32_t BlockLength() const { return m_blockLength; }
    // Filled and read by the bounce (−1 or the source channel of each channel).
    std::vector<int32_t>& ChannelMap() { return m_channelMap; }

private:
    bool Prepare(ProjektInfo* project, int32_t rate, int32_t channels, int32_t layoutType);
    void ProcessFill();

    std::vector<std::vector<float>> m_buffers;
    std::vector<float*> m_bufferPointers;
    std::unique_ptr<CVisuDataEngine> m_engine; // no ring: it only sets the analyser's channels up
    std::unique_ptr<VisuAnalLoudness> m_analyser;
    LoudnessResults m_results;
    LoudnessAnalyzerParas m_params;
    int32_t m_fill = 0;
    int32_t m_blockLength = 0;
    int32_t m_channels = 0;
    int32_t m_layoutType = 0;
    std::vector<int32_t> m_channelMap;
    ProjektInfo* m_project = nullptr;
};

// The five loudness fields of a "bext" image (hundredths of LUFS, LU and dBTP, rounded half away
// from zero and clamped to ±9999; a missing value is stored as −9999).
void StoreBextLoudness(BroadcastRecord* bext, const LoudnessResults& results);
// The fields back as linear values; false when all five are 0 (no loudness stored).
bool LoadBextLoudness(const BroadcastRecord& bext, LoudnessResults* results);
// The results into the bext image of the track and the track marked as carrying changed broadcast
// metadata (the next header write stores it); nothing without a metadata record.
void WriteBextLoudness(SampleInfo* track, const LoudnessResults& results);
// The track's stored loudness; false without a metadata record or when nothing is stored.
bool ReadBextLoudness(const SampleInfo* track, LoudnessResults* results);
// "I: … LUFS, LRA: … LU, …" in one line (tab-separated) or two.
void FormatBextLoudnessText(std::string* text, const BroadcastRecord& bext, bool twoLines);
} // namespace halmora
