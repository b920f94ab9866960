// The MIDI engine's program-wide words that the playback engine reads on its block thread: the
// frames of the metronome's count-in still to play, and whether the MIDI timer or the MIDI clock
// output runs. The MIDI engine writes them (its count-in set-up at a record start, its timer and
// clock output); the playback engine, below it, reads them here instead of asking the MIDI code.
// Any thread: atomics only, no lock, no allocation.
#pragma once

#include <atomic>
#include <cstdint>

namespace halmora::model
{
struct MidiEngineState
{
    // Frames of count-in still to play (0: none runs).
    std::atomic<int32_t> countInFrames{0};
    // The MIDI playback timer runs; the MIDI clock output runs.
    std::atomic<bool> timerRuns{false};
    std::atomic<bool> clockOutputRuns{false};
};

MidiEngineState& GetMidiEngineState();

// Frames of the count-in still to play (0: none runs).
inline int32_t MidiCountInFrames()
{
    return GetMidiEngineState().countInFrames.load(std::memory_order_acquire);
}
// The count-in loses `frames` once they played; it stops at 0.
void ConsumeMidiCountIn(int32_t frames);
// Whether the MIDI timer or the MIDI clock output runs (the played time keeps the MIDI output in
// step only then).
inline bool MidiSyncRunning()
{
    const MidiEngineState& s = GetMidiEngineState();
    return s.timerRuns.load(std::memory_order_acquire) || s.clockOutputRuns.load(std::memory_order_acquire);
}
} // namespace halmora::model
