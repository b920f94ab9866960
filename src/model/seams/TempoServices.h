// What the data model and the playback engine ask of the tempo and beat analysis, resampling and
// take synchronisation. The tempo code installs its functions at start-up (app/EngineWiring); until
// then each slot is a pending stand-in. Main thread unless a slot says otherwise.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
namespace halmora
{
class UnitVarispeed;
}

namespace halmora::seams
{
struct TempoServices
{
    // A version of the wave project at another rate; null on failure.
    ProjektInfo* (*resampledProjektCopy)(ProjektInfo* source, int32_t rate);
    // A rate converter for an output unit of this rate (the caller owns it); null: units play unconverted.
    halmora::UnitVarispeed* (*createVarispeed)(int32_t sampleRate);
    // A new object's beat markers.
    void (*initBeatMarkers)(ProjektInfo* projekt, PlayListEntry* object);
    // Take synchronisation follows changed markers.
    void (*takeSyncMarkers)(ProjektInfo* projekt);
    // Take synchronisation follows the cursor.
    void (*takeSyncPosition)(ProjektInfo* projekt, int64_t position, int32_t flag);
    // Take synchronisation refreshes its range.
    void (*takeSyncRefresh)(ProjektInfo* projekt);
    // Changes the project's tempo without rounding, every object following. Stand-in: the tempo field
    // and the tempo map rebuilt.
    void (*changeProjectTempo)(ProjektInfo* projekt, double tempo);
    // The time-stretch engine's playback speed factor (1.0 when it does not run).
    double (*timeStretchSpeedFactor)();
};

template <> ServiceTable<TempoServices>& Storage<TempoServices>();
inline const TempoServices& Tempo()
{
    return Storage<TempoServices>().Get();
}
} // namespace halmora::seams
