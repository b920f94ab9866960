// What the data model asks of the offline effects and processing dialogs: mixing channels, the
// stretch factor of objects, the manual declicker, similarity data and the wave-colour buffers of
// tracks. Installed at start-up (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

namespace halmora::seams
{
struct OfflineFxServices
{
    // Mixes the second channel into the first over `length` values; 1 or 0.
    int32_t (*mixChannels)(SampleInfo* second, SampleInfo* first, int64_t length);
    // Applies the object's stretch factor.
    void (*applyObjectStretchFactor)(PlayListEntry* object, ProjektInfo* zez);
    // The manual declicker window is visible.
    bool (*isDeclickerVisible)();
    // The project has similarity data to keep.
    bool (*needsSpectralData)(ProjektInfo* projekt);
    // Frees the track's wave-colour data (deletion).
    void (*freeTrackPeakBuffer)(SampleInfo* track);
};

template <> ServiceTable<OfflineFxServices>& Storage<OfflineFxServices>();
inline const OfflineFxServices& OfflineFx()
{
    return Storage<OfflineFxServices>().Get();
}
} // namespace halmora::seams
