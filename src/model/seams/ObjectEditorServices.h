// What the data model asks of the object editor and the crossfade editor: the object they show,
// refreshing them, the crossfade defaults and the derived fade curves. Installed at start-up
// (app/EngineWiring); pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
struct AutomationCurve;

namespace halmora::seams
{
// The crossfade settings new objects take.
struct CrossfadeDefaults
{
    int32_t fadeInMs = 0;
    int32_t fadeOutMs = 0;
    SHORT fadeInCurve = 0;
    SHORT fadeOutCurve = 0;
    bool markObjectBit31 = false; // "CrossFadeFlags" bit 0: new objects get object flag bit 31
};

struct ObjectEditorServices
{
    // The object shown in the object editor, or null.
    PlayListEntry* (*editorObject)();
    // Sets or clears the object the editor shows.
    void (*setEditorObject)(ProjektInfo* projekt, PlayListEntry* object);
    // The numbers of the crossfade editor's two objects (0 none).
    void (*crossfadeObjects)(ProjektInfo* projekt, int32_t* first, int32_t* second);
    // The crossfade editor shows two objects again.
    void (*selectCrossfadeObjects)(ProjektInfo* projekt, int32_t first, int32_t second);
    // Closes the project's crossfade editor.
    void (*closeCrossfadeEditor)(ProjektInfo* projekt);
    // One-time initialisation of the crossfade defaults.
    void (*initCrossfadeDefaults)();
    // The crossfade settings new objects take.
    CrossfadeDefaults (*crossfadeDefaults)();
    // A new object's fades.
    void (*initObjectFades)(ProjektInfo* projekt, SampleInfo* track, PlayListEntry* object);
    // An object's speed changed: its length and stretch brought in line (volume the new speed,
    // mode bits 0x10 wave view, 0x80 no clamp).
    void (*updateObjectStretch)(ProjektInfo* projekt, PlayListEntry* object, float volume, uint32_t mode,
                                float factor);
    // Stretches an object by a factor (its length divided by it). Stand-in: the factor in the record, the
    // end moved.
    void (*stretchObject)(ProjektInfo* projekt, PlayListEntry* object, double factor);
    // Rebuilds an object's fade curve (kind 17 fade-in, 18 fade-out) from its working fade length,
    // its bend and its template curve (kind 2 or 3) when that is active.
    void (*rebuildFadeCurve)(PlayListEntry* object, int32_t kind);
    // Recomputes the crossfade of an object with its predecessor.
    void (*recomputeCrossfade)(ProjektInfo* projekt, PlayListEntry* object);
};

template <> ServiceTable<ObjectEditorServices>& Storage<ObjectEditorServices>();
inline const ObjectEditorServices& ObjectEditor()
{
    return Storage<ObjectEditorServices>().Get();
}
} // namespace halmora::seams
