// The posting ring: real-time threads (slot 33 and above) do not post window messages
// themselves while the setting "IndirectAsioPost" is on; they store them in a bounded ring
// that a flushing thread posts later. Storing never blocks and never allocates; a full ring
// drops the message and counts it.
//
// Threads: PostMessageDeferred from any thread; FlushPostRing from the threads the setting
// names (the main-frame timer and the recording code with slot 0, the audio-driver thread
// with slot 33); CreatePostRing and FreePostRing from the audio-driver start-up and shut-down
// while no real-time thread runs.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora::model
{
constexpr int32_t kPostRingEntries = 50000;
constexpr int32_t kPostRingBytes = 2400000; // memory type 50

using PostFunction = BOOL (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Messages dropped because the ring was full, since the process started.
int64_t GetPostRingDropCount();
// Messages waiting in the ring now (0 without a ring).
int32_t GetPostRingPending();
} // namespace halmora::model

// Allocates the ring once; later calls do nothing. Without a ring everyone posts directly.
void CreatePostRing();
// Ignores a null window. Real-time callers store the message while the ring is active; a slot
// 0 caller flushes the ring first and then posts; everyone else posts at once.
void PostMessageDeferred(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Posts the stored messages in order, through post (null: the installed direct poster).
// Slot 0 flushes only with "IndirectAsioPost" 2 or more, slot 33 only with exactly 1, any
// other slot always.
void FlushPostRing(int32_t callerSlot, halmora::model::PostFunction post = nullptr);
void FreePostRing();
// Posts to the application's main frame when it exists, as PostMessageDeferred does.
void PostToMainFrame(UINT message, WPARAM wParam, LPARAM lParam);
