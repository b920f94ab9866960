// What the wave-view, insert-as-object, channel-conversion, join and delete routines of the
// data model need from code that lives elsewhere: project creation, closing and undo (other
// parts of the data model, built beside these), the edit operations, project load and save,
// the bounce, the arranger and the program-wide display and engine settings. Each member has
// a default: the data model's own function where it exists (creating, closing, renaming,
// undo-step deletion, identity), neutral where the owner's work cannot be done here (no
// project, nothing bounced, nothing to show), and a plain walk of the records where the answer
// is just a question about them (is a track range free, which project plays a wave project).
// The owners install their functions at start-up; tests install probes.
//
// Threads: installed once before other threads run; read without a lock (main thread callers).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct NewProjekt;

namespace halmora::model
{
// How a wave view is rendered into a file (the bounce's arguments).
struct WaveViewRenderRequest
{
    const char* targetPath;   // the file to write (a temporary file for an in-place render)
    int32_t replaceSource;    // 1 unless as-copy
    int32_t asCopy;
    int32_t floatOutput;      // 32-bit float when the first channel has 32 bits
    int32_t monoMode;         // 3 when the channel's file has one channel, else 0
    DWORD flags;              // bit 0 8-bit samples, bit 4 as-copy
};

struct WaveViewServices
{
    // ---- projects (creation, identity, closing, undo) -----------------------------------
    ProjektInfo* (*createNewProject)(NewProjekt* request);            // default: CreateNewProject
    void (*showCannotOpenNewProjectMessage)();                        // default: nothing
    // 1 when the project was closed (and freed). Default: CloseProjekt.
    int32_t (*closeProjekt)(ProjektInfo* projekt, int32_t byUser);
    // 1 when a channel of a (non-MIDI) wave project is played by an object. Default:
    // IsWaveProjektInUse.
    int32_t (*isWaveProjektInUse)(ProjektInfo* projekt);
    void (*createUndoProjekt)(ProjektInfo* projekt, const char* label, DWORD flags); // default: nothing
    // Default: DeleteUndoSteps on undo list 0.
    void (*deleteUndoSteps)(ProjektInfo* projekt, int32_t all);
    ProjektInfo* (*findClipProjekt)();                                 // default: null
    // Default: FindProjektByLinked.
    ProjektInfo* (*findProjektByLinked)(ProjektInfo* wave);
    // The open wave project named `name` (".HDP" name; "clip.hdp" also finds "clip") in
    // `folder`; `path` is the file the caller means (an owner may look it up too). Default:
    // FindOpenWaveProjekt with a request that carries name and folder.
    ProjektInfo* (*findOpenWaveProjekt)(const char* name, const char* folder, const char* path);
    // Default: the open wave project whose first channel file is the path (case-insensitive).
    ProjektInfo* (*findProjektByName)(const char* path);
    void (*activateProjekt)(ProjektInfo* projekt, int32_t mode);       // default: ActivateProjekt
    void (*showProjekt)(ProjektInfo* projekt);                        // opens a document; default nothing
    void (*updateWindowTitle)(ProjektInfo* projekt);                  // default: nothing

    // ---- edit operations ------------------------------------------------------------------
    SHORT (*findFreeGroupNumber)(ProjektInfo* zez);                   // default: 1 + the largest in use
    // Inserts `count` tracks after track index `after` (-1: at the top); 1 or 0. Default 0.
    int32_t (*insertTracks)(ProjektInfo* zez, int32_t after, int32_t count);
    // Default: no object of the track overlaps [from, from + length).
    bool (*isTrackRangeFree)(ProjektInfo* zez, SampleInfo* track, int64_t from, int64_t length);
    void (*setProjectLength)(ProjektInfo* zez, int64_t length);       // default: pi_Length
    // Lengthens a wave project's channels (silence) to `length`; 1 or 0. Default: the
    // channels' sample size.
    int32_t (*setProjectLengthOfProject)(ProjektInfo* wave, int64_t length);
    // Splits the object at a track position; the right part (linked after it), or null.
    // Default: null (not split).
    PlayListEntry* (*splitObjectAtPosition)(ProjektInfo* zez, SampleInfo* track, PlayListEntry* object,
                                            int64_t position);
    // Removes the object from its track and frees it. Default: unlink under list-access lock
    // 0, give back the source's use count, free the record.
    void (*deleteObject)(ProjektInfo* zez, SampleInfo* track, PlayListEntry* object);
    // Renders two mono projects into a new stereo wave project (the merge of the destructive
    // processing); its result. Default 0.
    int32_t (*mergeToStereo)(ProjektInfo* left, ProjektInfo* right, int64_t leftStart, int64_t rightStart,
                             int64_t length, int32_t mode, int32_t ram);
    // Opens a gap of `length` at `position` on the track: objects there are split and the
    // following ones move. Default: nothing.
    void (*insertGap)(ProjektInfo* zez, SampleInfo* track, int64_t position, int64_t length);
    // Removes the track's objects in [from, to), cutting those across the edges. Default: the
    // objects lying wholly inside go.
    void (*deleteObjectsInRange)(ProjektInfo* zez, SampleInfo* track, int64_t from, int64_t to);
    // Mixes the second channel into the first over `length` values; 1 or 0. Default 0.
    int32_t (*mixChannels)(SampleInfo* second, SampleInfo* first, int64_t length);
    // Detaches every object of every ZEZ (and its undo steps) that plays the wave project.
    // Default: the objects of open ZEZs lose their source (their use counts are given back).
    void (*eraseWaveProjectFiles)(ProjektInfo* wave);
    void (*applyDefaultStretch)(PlayListEntry* object, ProjektInfo* zez);      // default: nothing
    void (*applyObjectStretchFactor)(PlayListEntry* object, ProjektInfo* zez); // default: nothing

