// Thread slots of the effect lists: 0 for every thread that is not an audio thread, 1 for the
// "Play" thread, 33 for the audio callback, 33+n for render workers.
//
// The platform layer's GetCurrentThreadSlot is not built yet; until it is, the effects library
// keeps the slot of the calling thread itself (thread-local, 0 by default). The audio threads
// name their slot once when they start.
#pragma once

#include <cstdint>

namespace halmora::effects
{
constexpr int32_t kNonAudioSlot = 0;
constexpr int32_t kMaxCursorSlot = 64; // slots 0..64 have their own list cursors

// The slot of the calling thread. Any thread; lock-free.
int32_t CurrentThreadSlot();

// Names the calling thread's slot (an audio thread at its start; tests). Any thread.
void SetCurrentThreadSlot(int32_t slot);
} // namespace halmora::effects

// Answers which slot the calling thread has; the audio host implements it for the lists of
// its effects. Not owned by the lists that use it.
class IThreadSlotSource
{
public:
    virtual int32_t GetThreadSlot() = 0;
    virtual bool IsNonAudioSlot(int32_t slot) = 0;

protected:
    ~IThreadSlotSource() = default;
};
