#include "playback/InstrumentRender.h"

#include <algorithm>

namespace halmora
{
int32_t RenderInstrumentBlock(InstrumentBlockHost& instrument, int32_t slot, int32_t start, int32_t frames,
                              int32_t kind, InstrumentTarget* targets, int32_t targetCount, int32_t autoBufferSize)
{
    if (frames < 1 || !instrument.IsRenderable())
        return 0;
    const int32_t hostBlock = instrument.PrepareBlockSize(kind);
    int32_t chunk = std::min(frames, kind == 2 ? instrument.MaximumBlockSize() : hostBlock);
    const int32_t limit = instrument.MidiEventLimit();
    if (limit > 0 && autoBufferSize > 0)
        chunk = std::min(chunk, autoBufferSize);
    if (chunk < 1)
        chunk = frames;
    bool failed = false;
    for (int32_t offset = 0; offset < frames; offset += chunk)
    {
        const int32_t n = std::min(chunk, frames - offset);
        instrument.DeliverMidi(start + offset, n, offset);
        if (!instrument.FillOutputBuffers(offset, n))
            failed = true;
        instrument.FlushMidiOutput();
    }
    if (limit > 0)
        instrument.Flags() |= kInstrumentEventLimitedBlock;
    // A block with a failed chunk holds stale frames: nothing of it is delivered.
    if (failed)
        return 0;
    DistributeInstrumentOutputs(slot, instrument.Outputs(), instrument.OutputCount(), instrument.Latency(), frames,
                                targets, targetCount);
    return 1;
}
} // namespace halmora
