// The engine's side of a bounce: the output units that render a project without a device, and
// the bounce state word the rest of the engine tests while a bounce runs. Called by the bounce
// on its own thread, before its first block and after its last.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
struct EngineProject;
struct UnitOpenSettings;

// Bounce state word values.
enum : int32_t
{
    BounceRunning = 0x1,
    BounceMultiUnit = 0x2,
    BounceLowLatency = 0x40,
    BounceSettingUp = 0x80,
};
// PlayStartFlags bits read here.
constexpr uint64_t kStartMultiUnitBounce = 0x80000;
constexpr uint64_t kStartLowLatencyBounce = 0x100000;

// Opens the bounce's unit 0 on `engine` (prepared; its latency compensation has run) without a
// device and rewinds it to the play range; sets the option flags and the bounce state word.
// A multi-unit bounce renders through unit 0 as well: the per-port units of a surround file set
// are not opened here. 1 when the unit is open; 0 without project or master channel (nothing
// changed) or when the unit could not be opened (state word 0).
int32_t OpenBounceOutputUnits(EngineProject* engine, ProjektInfo* project, uint64_t flags, uint64_t optionFlags,
                              const UnitOpenSettings& settings);
// Ends the bounce's output: state word 0, units closed, the project's output mode restored.
void CloseBounceOutputUnits(EngineProject* engine);
// The output mode of the project when the bounce opened (1 single output, 2 multi-output).
int32_t GetSavedBounceOutputMode();
} // namespace halmora