    // ---- load, save and files ---------------------------------------------------------------
    // Opens a wave file as a wave project (mode as the import takes it). Default: null.
    ProjektInfo* (*importFileIntoZez)(const char* path, int32_t mode);
    void (*commitWaveProjektEdit)(ProjektInfo* wave);                 // default: nothing
    // Saves the project (saveAs: through the save-as path); 1 or 0. Default 0.
    int32_t (*saveProjekt)(ProjektInfo* projekt, int32_t saveAs);
    // Default: nothing (the owner's name for an edited copy of the range).
    void (*buildEffectResultFileName)(ProjektInfo* wave, char* output);
    // Default: an object of a track of the ZEZ plays the wave project.
    int32_t (*isSampleUsedInProjekt)(ProjektInfo* wave, ProjektInfo* zez);
    // Deletes a project or sample file with its companions; 1 or 0. Default: the project's own
    // file, its channel files, overview files and split continuation files, by their names;
    // a file that a track of an open project still uses is never deleted.
    int32_t (*deleteSampleFileWithCompanions)(const char* path, int32_t a, int32_t b);
    // Renames the files of a wave project's channels to the names the project gives them; 1
    // or 0. Default: RenameProjectTrackFiles under the project's own name.
    int32_t (*renameProjectTrackFiles)(ProjektInfo* wave);
    // Renames one track's file (level 0) or overview file (1) to the names of `toProjekt` at
    // `index`; 1 or 0. Default: RenameTrackFileForProject under that project's own name.
    int32_t (*renameTrackFileForProject)(ProjektInfo* toProjekt, SampleInfo* track, int32_t index, int32_t level);
    // A new file-backed channel like the template (length, resolution, flags). Default:
    // CreateSampleLike.
    SampleInfo* (*createSampleLike)(ProjektInfo* wave, SampleInfo* templateTrack, int32_t index);
    // Copies a channel's whole data into another of the same length; 1 or 0. Default: a
    // value-by-value copy through sample pointers.
    int32_t (*copyTrackContents)(ProjektInfo* wave, SampleInfo* source, SampleInfo* target);

    // ---- markers, ranges, texts -------------------------------------------------------------
    void (*deleteMarkersInRange)(ProjektInfo* projekt, int64_t from, int64_t to);             // default nothing
    void (*copyMarkersBetweenProjects)(ProjektInfo* from, ProjektInfo* to, int64_t length);  // default nothing
    void (*copyRangesBetweenProjects)(ProjektInfo* from, ProjektInfo* to);                   // default nothing
    void (*copyProjectMetadata)(ProjektInfo* from, ProjektInfo* to);                         // default nothing
    // Writes the project's RIFF metadata chunks at the file's current position; 1 or 0.
    int32_t (*writeRiffMetadata)(ProjektInfo* wave, SampleInfo* track, HMMIO file);          // default 1

    // ---- bounce ----------------------------------------------------------------------------
    // Renders the ZEZ into the request's file and opens it as a new wave project. Default null.
    ProjektInfo* (*bounceZezToWaveFile)(ProjektInfo* zez, const WaveViewRenderRequest& request);
    // Bounces the range of the ZEZ's first track into a new wave project named `name` and
    // replaces the objects there by one object that plays it. Default: null.
    PlayListEntry* (*bounceRangeIntoObject)(ProjektInfo* zez, ProjektInfo* source, const char* name,
                                            int32_t bits24, int32_t channelMode, int32_t profile);
    // The source converted to the ZEZ's rate, as a new wave project. Default: null.
    ProjektInfo* (*convertProjektSampleRate)(ProjektInfo* source, int32_t rate);
    // The sample-rate question: 0 cancel, 125 open the wave project by itself, else go on.
    // Default: 1 (go on).
    int32_t (*askSampleRate)(ProjektInfo* source, ProjektInfo* zez);

    // ---- program-wide display and engine settings ----------------------------------------
    DWORD (*defaultObjectColour)(int32_t which);      // 0: colour A, 1: colour B. Default 0x804000, 0xC0C0C0
    int32_t (*defaultStretchMode)();                   // 1..12; default 1
    int32_t (*hqResamplingFlags)();                    // the high-quality conversion flags; default 5
    bool (*autoFadesOn)(ProjektInfo* zez);             // default false
    bool (*appStateFlag)(int32_t which);               // default false
    bool (*rateAdoption)();                            // state flags bit 30; default false
    bool (*alternateDisplay)();                        // default false
    // The program's default writable folder (ends in "/"). Default: $HOME.
    void (*defaultWritableDirectory)(char* output);
    void (*redrawAllProjectViews)();                   // default nothing
    // Builds the overview of the project's first track (over its whole length). Default nothing.
    void (*buildSampleOverview)(ProjektInfo* projekt);
    // The title in a compressed file's metadata (MAX_PATH characters into `title`); false when
    // the file has none. Owned by the file-format readers. Default: false.
    bool (*metadataTitle)(const char* path, char* title);
};

const WaveViewServices& WaveServices();
// Installs new services (a null member keeps the one in force) and returns the previous set.
WaveViewServices InstallWaveViewServices(const WaveViewServices& services);
WaveViewServices DefaultWaveViewServices();
} // namespace halmora::model
