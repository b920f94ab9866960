// Thread slots of the effect lists: 0 for every thread that is not an audio thread, 1 for the
// "Play" thread, 33 for the audio callback, 1+k and 33+k for render workers.
//
// The slot comes from the run-time services (osal GetCurrentThreadSlot): the owners of the
// audio threads record their thread ids there when they start them, so every library of the
// program (and an effect module that asks its host) sees one answer per thread.
#pragma once

#include "osal/ThreadSlots.h"

#include <cstdint>

namespace halmora::effects
{
constexpr int32_t kNonAudioSlot = 0;
constexpr int32_t kMaxCursorSlot = 64; // slots 0..64 have their own list cursors

// The slot of the calling thread. Any thread; lock-free.
inline int32_t CurrentThreadSlot()
{
    return ::GetCurrentThreadSlot();
}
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
