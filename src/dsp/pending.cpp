// Neighbours of the DSP layer that are not built yet. Each logs once and returns the neutral
// value its callers rely on.
#include "dsp/DspArrays.h"
#include "dsp/DspHostRoutines.h"
#include "platform/base/Pending.h"

#include <cstdint>

struct ProjektInfo;

namespace halmora
{
class IDspArray_VOIDPTR;

// Needs: the project finder by file name of the project loading code.
ProjektInfo* DspPendingFindProjektByName(const char*, int32_t, DWORD, const char*)
{
    HALMORA_PENDING("FindProjektByName");
    return nullptr;
}

// Needs: start-up to hand over the playback engine's GetPlayProjekt.
ProjektInfo* DspPendingPlayProjekt()
{
    HALMORA_PENDING("GetPlayProjekt (for the effect host)");
    return nullptr;
}

// Needs: the playback engine's play/stop toggle.
void DspPendingTogglePlayback(ProjektInfo*, int32_t, int32_t) { HALMORA_PENDING("TogglePlayback"); }

// Needs: the main frame's status bar.
void DspPendingProgressBegin(int64_t, int64_t, int32_t) { HALMORA_PENDING("BeginStatusProgress"); }
void DspPendingProgressStep(int64_t) { HALMORA_PENDING("StepStatusProgress"); }
void DspPendingProgressClose() { HALMORA_PENDING("CloseStatusProgress"); }

// Needs: the MFC-alike layer (CPtrArray) for CDspArray_VOIDPTR, the array of copied blocks
// the host hands to effects.
IDspArray_VOIDPTR* CreateDspArrayVoidPtr()
{
    HALMORA_PENDING("CDspArray_VOIDPTR");
    return nullptr;
}
} // namespace halmora
