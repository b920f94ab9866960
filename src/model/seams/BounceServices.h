// What the data model asks of the bounce and mixdown: rendering a wave view into its file, the
// sample-rate question, the complete-save dialog, frozen objects and relocating playback. Installed at
// start-up (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <vector>

struct ProjektInfo;

namespace halmora::seams
{
// How a wave view is rendered into a file (the bounce's arguments).
struct WaveViewRenderRequest
{
    const char* targetPath; // the file to write (a temporary file for an in-place render)
    int32_t replaceSource;  // 1 unless as-copy
    int32_t asCopy;
    int32_t floatOutput; // 32-bit float when the first channel has 32 bits
    int32_t monoMode;    // 3 when the channel's file has one channel, else 0
    DWORD flags;         // bit 0 8-bit samples, bit 4 as-copy
};

// A virtual project that frozen objects play, and the folder of its freeze data.
struct FrozenZezRef
{
    ProjektInfo* zez = nullptr;
    char* freezePath = nullptr;
};

struct BounceServices
{
    // Renders a wave view into its file; the new wave project, or null.
    ProjektInfo* (*bounceZezToWaveFile)(ProjektInfo* zez, const WaveViewRenderRequest& request);
    // Asks whether an inserted project of another rate is converted; 1 keep, 0 cancel, 2 convert.
    int32_t (*askSampleRate)(ProjektInfo* source, ProjektInfo* zez);
    // The complete-save dialog; false when cancelled.
    bool (*runCompleteSaveDialog)(int64_t neededBytes);
    // Opens the virtual projects that frozen objects play.
    void (*openFrozenProjects)(ProjektInfo* zez);
    // The virtual projects frozen objects play.
    std::vector<FrozenZezRef> (*frozenZezs)(ProjektInfo* zez);
    // Restarts playback at the new range when this project plays.
    void (*relocatePlayback)(ProjektInfo* projekt, int32_t mode, DWORD flags);
};

template <> ServiceTable<BounceServices>& Storage<BounceServices>();
inline const BounceServices& Bounce()
{
    return Storage<BounceServices>().Get();
}
} // namespace halmora::seams
