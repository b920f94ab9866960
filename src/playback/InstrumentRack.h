// The instrument rack's step before the tracks of a block render: every instrument's event
// buffer is cleared for the block, MIDI tracks write their events into their instrument, audio
// tracks that take an instrument's output activate it, and every instrument with work renders
// (or is told to idle). The rack itself (a plug-in array) is the plug-in host's: it is seen
// here through InstrumentRack.
//
// Block thread, once per block before the tracks.
#pragma once

#include <cstdint>
#include <vector>

namespace halmora
{
// What the step needs of the plug-in host's rack.
class InstrumentRack
{
public:
    virtual ~InstrumentRack() = default;
    virtual int32_t Count() = 0;
    // Flag 0x20: rendered by the multi-processor path (skipped unless the caller renders all).
    virtual bool RenderedByWorkers(int32_t instrument) = 0;
    virtual void ClearAutomation(int32_t instrument) = 0;
    virtual void ResetEvents(int32_t instrument, int64_t position, bool shared) = 0;
    // The slot of an instrument id (-1 none).
    virtual int32_t FindInstrument(int32_t id) = 0;
    virtual void AddTrackEvents(int32_t instrument, int32_t track, int64_t position, int32_t frames) = 0;
    virtual void ActivateOutput(int32_t instrument, int32_t output, bool stereo) = 0;
    virtual bool ReportsActive(int32_t instrument) = 0;
    virtual bool HasPendingEvents(int32_t instrument) = 0;
    virtual void Render(int32_t instrument, int64_t position, int32_t frames) = 0;
    virtual void Idle(int32_t instrument) = 0;
};

// A track as the step sees it.
struct RackTrack
{
    bool ownAudio = true;     // TrackHasNoOwnAudio is false
    bool silent = false;      // engine state 0x20000 without a pending fade-out
    int32_t instrumentId = 0; // 0: no instrument of its own
    // Instrument inputs: rack slot + 1 in bits 0-7, the output value in bits 16-23.
    std::vector<int32_t> inputs;
    int32_t side = 0;         // 1 left, 2 right, other: a stereo pair
    uint32_t state = 0;       // bit 0x40: automation read only
};

// The output an instrument input activates: side 1 the value, side 2 the value + 1, any other
// side the pair value / 2 (stereo).
int32_t RackInputOutput(int32_t side, int32_t value, bool* stereo);

void PrepareInstrumentRack(InstrumentRack& rack, std::vector<RackTrack>& tracks, int64_t position, int32_t frames,
                           bool readAutomation, bool all, bool force);
} // namespace halmora
