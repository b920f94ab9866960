// Instruments and their tracks, from the tracks' side: which instrument feeds an audio track and
// over which of its outputs, which MIDI track plays an instrument, and the live monitoring of
// such tracks (MIDI input of the MIDI track, input monitoring of the audio track) with the hints
// the user gets.
//
// A track's instrument input table is its own route table (si_RouteTable): an entry's target
// holds the instrument number in bits 0-7 and the zero-based first output channel in bits 16-23
// (0 or -1: a free entry); ROUTE_INSTR_LEFT or ROUTE_INSTR_RIGHT in its flags take one channel
// of the output pair. A MIDI track's instrument id is si_InstrumentIndex (positive: a VST
// instrument of the project, negative: an effect plug-in that receives MIDI, 0 none).
//
// Threads: main thread.
#pragma once

#include <cstddef>
#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::routing
{
constexpr int32_t kSeveralInstruments = -2;
// Filter bits of FindTrackOfInstrument.
constexpr uint32_t kInstrumentTrackMidi = 0x1;     // the track must be a MIDI track
constexpr uint32_t kInstrumentTrackInput = 0x2;    // its MIDI input flag must be set
constexpr uint32_t kInstrumentTrackRecordArm = 0x4; // with 0x2: a MIDI track armed for MIDI counts
// Modes of SetTrackMidiInput.
constexpr int32_t kMidiInputOff = 0;
constexpr int32_t kMidiInputOn = 1;
constexpr int32_t kMidiInputExclusive = 2;

// The instrument number of the first entry of the track's instrument input table (0 without
// one); with `several` and more than one entry -2. `text` receives " (first-last)" or " (first)"
// with the 1-based channels of that instrument, and "+" when the track has several entries.
int32_t GetTrackInstrumentInput(const SampleInfo* track, char* text, size_t textSize, bool several);
// The first track whose instrument id is `instrument` and that passes the filter, or null.
SampleInfo* FindTrackOfInstrument(ProjektInfo* projekt, int32_t instrument, uint32_t filter);
// True when the instrument id of `other` (of the track itself when null) is set and listed in the
// track's instrument input table.
bool IsTrackFedByInstrumentOf(const SampleInfo* track, const SampleInfo* other);
// Redraws every track that plays or is fed by the instrument (any instrument for 0).
void RefreshTracksOfInstrument(ProjektInfo* projekt, int32_t instrument);
// Switches the MIDI input flag (bit 0 of si_MidiInputFlags); mode 2 takes it from every other
// track first. `silent` shows no hints.
void SetTrackMidiInput(ProjektInfo* projekt, SampleInfo* track, int32_t mode, bool silent);
// Switches the live monitoring of a track: an instrument's track hands it to the MIDI track
// that plays the instrument; a bus or folder track stays off.
void SetTrackMonitoring(ProjektInfo* projekt, SampleInfo* track, bool on, bool silent);
// The software-instrument monitoring hint, once unless the user keeps it.
void ShowInstrumentMonitoringHint();
} // namespace halmora::routing
