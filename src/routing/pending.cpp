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
