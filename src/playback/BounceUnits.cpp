#include "playback/BounceUnits.h"

#include "playback/AudioOutUnit.h"
#include "dsp/BounceState.h"
#include "playback/EngineProject.h"
#include "playback/MixerChannel.h"
#include "playback/PlayState.h"

#include <atomic>

namespace halmora
{
namespace
{
std::atomic<int32_t> g_SavedBounceOutputMode{1};
std::atomic<int32_t> g_BounceUnitCount{0};
} // namespace

int32_t GetBounceUnitCount() { return g_BounceUnitCount.load(std::memory_order_acquire); }

int32_t GetSavedBounceOutputMode() { return g_SavedBounceOutputMode.load(std::memory_order_acquire); }

int32_t OpenBounceOutputUnits(EngineProject* engine, ProjektInfo* project, uint64_t flags, uint64_t optionFlags,
                              const UnitOpenSettings& settings)
{
    // A wave project's engine has no master: its unit reads the project's channels.
    if (!engine || (!engine->master && !engine->wave))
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
    g_BounceUnitCount.store(0, std::memory_order_release);
    if (multi && (optionFlags & kBounceOptionMultiUnit) && !engine->wave)
    {
        // One unit per output the project uses; the first is the master, whose blocks render
        // every unit's buffer.
        SetMultiUnitWord(1);
        int32_t last = -1;
        for (int32_t j = 0; j < engine->unitCount; ++j)
        {
            if (engine->unitSums[static_cast<size_t>(j)].empty() && engine->unitDirect[static_cast<size_t>(j)].empty())
                continue;
            AudioOutUnit* unit = GetAudioOutUnit(j);
            unit->aou_Master = last < 0 ? 1 : 0;
            if (!OpenAudioOutUnit(unit, engine, project, -1, nullptr, flags, settings) || !PreLoadRenderUnit(unit))
            {
                SetBounceStateWord(0);
                return 0;
            }
            unit->aou_Port = j;
            last = j;
        }
        g_BounceUnitCount.store(last + 1 > 0 ? last + 1 : 1, std::memory_order_release);
    }
    else
    {
        SetMultiUnitWord(0);
        AudioOutUnit* unit = GetAudioOutUnit(0);
        unit->aou_Master = 1;
        if (!OpenAudioOutUnit(unit, engine, project, -1, nullptr, flags, settings) || !PreLoadRenderUnit(unit))
        {
            SetBounceStateWord(0);
            return 0;
        }
        unit->aou_Port = engine->master && engine->master->mc_Output >= 0 && engine->master->mc_Output < engine->unitCount
                             ? engine->master->mc_Output
                             : 0;
    }
    state = (state & ~BounceSettingUp) | BounceRunning | (multi ? BounceMultiUnit : 0);
    SetBounceStateWord(state);
    return 1;
}

void CloseBounceOutputUnits(EngineProject* /*engine*/)
{
    SetBounceStateWord(0);
    g_BounceUnitCount.store(0, std::memory_order_release);
    CloseAllAudioOutUnits(kAudioOutUnitCount);
}
} // namespace halmora
