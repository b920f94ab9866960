// Thread scheduling while the ASIO driver runs: the driver's callback thread goes to the top
// of the scheduler as a "Pro Audio" thread (the real-time policy where the system's limits
// allow it, else the strongest nice value allowed; a refusal is logged once), may be pinned to
// the second processor the process may use, and with the priority boost option the program's
// other threads step back while the driver runs.
//
// Threads: SetupAsioCallbackThread on the driver's thread; SetAsioPriorities on the main
// thread; the queries on any thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora
{
// Registers the calling thread as a "Pro Audio" thread; a handle that undoes it, or null when
// it could not be done.
HANDLE SetProAudioThreadCharacteristics();
void RevertProAudioThreadCharacteristics(HANDLE handle);
void RevertProAudioIfSet(HANDLE handle);
// The registration of the callback thread (setting "AsioBoostVista" bit 0x1, unless dry or
// "NoASIOBoost"); null when none is made.
HANDLE SetAsioThreadCharacteristics(bool dry);
// The callback thread's set-up on the first real callback after a start.
void SetupAsioCallbackThread(bool dry);
// Main thread: the priorities of the program's threads while the driver runs (on) and after it
// stopped (off); marks the callback thread's set-up as pending.
void SetAsioPriorities(bool on);
bool IsAsioPriorityBoostActive();

// The priority a thread of each role takes now (the threads that lower themselves ask it).
enum class AsioThreadRole
{
    Main,
    Playback,
    DiskCache,
    VideoRepaint,
    OverviewBuilder,
};
int32_t GetAsioThreadPriority(AsioThreadRole role);
// The processor the callback thread is pinned to now; -1 when it is not pinned.
int32_t GetAsioCallbackProcessor();
} // namespace halmora
