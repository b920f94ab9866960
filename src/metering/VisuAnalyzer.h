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
