// Special sources of the global unit: previews of effect and processing dialogs, the record
// engine's monitoring, the disc tools and the metronome's count-in play on unit 0 with a
// render step of their owner instead of a project's tracks.
//
// Main thread: opening and starting, registering render steps. Block thread: the render step.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
struct AudioOutUnit;

constexpr int32_t kSourceKindClick = 104;

// An owner's render step: fills the unit's device buffer for one block (aou_BlockBytes in the
// unit's format) and advances aou_RenderPosition by what it played. Block thread: no
// allocation, no waiting, no files.
using SpecialSourceRender = void (*)(AudioOutUnit& unit, uint8_t* buffer);
// Main thread, before the source opens. Null removes the step.
void SetSpecialSourceRender(int32_t kind, SpecialSourceRender render);
// Whether `kind` is a source with a render step of its owner (the previews and monitoring).
bool IsRenderedSpecialSource(int32_t kind);

// Opens `unit` (a unit without a device handle) for a special source of 16-bit samples. 1 or 0.
int32_t OpenSpecialSourceUnit(AudioOutUnit* unit, int32_t port, void* window, int32_t channels, int32_t bufferCount,
                              int32_t blockFrames, int32_t rate, int32_t kind, ProjektInfo* project);
// Closes every unit and plays `kind` on the global unit for `project` (rate <= 0: the
// project's), preloaded and, unless preloadOnly, started. 1 when it was preloaded.
int32_t StartSpecialSourceUnit(ProjektInfo* project, void* window, int32_t kind, int32_t channels, int32_t rate,
                               bool preloadOnly);
// Block thread: the block of a special source (not the file source).
void FillSpecialSourceBlock(AudioOutUnit& unit, uint8_t* buffer);
} // namespace halmora
