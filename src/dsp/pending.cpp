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

// Needs: the MFC-alike layer (CPtrArray) for CDspArray_VOIDPTR, the array of copied blocks
// the host hands to effects.
IDspArray_VOIDPTR* CreateDspArrayVoidPtr()
{
    HALMORA_PENDING("CDspArray_VOIDPTR");
    return nullptr;
}
} // namespace halmora
