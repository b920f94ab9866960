// What the data model asks of the surround panning: the speaker settings and objects of projects,
// the pan data of tracks and objects and the surround bus names. Installed at start-up
// (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
struct PanSurTrack;

namespace halmora::seams
{
struct SurroundServices
{
    // A new virtual project's speaker layout.
    void (*resetSurroundSpeakers)(ProjektInfo* projekt);
    // The name of a bus track on a surround bus into name (256 bytes); false when the project has none.
    bool (*surroundBusName)(ProjektInfo* projekt, SampleInfo* track, int32_t index, char* name);
    // The surround panning follows the start of the range.
    void (*surroundFollowRange)(ProjektInfo* projekt);
    // The panners follow the cursor.
    void (*surroundPannerAt)(ProjektInfo* projekt, int64_t position);
    // Stops and deletes the project's surround object and frees its 200-byte block.
    void (*releaseSurroundObject)(ProjektInfo* projekt);
    // Frees the project's surround pan data and speaker settings.
    void (*freeSurroundProjectData)(ProjektInfo* projekt);
    // A new track's surround pan data.
    void (*initTrackPanner)(SampleInfo* track);
    // Frees an object's surround pan.
    void (*destroyObjectPan)(PlayListEntry* object);
    // Copies an object's surround pan.
    void (*copyObjectPan)(PlayListEntry* target, const PlayListEntry* source);
    // Raises a panner's reference count.
    void (*retainPanner)(PanSurTrack* panner);
    // Lowers a panner's reference count.
    void (*releasePanner)(PanSurTrack* panner);
};

template <> ServiceTable<SurroundServices>& Storage<SurroundServices>();
inline const SurroundServices& Surround()
{
    return Storage<SurroundServices>().Get();
}
} // namespace halmora::seams
