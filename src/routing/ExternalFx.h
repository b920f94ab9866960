// External hardware effects: up to 32 processors wired between an output (the send) and an
// input (the return) of the audio interface, or driven over MIDI, with their measured loop
// latency. The table is program-wide (section "ExternalFx" of the program profile); each project
// switches effects on in its mask (pi_ExternalFxMask). The stored latencies are valid at one
// ASIO buffer size and follow a change of it.
//
// Threads: main thread, except PostExternalFxPingResult (the audio thread: it stores two atomics
// and posts a message, nothing else).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora::routing
{
constexpr int32_t kExternalFxCount = 32;
constexpr UINT WM_EXTERNALFX_PING = 2194;

enum : uint32_t
{
    EF_MIDI_SEND = 0x2,
    EF_MONO_SEND_LEFT = 0x4,
    EF_MONO_SEND_RIGHT = 0x8,
    EF_MONO_RETURN_LEFT = 0x10,
    EF_MONO_RETURN_RIGHT = 0x20,
};

struct ExternalFxDevice
{
    uint32_t ef_Flags;
    int32_t ef_SendDevice;   // audio-out unit, or MIDI output with EF_MIDI_SEND; -1 none
    int32_t ef_ReturnDevice; // audio input; -1 none
    int32_t ef_Latency;      // loop latency in samples
    int32_t ef_UseCount;
    int32_t ef_Reserved;
    char ef_Name[64];
};

// The program's table and the buffer size its latencies hold at.
ExternalFxDevice* ExternalFxTable();
int32_t& ExternalFxBufferSize();
// Every record to its defaults ("FX nn", no devices, no flags, latency 0).
void ResetExternalFxTable();
bool IsDefaultExternalFx(int32_t index);

// kind < 0 with value 0..31: that record. Otherwise (only effects on in the project when one is
// given; none when its mask is 0): kind 0 by return device, 1 by audio send device, 2 by MIDI
// send device.
ExternalFxDevice* FindExternalFxDevice(int32_t value, int32_t kind, ProjektInfo* projekt);
// The latencies follow a new buffer size: an audio send's latency of at least the old size
// changes by twice the difference, a MIDI send's of at least half the old size by the
// difference; never below 0.
void AdjustExternalFxLatencies(int32_t newSize);
// 1 on, 0 off, -1 without a project.
int32_t IsExternalFxActive(ProjektInfo* projekt, int32_t index);
int32_t SetExternalFxActive(ProjektInfo* projekt, int32_t index, bool on);
// The send menu's output n (a mono send takes channel n of pair n / 2) and MIDI output i; the
// return menu's input n; -1 removes.
void ChooseExternalFxSend(ExternalFxDevice* fx, int32_t output);
void ChooseExternalFxMidiSend(ExternalFxDevice* fx, int32_t midiOutput);
void ChooseExternalFxReturn(ExternalFxDevice* fx, int32_t input);
// The name shown for a record ("External FX nn" when it has none).
void ExternalFxDisplayName(int32_t index, char* text, size_t size);

// The profile's section "ExternalFx" (program profile when file is null or empty).
void LoadExternalFxSettings(const char* file);
void SaveExternalFxSettings(const char* file);

// Audio thread: a ping measurement's result (latency -1: still searching on that output). The
// page window gets WM_EXTERNALFX_PING; without one the result is dropped.
void PostExternalFxPingResult(int32_t device, int32_t latency);
void SetExternalFxPageWindow(HWND page);
// Main thread, on WM_EXTERNALFX_PING: applies a found latency to the record whose return is
// being measured (its send becomes the device, its MIDI flag goes, the effect goes on in the
// project). Returns the device tried while still searching, -1 otherwise.
int32_t ApplyExternalFxPingResult(ProjektInfo* projekt, int32_t index);
} // namespace halmora::routing
