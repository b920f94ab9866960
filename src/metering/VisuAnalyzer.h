// The base of every meter analyser: the planar block it reads from its engine, its mode and
// status flags, and its park key. Analysers run on the main thread.
#pragma once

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

struct VisuSettings; // the painter's meter settings (meter views)

// One channel pair's result of the correlation and direction meters, each in [0, 1].
struct VisuPairValues
{
    float lower = 0.0f;
    float value = 0.0f;
    float upper = 0.0f;
};

// What a painter hands its analyser to fetch results; each family reads the members that
// concern it.
struct VisuAnalysisRequest
{
    const VisuSettings* settings = nullptr; // must be set
    int32_t sampleRate = 0;
    std::vector<VisuPairValues>* pairValues = nullptr;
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
