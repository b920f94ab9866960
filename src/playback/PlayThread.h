// The "Play" thread and the wave-out block path: a finished device block comes back through
// the device's completion callback (WomDone_Corvi35Callback), which puts it into a fixed ring
// and wakes the thread; the thread runs one block cycle per returned block (WomDoneKernel:
// account the block, keep the units' speeds in step, find the end of playback, refill) and
// hands the next rendered block to the device (SendOneBuffer).
//
// Threads: the callback on the device's thread (no allocation, no wait: one ring entry and an
// event); the kernel on the "Play" thread under the play-buffer lock, the one lock it waits
// on; SendOneBuffer on the "Play" thread or, for the preload, on the main thread.
#pragma once

#include "platform/audio/WaveApi.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
struct AudioOutUnit;
struct PlayBlock;

constexpr int32_t kPlayRingEntries = 128;
constexpr UINT kBlockDoneMessage = 957;

// Creates the events and the thread once (real-time priority where the system allows it; a
// refusal is logged once). 1 when the thread runs.
int32_t StartPlayThread();
// Stops and joins the thread (program end and tests); the ring is emptied.
void StopPlayThread();
bool IsPlayThread();
// Wakes the thread for its idle work (the ASIO callback).
void WakePlayThread();
// Waits up to `ms` for the thread to be idle (waiting for work); true when it is, or when no
// thread runs, or when called on the thread itself.
bool WaitForPlayThreadIdle(uint32_t ms);

// The device's completion callback. `header` must be one of a unit's headers; blocks of units
// that play a project go to the ring (the 128th entry while the thread does not run is dropped
// with one log line per program run), other sources' blocks run the kernel at once.
void WomDone_Corvi35Callback(UINT message, WAVEHDR* header, int32_t noWake);
// Block thread: one block cycle for a returned block.
void WomDoneKernel(UINT message, WAVEHDR* header);
// Renders the block of `header` for its unit and hands it to the device; 0 when playback must
// stop. `first` fades the start in (unless "NoPlayStartStopFades").
int32_t SendOneBuffer(WAVEHDR* header, int32_t first);

// Main thread: writes the log lines that real-time sections of the block path only noted and
// shows the first device refusal they met (the playback stop calls it).
void ReportPlayThreadLogs();

// Set by CloseAllAudioOutUnits, cleared by every unit opening: late blocks are ignored.
void SetUnitsClosedWord(int32_t value);
int32_t GetUnitsClosedWord();
// Entries waiting in the ring (tests and diagnostics).
int32_t PlayRingCount();
// Whether the overload line was written (once per program run).
bool PlayRingOverloadLogged();
void ResetPlayRingForTesting();
// While paused the thread takes nothing from the ring (a stalled thread, for tests).
void SetPlayThreadPausedForTesting(bool paused);

// The fade-in of a playback's first block: linear from 0 over min(rate x 3 / 1000, frames)
// frames of the device buffer in the unit's sample type and channel count.
void FadeInDeviceBlock(AudioOutUnit& unit, uint8_t* buffer, int32_t frames);

// The last diagnostics lines (copies; the thread's next cycle writes new ones).
struct PlayDiagnostics
{
    char playBuf[64] = {};
    char speed[64] = {};
    char load[512] = {};
};
PlayDiagnostics GetPlayDiagnostics();
// Where the thread posts its status lines (the main frame's message 1144). The text is a copy
// the receiver owns for the duration of the call; null: not posted.
using PlayStatusPoster = void (*)(uint32_t kind, const char* text);
void SetPlayStatusPoster(PlayStatusPoster poster);
void PostPlayStatus(uint32_t kind, const char* text);
// The stop command the thread posts at the end of playback (WM_COMMAND 33965 on the main
// frame); null: the end is only marked (stop pending).
using PlayStopPoster = void (*)();
void SetPlayStopPoster(PlayStopPoster poster);

// Escape as the kernel and the preload see it: kind 1 held now, 2 held or pressed since the
// last query (without Shift, Control and Alt); other kinds: the stop-request word. The
// keyboard is the window layer's; until it reports keys Escape is never held.
using EscapeKeyQuery = int32_t (*)(int32_t kind);
void SetEscapeKeyQuery(EscapeKeyQuery query);
int32_t EscapeKeyState(int32_t kind);
// kind 64 waits until Escape is released, at most a second; other kinds: 1 while held.
int32_t EscapeHeld(int32_t kind);
} // namespace halmora
