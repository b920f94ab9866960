#include "model/records/MidiEngineState.h"

namespace halmora::model
{
namespace
{
constinit MidiEngineState g_midiEngineState;
} // namespace

MidiEngineState& GetMidiEngineState() { return g_midiEngineState; }

void ConsumeMidiCountIn(int32_t frames)
{
    if (frames <= 0)
        return;
    std::atomic<int32_t>& left = g_midiEngineState.countInFrames;
    int32_t now = left.load(std::memory_order_acquire);
    while (now > 0 && !left.compare_exchange_weak(now, now > frames ? now - frames : 0, std::memory_order_acq_rel))
    {
    }
}
} // namespace halmora::model
