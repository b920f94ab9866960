#include "effects/ThreadSlot.h"

namespace halmora::effects
{
namespace
{
thread_local int32_t threadSlotOfThisThread = kNonAudioSlot;
}

int32_t CurrentThreadSlot()
{
    return threadSlotOfThisThread;
}

void SetCurrentThreadSlot(int32_t slot)
{
    threadSlotOfThisThread = slot;
}
} // namespace halmora::effects
