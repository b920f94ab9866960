// The object geometry's parts that wait for their owners.
#include "model/tempo/ObjectGeometry.h"

#include "platform/base/Pending.h"

void ShiftSequenceEvents(ProjektInfo*, double) { HALMORA_PENDING("ShiftSequenceEvents"); }
