// Neighbours of the curve code whose owners are not built yet.
#include "platform/base/Pending.h"
#include "tracks/TrackCurves.h"

namespace halmora::tracks
{
// The effect parameter's current value (the routing and effect code's automation access).
int32_t CurrentEffectParameterValue(ProjektInfo*, SampleInfo*, int32_t)
{
    HALMORA_PENDING("GetEffectParameterValue");
    return 0;
}

// The track's surround position (the surround panner's record).
int32_t SurroundPositionValue(SampleInfo*, int32_t)
{
    HALMORA_PENDING("GetSurroundPanValue");
    return 0;
}
} // namespace halmora::tracks
