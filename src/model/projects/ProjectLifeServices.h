// What creating, closing and deleting a project asks of other subsystems: the application's
// new-project command, the disk-space check, saving, the mixer, routing, surround and effect
// set-up of a new project, the document and its docked window, and every subsystem that holds
// a reference to a project or owns a part of it. Their owners are built later; until then each
// call has a neutral default (nothing attached, nothing to free, the answer that lets the data
// model go on) and the owner installs its function at start-up (or a test installs a probe).
//
// Threads: installed once before other threads run; read without a lock. All calls are made on
// the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct NewProjekt;
struct SyncSettings;
class AudioReader;

namespace halmora::model
{
struct ProjectLifeServices
{
    // ---- creation -------------------------------------------------------------------------
    // The application's new-project command: creates the project of the pending request through
    // CreateProjekt (a virtual project through the document template, so that it gets its
    // document and view) and returns it, or null. Default: CreateProjekt without a document.
    ProjektInfo* (*runNewProjectCommand)(NewProjekt* request);
    // Posts message 2195 (both parameters 0) to the main frame. Default: nothing.
    void (*postProjectCreated)(ProjektInfo* projekt);
    // 0 abort, 1 room enough, 2 too little room on the drive of the request's folder. Default:
    // the free space the sample store's seam reports against the bytes of all channels.
    int32_t (*checkDiskSpaceForLength)(const NewProjekt* request);
    // Saves a project (mode 1: the project file of a hard-disk wave project). Default: nothing.
    void (*saveProjekt)(ProjektInfo* projekt, int32_t mode);
    // The program's default display time unit. Default: 7 (CD time, the unit without flags).
    int32_t (*defaultTimeUnit)();
    // The program's synchronisation settings, copied into a new project. Default: nothing.
    void (*copySyncSettings)(SyncSettings* target);
    // A virtual project's speaker layout reset and its spectrum and noise-sample managers.
    void (*resetSurroundSpeakers)(ProjektInfo* projekt);
    void (*createProjectManagers)(ProjektInfo* projekt);
    // Derives draw modes 4 and 5 from modes 0 and 1 in the draw-mode settings.
    void (*deriveDrawModesFourAndFive)();
    // The two display defaults of the draw-mode settings for a new track of a virtual project.
    void (*initTrackDisplay)(ProjektInfo* projekt, SampleInfo* track);
    // The read-only query of a source reader. Default: true (a decoded source is not written).
    bool (*readerIsReadOnly)(AudioReader* reader);
    // The pan of the track's channel (-32768 left .. +32768 right).
    void (*setTrackPan)(SampleInfo* track, int32_t pan);
    // Marks the track's channel record as the master channel (channel flag bit 17) and returns
    // it for pi_MasterChannel. Default: null (no mixer records yet).
    void* (*makeMasterChannel)(ProjektInfo* projekt, SampleInfo* track);
    // A master channel record of its own for a virtual project without a master track (freed
    // with the project's owned records). Default: null.
    void* (*makeSeparateMasterChannel)(ProjektInfo* projekt);
    // Whether a bus track's channel record is the master channel (channel flag bit 17).
    // Default: the record is the project's master channel record (both null while the mixer
    // records do not exist yet).
    bool (*isMasterChannel)(ProjektInfo* projekt, SampleInfo* track);
    // The track's record-file name from the project title.
    void (*buildTrackRecordName)(ProjektInfo* projekt, SampleInfo* track);
    // The bus and aux numbers of a bus or aux track. Default: the track's display number + 1.
    int32_t (*busNumber)(SampleInfo* track);
    int32_t (*auxNumber)(SampleInfo* track);
    // The name of a bus track on a surround bus ("5.1 Master", "SurBus  2"...) into name
    // (256 bytes); false when the project has no surround bus. Default: false.
    bool (*surroundBusName)(ProjektInfo* projekt, SampleInfo* track, int32_t index, char* name);
    // The user-interface language's primary language id (7 German, 10 Spanish, 12 French).
    // Default: 9 (English).
    int32_t (*primaryLanguage)();
    // The video-object set-up of a wave project with the video flag, the broadcast-wave coding
    // history of a new wave project, the crossfade defaults (once per run, first virtual
    // project), the default output routing (use-the-template flag), the template project's
    // master settings, the project mixer (mode -1 or -2), the effect data files of a virtual
    // project. Defaults: nothing.
    void (*setUpVideoObjects)(ProjektInfo* projekt);
    void (*buildBextCodingHistory)(ProjektInfo* projekt);
    void (*initCrossfadeDefaults)();
    void (*setUpDefaultRouting)(ProjektInfo* projekt, bool useTemplate);
    void (*copyTemplateMaster)(ProjektInfo* projekt);
    void (*setUpProjectMixer)(ProjektInfo* projekt, int32_t mode);
    void (*ensureEffectDataFiles)(ProjektInfo* projekt);
    // Lets the surround panning follow the start of the marked range. Default: nothing.
    void (*surroundFollowRange)(ProjektInfo* projekt);
    // Sets the project length in samples (clamped). Default: pi_Length with the clamp.
    void (*setProjectLength)(ProjektInfo* projekt, int64_t length);

