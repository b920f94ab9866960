// What the data model and the file formats ask of the disc projects: CD track markers, the ISRC
// of the CD track being exported and bouncing a range into an object. Installed at start-up
// (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

namespace halmora::seams
{
struct DiscServices
{
    // The project has CD track markers.
    bool (*hasCdTrackMarkers)(ProjektInfo* projekt);
    // Sorts the markers and numbers the CD tracks again (also after a file's CD flags were
    // imported).
    void (*sortMarkersAndNumberCdTracks)(ProjektInfo* projekt);
    // Deletes the markers in a range.
    void (*deleteMarkersInRange)(ProjektInfo* projekt, int64_t from, int64_t to);
    // Bounces a range into a new object; null on failure.
    PlayListEntry* (*bounceRangeIntoObject)(ProjektInfo* zez, ProjektInfo* source, const char* name,
                                            int32_t bits24, int32_t channelMode, int32_t profile);
    // The virtual project is in CD mode. Stand-in: no.
    bool (*isCdMode)(ProjektInfo* zez);
    // The default pause between CD tracks in samples. Stand-in: two seconds at the project's rate.
    int64_t (*defaultPauseLength)(ProjektInfo* zez);
    // The ISRC of the CD track being exported to files, or null.
    const char* (*exportingTrackIsrc)();
};

template <> ServiceTable<DiscServices>& Storage<DiscServices>();
inline const DiscServices& Disc()
{
    return Storage<DiscServices>().Get();
}
} // namespace halmora::seams
