// The base of every meter analyser: the planar block it reads from its engine, its mode and
// status flags, and its park key. Analysers run on the main thread.
#pragma once

#include "dsp/DspNotes.h"
#include "metering/VisuDataEngine.h"

#include <cstdint>
#include <vector>

namespace halmora
{
constexpr uint32_t VISU_ANA_CAUGHT_UP = 0x10;
constexpr uint32_t VISU_ANA_AT_LIMIT = 0x20;
constexpr uint32_t VISU_ANA_STATUS = 0xF0;
constexpr uint32_t VISU_ANA_CONTINUOUS = 0x100;
constexpr uint32_t VISU_ANA_SNAPSHOT = 0x10000;
constexpr uint32_t VISU_ANA_KEEP_ON_RESET = 0x100000;
constexpr uint32_t VISU_ANA_PARKED = 0x200000;

// What the analysers read of a painter's meter settings (the meter views own the rest).
struct VisuSettings
{
    int32_t OsciType = 0;
    int32_t OsciFlags = 0;
    int32_t OsciPeakHoldDecayTime = 0; // ms: the held peak's exponential decay
    int32_t OsciPeakDecayTime = 0;     // ms: the falling band level's decay
    int32_t OsciPeakHoldTime = -1;     // ms, −1 for ever (spectrogram)
    int32_t lOsciFftOverlap = 0;       // percent
    int32_t lOsciFftSmoothingId = 0;   // window: −1 rectangular, 0 triangle, 1 Blackman, 2 Hann, 3 Hamming
    // The spectroscope's hold (ms; 4294967295 for ever); with hasSpectrumRecord the band ballistics run.
    bool hasSpectrumRecord = false;
    double osciPeakHoldTimeInMs = 2500.0;
    double osciPeakHoldDecayTimeInMs = 0.0;
};

// One channel's (or band's) meter values: 20 four-byte cells; levels are linear amplitudes.
struct VisuMeterValues
{
    float level = 0.0f;        // 0: current level
    float painter1 = 0.0f;     // 1: the painter's own
    float heldPeak = 0.0f;     // 2
    float rms = 0.0f;          // 3: +3 dB with the IEC option
    float painter4 = 0.0f;     // 4
    int32_t bandGroup = 0;     // 5: spectrum bands only
    float windowMax = 0.0f;    // 6: maximum of the last completed 500 ms window
    float maxSinceReset = 0.0f; // 7
    float windowRms = 0.0f;    // 8: mean RMS of the last completed window (+3 dB with IEC)
    int32_t clipped = 0;       // 9: samples counted as clipped
    uint8_t iec = 0;           // 10: the RMS values carry the +3 dB offset
    uint8_t padding[3] = {};
    float painterRest[9] = {}; // 11-19: the painter's own
};
static_assert(sizeof(VisuMeterValues) == 80);

// One channel pair's result of the correlation and direction meters, each in [0, 1].
struct VisuPairValues
{
    float lower = 0.0f;
    float value = 0.0f;
    float upper = 0.0f;
};

// The bit meter's result: the bits the recent samples need, and the most since a full reset.
struct VisuBitValues
{
    bool overflow = false; // bits > 32: floating-point material
    int32_t bits = 0;
    bool maxOverflow = false;
    int32_t maxBits = 0;
    int32_t delivered = 0; // 0 in the first delivery after a full reset
};

// What a painter hands its analyser to fetch results; each family reads the members that
// concern it.
struct VisuAnalysisRequest
{
    const VisuSettings* settings = nullptr; // must be set
    VisuMeterValues* meterValues = nullptr;
    int32_t meterCount = 0;
    int32_t sampleRate = 0;
    const float* bandEdges = nullptr; // upper edge of each band, Hz, rising
    float* spectrumOut = nullptr;
    int32_t spectrumLength = 0;
    float* wave = nullptr; // interleaved frames (scopes)
    int32_t waveFrames = 0;
    std::vector<VisuPairValues>* pairValues = nullptr;
    VisuBitValues* bitValues = nullptr;
    NoteInfo* tunerNote = nullptr;
};

// The per-sample coefficient of a one-pole smoother that rises from 10 % to 90 % in
// ln(1 + T / 1000) seconds (T in milliseconds).
float VisuRiseCoefficient(int32_t rate, double milliseconds);

class VisuAnalyzer
{
public:
    explicit VisuAnalyzer(CVisuDataEngine* home) : homeEngine(home) {}
    virtual ~VisuAnalyzer() = default;
    VisuAnalyzer(const VisuAnalyzer&) = delete;
    VisuAnalyzer& operator=(const VisuAnalyzer&) = delete;

    // Analyses the frames that arrived; true when there were any.
    virtual bool Analyze() = 0;
    // Bit 0: clear the accumulated state.
    virtual bool Prepare(uint32_t how) = 0;
    // Writes the results the request asks for; false when there are none.
    virtual bool GetResults(VisuAnalysisRequest*) { return false; }
    // A painter's refresh: analyse what arrived, then fetch the results.
    bool Process(VisuAnalysisRequest* request) { return request && Analyze() && GetResults(request); }

    // Sizes the block for `frames` frames of `channels` (2 for 0 or less) and sets the flags.
    void Configure(uint32_t newFlags, int32_t frames, int32_t channels);
    CVisuDataEngine* GetEngine() const { return sourceEngine ? sourceEngine : homeEngine; }
    // One delivery from the current engine into the block (clears the status nibble first).
    int32_t ReadBlock();
    // The usual reading of Analyze: a snapshot analyser takes the newest block (its frame count
    // into *snapshotFrames); a continuous one hands every block to `process` until it has caught
    // up. True when frames came.
    template <typename Process> bool ReadSnapshotOrBlocks(int32_t* snapshotFrames, Process process)
    {
        if (flags & VISU_ANA_SNAPSHOT)
        {
            *snapshotFrames = ReadBlock();
            return *snapshotFrames > 0;
        }
        if (!(flags & VISU_ANA_CONTINUOUS))
            return false;
        int64_t sum = 0;
        for (;;)
        {
            const int32_t n = ReadBlock();
            if (n > 0)
                process(n);
            sum += n;
            if (n < blockFrames || (flags & VISU_ANA_CAUGHT_UP))
                break;
        }
        return sum > 0;
    }

    int32_t channelCount = 2;
    VisuBlock block;
    int32_t blockFrames = 0;
    uint32_t flags = 0;
    int32_t parkKey = -1;
    CVisuDataEngine* homeEngine = nullptr;
    CVisuDataEngine* sourceEngine = nullptr;

private:
    std::vector<std::vector<float>> m_buffers;
    std::vector<float*> m_pointers;
};
} // namespace halmora
