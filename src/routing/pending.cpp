// Neighbours of the routing code whose owners are not built yet.
#include "platform/base/Pending.h"
#include "routing/CurveNames.h"

#include <cstdio>

namespace halmora::routing
{
// The plug-in host names plug-ins and their parameters.
int32_t PluginParameterName(ProjektInfo*, SampleInfo*, PlayListEntry*, int32_t, int32_t, char* text, size_t textSize)
{
    HALMORA_PENDING("GetPluginParameterName");
    if (text && textSize > 0)
        std::snprintf(text, textSize, "???");
    return 0;
}
} // namespace halmora::routing

#include "routing/CurveAutomationState.h"

namespace halmora::routing
{
// The plug-in host's slot arrays: until it comes, no slot can be asked, and the curve code
// changes nothing on the host's account.
const PluginSlotAccess& HostPluginSlots()
{
    static const PluginSlotAccess host{
        .instanceAt = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int32_t) -> int64_t
        {
            HALMORA_PENDING("VSTArrayGetPlugin (instance id of a slot)");
            return kPluginHostUnknown;
        },
        .findIndexById = [](ProjektInfo*, SampleInfo*, PlayListEntry*, uint32_t) -> int64_t
        {
            HALMORA_PENDING("VSTArrayFindPluginById");
            return kPluginHostUnknown;
        },
        .setSlotIndex = [](ProjektInfo*, SampleInfo*, PlayListEntry*, int32_t) { HALMORA_PENDING("SetSlotIndex"); },
    };
    return host;
}

void ResyncInstrumentSlots(ProjektInfo*) { HALMORA_PENDING("ResyncInstrumentSlots"); }

// The effect automation's record of a curve's parameter.
void NotifyCurveRemoved(SampleInfo*, PlayListEntry*, int32_t) { HALMORA_PENDING("NotifyCurveRemoved"); }

// The automation menu's context (the arranger view's lanes and object automation option).
bool IsObjectAutomationContext(SampleInfo*)
{
    HALMORA_PENDING("IsObjectAutomationContext");
    return false;
}
} // namespace halmora::routing
