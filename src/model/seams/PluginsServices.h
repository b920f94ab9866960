// What the data model asks of the plug-in host: the plug-in arrays and instrument states of
// objects and tracks, the instrument rack of a project, the ARA documents, and the notifications of
// plug-in arrays. Installed at start-up (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

namespace halmora::seams
{
struct PluginsServices
{
    // Deletes a plug-in at once (flush of the deferred list).
    void (*deletePlugin)(void* plugin);
    // Removes every plug-in of an object's array.
    void (*removeObjectPlugins)(PlayListEntry* object, uint64_t mode);
    // Removes the project's instrument-rack plug-ins (deletion).
    void (*removeRackPlugins)(ProjektInfo* projekt);
    // Copies an object's plug-in array.
    void (*copyPluginArray)(ProjektInfo* projekt, PlayListEntry* target, PlayListEntry* source, DWORD flags,
                            SampleInfo* track, ProjektInfo* sourceProjekt);
    // Releases an object's instrument state.
    void (*releaseInstrumentState)(PlayListEntry* object);
    // The target continues the source's instrument state.
    void (*continueInstrumentState)(PlayListEntry* target, PlayListEntry* source);
    // The target shares the source's instrument state.
    void (*shareInstrumentState)(PlayListEntry* target, PlayListEntry* source);
    // Copies parts of a track's settings (mixer copy).
    void (*copyTrackParts)(ProjektInfo* projekt, SampleInfo* track, DWORD parts, int32_t slot);
    // Refreshes a track's plug-in arrays.
    void (*refreshTrackPlugins)(ProjektInfo* projekt, SampleInfo* track);
    // Rebuilds the list of plug-in arrays.
    void (*rebuildPluginArrayList)();
    // Frees the project's ARA document and buffer.
    void (*freeAraDocument)(ProjektInfo* projekt);
    // Releases the track's ARA document data (deletion).
    void (*releaseTrackAraData)(SampleInfo* track);
    // Tells the ARA document of a changed object.
    void (*notifyAraObjectChange)(ProjektInfo* projekt, PlayListEntry* object, int32_t kind);
    // Tells the ARA document of a changed tempo map.
    void (*notifyAraTempoMap)(ProjektInfo* projekt);
    // Driver thread: an audio block starts / ended for a thread slot (-1 the callback, 33 + k the
    // render workers), and whether plug-ins still have work queued. Real-time safe.
    void (*blockStarts)(int64_t position, int32_t blockLength, int32_t slot, bool engineActive);
    void (*blockEnded)(int32_t slot);
    bool (*hasPendingWork)();
};

template <> ServiceTable<PluginsServices>& Storage<PluginsServices>();
inline const PluginsServices& Plugins()
{
    return Storage<PluginsServices>().Get();
}
} // namespace halmora::seams
