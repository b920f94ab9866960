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

// Option bit 44: a multi-unit bounce also for a project without a surround master.
constexpr uint64_t kBounceOptionMultiUnit = 0x100000000000ull;

// Opens the bounce's units on `engine` (prepared; its latency compensation has run) without a
// device and rewinds them to the play range; sets the option flags and the bounce state word.
// Multi-unit (start flag kStartMultiUnitBounce with option bit 44): one unit per output the
// project uses, unit j for output j, the first one the master; the master's RenderUnitBlock
// renders every unit's work buffer. Otherwise unit 0 alone. The surround-master test is not made
// here (surround buses are not built). 1 when the units are open (also when a multi-unit bounce
// finds no used output); 0 without project or master channel (nothing changed) or when a unit
// could not be opened (state word 0; units opened before stay open until the close).
int32_t OpenBounceOutputUnits(EngineProject* engine, ProjektInfo* project, uint64_t flags, uint64_t optionFlags,
                              const UnitOpenSettings& settings);
// Ends the bounce's output: state word 0, units closed, the project's output mode restored.
void CloseBounceOutputUnits(EngineProject* engine);
// Units of a multi-unit bounce (the highest used output + 1, 1 when none); 0 otherwise.
int32_t GetBounceUnitCount();
// The output mode of the project when the bounce opened (1 single output, 2 multi-output).
int32_t GetSavedBounceOutputMode();
} // namespace halmora
