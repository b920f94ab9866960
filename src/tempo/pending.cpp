// Neighbours of resampling and the stretch entries that are not built yet. Each logs once and
// returns the neutral value its callers rely on.
#include "platform/base/Pending.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

namespace halmora
{
// Needs: the standard converter's filter converter (one tap) of the Change Sample Rate dialog
// and the time-stretch engine's factor list.
int32_t TempoPendingOfflinePitchShift(ProjektInfo*, int64_t, int64_t, double)
{
    HALMORA_PENDING("ProcessOfflinePitch (standard converter)");
    return 0;
}
} // namespace halmora
