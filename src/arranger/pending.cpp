// The arranger's own parts that wait for the view's drag engines.
#include "arranger/ObjectDrag.h"

#include "platform/base/Pending.h"

int64_t MoveObjectsByTracks(ProjektInfo*, PlayListEntry*, int32_t)
{
    HALMORA_PENDING("MoveObjectsByTracks");
    return 0;
}

void ShiftSequenceEvents(ProjektInfo*, double) { HALMORA_PENDING("ShiftSequenceEvents"); }
