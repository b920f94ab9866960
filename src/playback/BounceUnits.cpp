#include "playback/BounceUnits.h"

#include "playback/AudioOutUnit.h"
#include "playback/BounceState.h"
#include "playback/EngineProject.h"
#include "playback/MixerChannel.h"

#include <atomic>

namespace halmora
{
namespace
{
std::atomic<int32_t> g_SavedBounceOutputMode{1};
} // namespace

int32_t GetSavedBounceOutputMode() { return g_SavedBounceOutputMode.load(std::memory_order_acquire); }

int32_t OpenBounceOutputUnits(EngineProject* engine, ProjektInfo* project, uint64_t flags, uint64_t optionFlags,
                              const UnitOpenSettings& settings)
{
    if (!engine || !engine->master)
        return 0;
    const bool multi = (flags & kStartMultiUnitBounce) != 0;
    SetActiveBounceFlags(optionFlags);
    int32_t state = BounceSettingUp;
    if (flags & kStartLowLatencyBounce)
        state |= BounceLowLatency;
    SetBounceStateWord(state);
    g_SavedBounceOutputMode.store(engine->unitCount > 1 ? 2 : 1, std::memory_order_release);

    for (int32_t i = 0; i < kAudioOutUnitCount; ++i)
        if (AudioOutUnit* u = GetAudioOutUnit(i); u->aou_State == UnitClosed)
            u->aou_Master = 0;
    AudioOutUnit* unit = GetAudioOutUnit(0);
    unit->aou_Master = 1;
    if (!OpenAudioOutUnit(unit, engine, project, -1, nullptr, flags, settings) || !PreLoadRenderUnit(unit))
    {
        SetBounceStateWord(0);
        return 0;
    }
    unit->aou_Port = engine->master->mc_Output >= 0 ? engine->master->mc_Output : 0;
    state = (state & ~BounceSettingUp) | BounceRunning | (multi ? BounceMultiUnit : 0);
    SetBounceStateWord(state);
    return 1;
}

void CloseBounceOutputUnits(EngineProject* /*engine*/)
{
    SetBounceStateWord(0);
    CloseAllAudioOutUnits(kAudioOutUnitCount);
}
} // namespace halmora
