// What the data model asks of the effect chain and its host: the changes of objects' stretch
// settings (which may make carrier effects), the effect arrays of project files, the effect
// windows and the notifications of the effect hosts. Releasing and copying chains, the effect
// data files and reading an object's stretch settings are the model's own (model/effectchains);
// what the platform layer asks of the host is osal/seams/EffectsOsalServices.h. The effect host
// installs its functions at start-up (app/EngineWiring); until then each slot is a pending
// stand-in. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include "platform/files/Mmio.h"

#include <cstddef>
#include <cstdint>

class IAudioEffect;
struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;

// Where an effect's editor opens: its holder (2 object, 3 track, 4 master), the track's index
// (-1 none), the project and the window position (-1 the editor's own).
struct EffectEditorContext
{
    int32_t ownerKind = 0;
    int32_t trackIndex = -1;
    ProjektInfo* project = nullptr;
    int32_t position = -1;
};

namespace halmora::seams
{
struct EffectsServices
{
    // ---- projects -------------------------------------------------------------------------------
    // Saves the tracks' plug-in states before a restore.
    void (*savePluginStates)(ProjektInfo* projekt);
    // The bytes of the project's effect files (complete save).
    int64_t (*effectFilesBytes)(ProjektInfo* zez);
    // Copies the project's effect files into the target folder; the bytes copied.
    int64_t (*copyEffectFiles)(ProjektInfo* zez, const char* target);

    // ---- objects --------------------------------------------------------------------------------
    // Sets the object's stretch factor. Stand-in: into the object record.
    void (*setStretchFactor)(PlayListEntry* object, float value, DWORD option);
    // Switches the object's stretch-curve option.
    void (*setStretchCurveOption)(ProjektInfo* projekt, PlayListEntry* object, bool on);
    // Sets the object's stretch mode.
    void (*setStretchMode)(PlayListEntry* object, DWORD mode, DWORD option);
    // The object geometry's object volume setter (true when it changed).
    bool (*setObjectVolume)(PlayListEntry* object, float volume, uint32_t flags, ProjektInfo* project);

    // ---- the project file's effect arrays (projectio/ZezEffects.h: owners and list id) -----------
    // Reads a LIST "AUFX" (its data, form type first) into the effect array of the record (owner
    // ZEZ_EFFECTS_*): 1 taken, 0 damaged (the load fails), -1 not taken (the list is kept as bytes).
    int32_t (*readEffectArray)(ProjektInfo* projekt, int32_t owner, void* record, const BYTE* data, size_t size);
    // Writes the record's effect array as LIST "AUFX" at the file's position: 1 written (or nothing
    // to write), 0 failed (the save fails).
    int32_t (*writeEffectArray)(ProjektInfo* projekt, int32_t owner, void* record, HMMIO file);
    // After a load: the master chain completed, the effects' files checked, editors reopened.
    void (*finishProjectLoad)(ProjektInfo* projekt);

    // ---- effect windows -------------------------------------------------------------------------
    // Opens an effect's editor window; false when none opened (the effect keeps its reopen bit).
    bool (*openEffectEditor)(IAudioEffect* effect, const EffectEditorContext& context);

    // ---- notifications of the effect hosts ------------------------------------------------------
    // A track changed (effect host bar).
    void (*effectHostBarTrack)(ProjektInfo* projekt, SampleInfo* track, int32_t type);
    // A track's effect chain follows a change.
    void (*effectChainTrack)(ProjektInfo* projekt, SampleInfo* track, int32_t type);
    // A marker changed (event 10).
    void (*effectHostsMarker)(ProjektInfo* projekt, MarkerListEntry* marker, int32_t type);
    // The cursor moved.
    void (*effectHostsPosition)(int32_t event, ProjektInfo* projekt, int64_t position);
    // A project event for the effect hosts.
    void (*effectHostsProject)(int32_t event, ProjektInfo* projekt);
    // A program-wide event for the effect hosts.
    void (*effectHostsGlobal)(int32_t event);
};

template <> ServiceTable<EffectsServices>& Storage<EffectsServices>();
inline const EffectsServices& Effects()
{
    return Storage<EffectsServices>().Get();
}
} // namespace halmora::seams
