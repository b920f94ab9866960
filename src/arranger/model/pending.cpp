// The object model's parts that wait for their owners.
#include "arranger/model/ObjectGeometry.h"

#include "platform/base/Pending.h"

void ShiftSequenceEvents(ProjektInfo*, double) { HALMORA_PENDING("ShiftSequenceEvents"); }
