// What the data model asks of the effect chain and its host: the effect chains, managers and
// stretch settings of objects and projects, and the notifications of the effect hosts. (What the
// platform layer asks of it is osal/seams/EffectsOsalServices.h.) The effect host installs its
// functions at start-up (app/EngineWiring); until then each slot is a pending stand-in. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include "platform/files/Mmio.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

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
    // A new virtual project's spectrum and noise-sample managers.
    void (*createProjectManagers)(ProjektInfo* projekt);
    // The data-file managers note the project's file name (a project created or saved under a
    // name), so that the next save knows whether the name changed.
    void (*updateStoredProjectNames)(ProjektInfo* projekt);
    // Frees the project's (or undo step's) spectrum and noise-sample managers.
    void (*freeProjectManagers)(ProjektInfo* projekt);
    // Copies the managers of one project into another (undo steps).
    void (*copyProjectManagers)(ProjektInfo* target, ProjektInfo* source);
    // Frees a virtual project's master effect chain.
    void (*freeMasterEffectChain)(ProjektInfo* zez);
    // Frees a track's effect chains (the track is deleted; before its mixer channel goes).
    void (*releaseTrackEffectChains)(SampleInfo* track);
    // Saves the tracks' plug-in states before a restore.
    void (*savePluginStates)(ProjektInfo* projekt);
    // The bytes of the project's effect files (complete save).
    int64_t (*effectFilesBytes)(ProjektInfo* zez);
    // Copies the project's effect files into the target folder; the bytes copied.
    int64_t (*copyEffectFiles)(ProjektInfo* zez, const char* target);
    // Adds the noise-sample manager's files to the burner's list.
    void (*addNoiseSampleFiles)(ProjektInfo* projekt, std::string& commandLine, FILE* exchange);
    // ---- effect data files (spectra kind 0, noise prints kind 1) -------------------------------
    // The project has a data-file manager of the kind (its list is read and written through it).
    bool (*hasEffectFileManager)(ProjektInfo* projekt, int32_t kind);
    // One 276-byte entry record of a loaded list; first: the list's first entry (the manager
    // drops its entries and this project's leftover temporary files first). False: not taken.
    bool (*loadEffectFileRecord)(ProjektInfo* projekt, int32_t kind, const BYTE* record, size_t size, bool first);
    // The next entry record for a save (first: from the first entry); false at the end. An entry
    // nothing uses leaves the record zeroed (not written).
    bool (*nextEffectFileRecord)(ProjektInfo* projekt, int32_t kind, BYTE* record, bool first);
    // Before a save: the data the effects use is copied into permanent files beside the project.
    void (*ensureEffectFilesOnDisk)(ProjektInfo* projekt);

    // ---- objects --------------------------------------------------------------------------------
    // Frees an object's effect chain.
    void (*freeObjectEffectChain)(PlayListEntry* object);
    // Copies an object's effect chain.
    void (*copyEffectChain)(PlayListEntry* target, const PlayListEntry* source, DWORD copyFlags);
    // A new object's default time-stretch effect.
    void (*applyDefaultStretch)(PlayListEntry* object, ProjektInfo* zez);
    // The object's stretch factor (effect value 256). Stand-in: the factor the object record holds.
    float (*getStretchFactor)(PlayListEntry* object);
    // Sets the object's stretch factor. Stand-in: into the object record.
    void (*setStretchFactor)(PlayListEntry* object, float value, DWORD option);
    // A flag of the object's stretch effect.
    bool (*isEffectFlagSet)(PlayListEntry* object, int32_t flag);
    // Switches the object's stretch-curve option.
    void (*setStretchCurveOption)(ProjektInfo* projekt, PlayListEntry* object, bool on);
    // The object's stretch mode.
    DWORD (*getStretchMode)(PlayListEntry* object);
    // Sets the object's stretch mode.
    void (*setStretchMode)(PlayListEntry* object, DWORD mode, DWORD option);
    // The default stretch mode of the stretch effect.
    DWORD (*defaultStretchMode)();
    // A parameter of an object's effect; false when the object has no such effect.
    bool (*objectEffectParameter)(PlayListEntry* object, int32_t effectId, int32_t parameter, float* value);
    // Renders the object with all of its effects into the tracks of a wave project (destructive
    // processing; whole: over the project's whole length, else from start, negative: the object's
    // source start, over its source range times factor): 1 complete, 0 nothing rendered, -1 ended
    // early (the user was told), -2 cancelled.
    int32_t (*renderObjectIntoProject)(ProjektInfo* wave, PlayListEntry* object, bool whole, int64_t start,
                                       double factor);
    // The object geometry's neighbours in the effect chains: the object volume setter (true when
    // it changed); whether the object maps positions through a stretch curve for the operations of
    // the mask, and a source position's place on its stretched time line (filled from playback's
    // stretch engine).
    bool (*setObjectVolume)(PlayListEntry* object, float volume, uint32_t flags, ProjektInfo* project);
    bool (*objectUsesStretchMap)(PlayListEntry* object, uint32_t operationMask);
    double (*mapObjectSourcePosition)(PlayListEntry* object, int64_t sourcePosition);

    // ---- the project file's effect arrays (projectio/ZezEffects.h: owners and list id) -----------
    // Before the effect arrays of a load are read.
    void (*beginProjectLoad)(ProjektInfo* projekt);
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
    // An object changed (effect host bar).
    void (*effectHostBarObject)(ProjektInfo* projekt, PlayListEntry* object, int32_t type);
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

    // ---- object edits ---------------------------------------------------------------------------
    // Registers the effect data files of an object's effects with the project (a split or copy
    // made a new owner of them).
    void (*registerObjectEffectFiles)(ProjektInfo* projekt, PlayListEntry* object);
};

template <> ServiceTable<EffectsServices>& Storage<EffectsServices>();
inline const EffectsServices& Effects()
{
    return Storage<EffectsServices>().Get();
}
} // namespace halmora::seams
