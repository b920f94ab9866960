// The mixer's rebuild after the set of tracks or their layout changed, with the program-wide
// deferral bracket: a compound operation opens the bracket (mode 3), asks for rebuilds (modes 1
// and 2 only mark them while its project owns the bracket) and closes it (mode 4; mode 5 also
// forces a rebuild at the outermost close), so the strips are rebuilt once. A bracket belongs to
// one project; another project's rebuilds run at once and cannot nest or close it. A project
// that goes while it owns the bracket closes it.
//
// Threads: main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;

namespace halmora::mixer
{
enum : int32_t
{
    MixerRebuildNow = 0,
    MixerRebuildAll = 1,
    MixerRebuildKeepSubChannels = 2,
    MixerDeferOpen = 3,
    MixerDeferClose = 4,
    MixerDeferCloseForce = 5,
};

struct MixerBracketState
{
    ProjektInfo* owner = nullptr;
    int32_t depth = 0;
    bool rebuildPending = false;
    bool fitPending = false;
    // What ran: strip teardowns and rebuilds, and whether the last rebuild fitted the width.
    int64_t teardowns = 0;
    int64_t rebuilds = 0;
    bool lastFit = false;
};

void UpdateMixerState(ProjektInfo* projekt, bool fit, int32_t mode);
const MixerBracketState& MixerBracket();
// The project is going: a bracket it owns closes without a rebuild.
void ForgetMixerProject(ProjektInfo* projekt);
} // namespace halmora::mixer