    // ---- overviews of new channels --------------------------------------------------------
    // Fills a level-1 overview in memory from its overview file; 1 when it was read.
    // Default: 0.
    int32_t (*loadOverviewFromFile)(SampleInfo* level1, const char* path);
    // Computes the overview data of a channel's level 1 over `length` entries. Default: nothing.
    void (*buildSampleOverview)(ProjektInfo* projekt, SampleInfo* channel, int64_t length);
    // Schedules a channel's overview on the disk cache. Default: nothing.
    void (*requestCacheRefresh)(ProjektInfo* projekt, SampleInfo* channel);
    // True while overview building is deferred program-wide, and while a project file is
    // being loaded. Defaults: false.
    bool (*overviewBuildingDeferred)();
    bool (*loadingProjectFile)();

    // ---- closing ----------------------------------------------------------------------------
    // The docked window of the project's document view, or null; whether it still exists;
    // dropping it and activating the remaining content. Defaults: null, false, nothing.
    void* (*dockedWindowOf)(ProjektInfo* projekt);
    bool (*dockedWindowExists)(void* window);
    void (*dropDockedWindow)(void* window);
    // Asks the project's document to close; false when refused. Default: true.
    bool (*closeDocument)(ProjektInfo* projekt);
    // Opens a folder in the system's file browser. Default: nothing.
    void (*showFolder)(const char* folder);
    // Deletes a folder with everything in it (the checks of the data model come first).
    // Default: the file system's recursive removal.
    void (*deleteDirectoryTree)(const char* folder);
    // Announces a closed project path to the programs of the control link. Default: nothing.
    void (*announceClosed)(const char* path);
    // Playback or recording runs; stopping them (reason 17). Defaults: false, nothing.
    bool (*isOutputRunning)();
    void (*stopOutput)(int32_t reason);
    // A clip project of the project file code. Default: false.
    bool (*isClipProject)(ProjektInfo* projekt);
    // Closes a virtual project with a document through its docked window; false when the user
    // keeps it. Default: CloseProjekt (by-user 1).
    bool (*closeDocumentWindow)(ProjektInfo* projekt);
    // Refreshes the docking frames after a refused close, and the project window title when no
    // current project is left. Defaults: nothing.
    void (*refreshDockingFrames)();
    void (*updateProjectWindowTitle)();
    // Program state 1 (the program is ending). Default: false.
    bool (*appEnding)();

    // ---- deleting ---------------------------------------------------------------------------
    // Every outside reference to the project is dropped: manager pages, record dialog, video
    // views (not for clip projects), video files, clip-store projects, the play project, the
    // last-used and audio-out references, the metering engine. Default: nothing.
    void (*releaseProjectReferences)(ProjektInfo* projekt, bool clipProject);
    // Writes a wave view's data back into the wave project it shows; closes the crossfade
    // editor; stops and deletes the surround object and frees the 200-byte extra block.
    void (*commitWaveView)(ProjektInfo* projekt);
    void (*closeCrossfadeEditor)(ProjektInfo* projekt);
    void (*releaseSurroundObject)(ProjektInfo* projekt);
    // The per-project parts of the other subsystems, in this order: surround pan data, the lock
    // file, DirectX graphs, routing of a virtual project, video objects, instrument rack, mixer
    // windows, master effect chain. Default: nothing.
    void (*freeProjectParts)(ProjektInfo* projekt);
    // Stops the project's video output; closes the source projects queued on it; frees its
    // ARA document. Defaults: nothing.
    void (*stopVideoOutput)(ProjektInfo* projekt);
    void (*closeQueuedSourceProjekts)(ProjektInfo* projekt);
    void (*freeAraDocument)(ProjektInfo* projekt);
    // The rest a project owns in other subsystems: MIDI tables and list, score info, owned
    // objects, broadcast link, clip-store and take tables, reader strings, spectrum and
    // noise-sample managers, MIDI-port list. Each owner frees its part and clears the field.
    void (*freeOwnedRecords)(ProjektInfo* projekt);
    // What an undo step owns of its own (the rest it shares with its project): its second owned
    // object, spectrum and noise-sample managers, first further record, clip-store and take
    // tables. Default: nothing.
    void (*freeUndoStepRecords)(ProjektInfo* step);
    // Frees the master curve block and clears pi_CurveBlock. Default: FreeProjektCurveBlock
    // (the headers' points and the block; the curve code installs a release that also frees
    // its curve-set objects in pcb_CurveSets).
    void (*deleteMasterCurveBlock)(ProjektInfo* projekt);
    // Deletes the view's ZEZ file and the ten effect-render variant files of the wave project a
    // wave view shows. Default: nothing.
    void (*deleteWaveViewFiles)(ProjektInfo* zez, ProjektInfo* wave);
    // Deletes a project file with its companions. Default: deletes the one file.
    void (*deleteSampleFileWithCompanions)(const char* path);
    // Releases a track's engine data before an undo step frees it.
    void (*freeChannelEngineData)(SampleInfo* track, DWORD flags);
    // Deletes a plug-in at once (flush of the deferred list). Default: nothing.
    void (*deletePlugin)(void* plugin);
};

const ProjectLifeServices& LifeServices();
// Installs new services (a null member keeps its default) and returns the previous set.
ProjectLifeServices InstallLifeServices(const ProjectLifeServices& services);
ProjectLifeServices DefaultLifeServices();
} // namespace halmora::model
