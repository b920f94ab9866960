#include "metering/LoudnessHandOver.h"

#include "metering/VisuViews.h"

#include "devices/DeviceOptions.h"
#include "playback/PlayState.h"

#include <cmath>
#include <memory>
#include <vector>

namespace halmora
{
namespace
{
struct CalculatedLoudness
{
    LoudnessResults results;
    LoudnessAnalyzerParas parameters;
};

struct HandOverState
{
    std::unique_ptr<CalculatedLoudness> pending;
    // Set once values stayed on screen for low-latency monitoring; kept for the run.
    bool latched = false;
    // One more holder of each history buffer filled last, so the view's rings keep sharing it.
    std::vector<SharedRing<float>> buffers;
};

HandOverState& State()
{
    static HandOverState state;
    return state;
}

bool PlaybackRunning() { return GetPlayStateWords().playing != 0; }

bool LowLatencyMonitoringOn() { return OptionBit(4, kFlags4LowLatencyMonitor); }

// A power as the loudness histories show it: the amplitude of its loudness, relative to the
// target unless the scale is absolute; 0 for silence.
float HistoryValue(double power, const LoudnessAnalyzerParas& p)
{
    if (power <= 0.0)
        return 0.0f;
    double lufs = 10.0 * std::log10(power) - 0.691;
    if (!p.isAbsolutScale)
        lufs -= p.luRef;
    return static_cast<float>(std::pow(10.0, lufs / 20.0));
}
} // namespace

bool HandOverProtocolToMeter(const LoudnessProtocolList& list, int32_t project, int32_t stream)
{
    if (project < 0 || project >= static_cast<int32_t>(list.size()))
        return false;
    const LoudnessProtocol_Project& p = list[static_cast<size_t>(project)];
    if (stream < 0 || stream >= static_cast<int32_t>(p.streams.size()))
        return false;
    const LoudnessProtocol_Stream& s = p.streams[static_cast<size_t>(stream)];
    StoreCalculatedLoudness(s.results, s.parameters);
    return true;
}

bool StoreCalculatedLoudness(const LoudnessResults& results, const LoudnessAnalyzerParas& parameters)
{
    auto copy = std::make_unique<CalculatedLoudness>();
    copy->results = results;
    copy->parameters = parameters;
    State().pending = std::move(copy);
    return CVisuMain::Main(0).RefreshViews();
}

bool ConsumeCalculatedLoudness()
{
    HandOverState& s = State();
    if (s.latched && PlaybackRunning())
    {
        s.pending.reset();
        return false;
    }
    return s.pending != nullptr;
}

bool ApplyCalculatedLoudnessToDisplay(LoudnessResults* view, const LoudnessAnalyzerParas* parameters)
{
    HandOverState& s = State();
    if (!s.pending || !view || !parameters)
        return false;
    s.buffers.clear();
    const CalculatedLoudness& calc = *s.pending;
    // The view's rings are kept apart from the copy: assigning the record would share the
    // pending copy's buffers.
    std::vector<SharedRing<float>> rings = std::move(view->histories);
    *view = calc.results;
    view->momentary = 0.0f;
    view->shortTerm = 0.0f;
    const int32_t mode = parameters->historyMode;
    if (mode == 4)
        rings.resize(2);
    else if (mode == 0 || mode == 1)
        rings.resize(1);
    const auto& blocks = calc.results.blocks;
    const auto n = static_cast<int32_t>(blocks.size());
    for (size_t i = 0; i < rings.size(); ++i)
    {
        SharedRing<float>& ring = rings[i];
        ring.Resize(n);
        s.buffers.push_back(ring);
        for (const LoudnessBlock& b : blocks)
        {
            float value = 0.0f;
            if (mode == 0 || (mode == 4 && i == 0))
                value = HistoryValue(b.momentary, *parameters);
            else if (mode == 1 || (mode == 4 && i == 1))
                value = HistoryValue(b.shortTerm, *parameters);
            ring.Write(value);
        }
    }
    view->histories = std::move(rings);
    if (LowLatencyMonitoringOn() && !PlaybackRunning())
        s.latched = true; // shown again at every paint until playback starts
    else
        s.pending.reset();
    return true;
}

bool ShowCalculatedLoudness(LoudnessResults* view, const LoudnessAnalyzerParas* parameters)
{
    return ConsumeCalculatedLoudness() && ApplyCalculatedLoudnessToDisplay(view, parameters);
}

bool HasPendingCalculatedLoudness() { return State().pending != nullptr; }

void ResetCalculatedLoudness()
{
    HandOverState& s = State();
    s.pending.reset();
    s.buffers.clear();
    s.latched = false;
}
} // namespace halmora
