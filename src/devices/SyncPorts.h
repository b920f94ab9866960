// MIDI ports, the MIDI timer, device position sync and time-code input: what the ASIO host,
// the processing routine and the wave-out units call of them. Not built yet: the bodies are
// pending stand-ins (devices/pending.cpp).
#pragma once

#include <cstdint>

struct RecordUnit;

namespace halmora
{
struct WaveOutUnit;

// Main thread: builds the MIDI-in port table and the MIDI record slots; false when short of memory.
bool BuildMidiInPorts();
// Main thread: zeroes the MIDI time-code reception counters.
void ZeroMidiTimecodeCounters();
// Starts the synchronisation output that follows a unit (MME restart, ASIO output start).
void StartSyncOutputForUnit(WaveOutUnit* unit);
// Driver thread: the time-code-triggered starts (record units preloaded for it; playback).
void StartTimecodeTriggeredRecord();
void StartTimecodeTriggeredPlayback();
// Driver thread: the device position sync after a unit advanced (sync bits 0x903).
void RunAsioPositionSync(WaveOutUnit* unit, int32_t frames);
// Main thread: the synchronisation of a record unit that starts (syncStart: a synchronised start,
// with the "Flags" values 0x4, 0x8, 0x200 it asks for).
void StartSyncForRecordUnit(RecordUnit* unit, int32_t syncStart, uint32_t flags);
// Device threads: the lead record unit handed a full buffer on while position sync runs.
void SyncWaveInPosition(RecordUnit* unit);
// Clears values of the synchronisation flags (stop and reset of a record unit: 0x1, 0x8, 0x80).
void ClearSyncFlags(uint32_t values);
// Driver thread: one received time code (ms, samples, now, block position in ms, source).
void CheckAsioTimecode(double timecodeMs, int64_t timecodeSamples, uint32_t now, double blockMs, int32_t source);
} // namespace halmora
