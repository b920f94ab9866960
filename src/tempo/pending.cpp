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
class CPOWrDither; // the playback engine's dither state
// Needs: start-up to hand over the playback engine's dithered conversion. Until then the
// bounce's 16-bit path rounds without dither.
void TempoPendingDitherTo16(int16_t* destination, const float* source, int32_t count, CPOWrDither*, CPOWrDither*)
{
    HALMORA_PENDING("FloatTo16BitDithered (for the bounce converter)");
    for (int32_t i = 0; i < count; ++i)
        destination[i] = static_cast<int16_t>(std::clamp(std::nearbyint(source[i] * 32767.0f), -32768.0f, 32767.0f));
}

// Needs: the standard converter's filter converter (one tap) of the Change Sample Rate dialog
// and the time-stretch engine's factor list.
int32_t TempoPendingOfflinePitchShift(ProjektInfo*, int64_t, int64_t, double)
{
    HALMORA_PENDING("ProcessOfflinePitch (standard converter)");
    return 0;
}
} // namespace halmora
