#include "dsp/BounceState.h"

#include <atomic>

namespace halmora
{
namespace
{
std::atomic<int32_t> g_BounceStateWord{0};
std::atomic<uint64_t> g_BounceOptionFlags{0};
} // namespace

int32_t GetBounceStateWord() { return g_BounceStateWord.load(std::memory_order_acquire); }
void SetBounceStateWord(int32_t state) { g_BounceStateWord.store(state, std::memory_order_release); }

uint64_t GetActiveBounceFlags(bool always)
{
    if (!always && GetBounceStateWord() == 0) return 0;
    return g_BounceOptionFlags.load(std::memory_order_acquire);
}

void SetActiveBounceFlags(uint64_t flags) { g_BounceOptionFlags.store(flags, std::memory_order_release); }
} // namespace halmora
