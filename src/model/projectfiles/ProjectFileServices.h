// Services of other subsystems that the data model calls for the extension blocks of tracks
// and objects, for renaming projects and for saving a complete project with its data. Their
// owners (project load and save, the disk cache, format readers, MIDI, mixer, curves, the
// clip store and take manager, the application's dialogs) register their functions here at
// start-up. An empty member means "not registered": the data model then uses the pending
// stand-in documented beside the member (logged once, neutral answer), or the data model's
// own function where the member says "Default". Tests register probes.
//
// Threads: registered once before other threads run; read without a lock; main thread only,
// except the block initialisers (any thread that creates the block).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct AutomationCurve;
struct TrackSettingsBlock;
class VelocityDynamics;
namespace MIDI { class QuantInfo; }

namespace halmora::model
{
// A frozen object's virtual project and the path field of its freeze entry (MAX_PATH).
struct FrozenZezRef
{
    ProjektInfo* zez = nullptr;
    char* freezePath = nullptr;
};

struct ProjectFileServices
{
    // ---- extension blocks (MIDI, score, mixer and meter drawing) -------------------------
    // A new velocity-dynamics object; pending: null (no block).
    std::function<VelocityDynamics*()> createVelocityDynamics;
    // A new score quantisation record with its defaults; pending: null (no block).
    std::function<MIDI::QuantInfo*()> createScoreQuantInfo;
    // Resets the four peak-meter records of a new (cleared) track meter and level block and
    // sets its seven level start values to NO_LEVEL; pending: the block stays cleared.
    std::function<void(TrackSettingsBlock*)> initTrackSettingsBlock;

    // ---- draw modes: spectral and comparison data, disk cache ----------------------------
    // Whether the source project still needs its similarity or spectral data; pending: false.
    std::function<bool(ProjektInfo*)> needsSpectralData;
    // Whether the source track has its comparison data; pending: true.
    std::function<bool(SampleInfo*)> hasComparisonData;
    // Asks the disk cache to build the track's refresh data (mode 1 spectral, 2 comparison).
    std::function<void(SampleInfo*, int32_t mode)> requestCacheRefresh;

    // ---- track curves --------------------------------------------------------------------
    std::function<int32_t(ProjektInfo*, SampleInfo*, int64_t position, int32_t curveId)> curveValueAt;
    std::function<AutomationCurve*(SampleInfo*, int32_t curveId, int32_t create)> findTrackCurve;
    // Deletes the curve's points inside from .. to.
    std::function<void(ProjektInfo*, SampleInfo*, int64_t from, int64_t to, int32_t curveId, AutomationCurve*)>
        clearCurveRange;
    std::function<void(SampleInfo*, int64_t position, int32_t value, int32_t curveId, AutomationCurve*)>
        insertCurvePoint;

    // ---- text fitting (device context of a window) --------------------------------------
    // Width in pixels of a text in the variable-width ANSI stock font; pending: 8 per byte.
    std::function<int32_t(HWND, const char*)> measureText;
    // Client width of a window; pending: 0.
    std::function<int32_t(HWND)> clientWidth;

    // ---- project files (project load and save) -------------------------------------------
    // Saves a wave project's file in place (SaveProjekt); 1 or 0. Pending: 0.
    std::function<int32_t(ProjektInfo*)> saveProjekt;
    // Saves a virtual project to its folder and name (SavePlayListProjekt) with save flags
    // (128: effect data files were copied); 1 or 0. Pending: 0.
    std::function<int32_t(ProjektInfo*, DWORD flags)> savePlayListProjekt;
    // Saves a RAM wave project to its folder and name (SaveWaveProjekt); 1 or 0. Pending: 0.
    std::function<int32_t(ProjektInfo*)> saveWaveProjekt;
    // The save command of a project (SaveProjektCommand). Pending: nothing.
    std::function<void(ProjektInfo*)> saveProjektCommand;
    // Whether a virtual project plays (an object of) the wave project. Pending: false.
    std::function<bool(ProjektInfo* zez, ProjektInfo* wave)> isSampleUsedInProjekt;
    // Opens a project file (OpenZezFile); the project or null. Pending: null.
    std::function<ProjektInfo*(const char* path)> openZezFile;
    // The path of the ZEZ file of a wave view; false without a linked project. Default:
    // GetLinkedViewFilePath (the linked project's title with ".ZEZ" in the project files folder).
    std::function<bool(ProjektInfo* zez, char* path)> linkedViewFilePath;
    // Repaints the virtual projects that use a wave project. Pending: nothing.
    std::function<void(ProjektInfo*)> refreshZezsUsingSample;

    // ---- format readers and the disk cache -----------------------------------------------
    // Releases the read-ahead blocks of a track in the streaming cache. Pending: nothing.
    std::function<void(SampleInfo*)> releaseSampleReadAhead;
    // Closes and reopens the reader of a decoded track. Pending: nothing (1 for reopen).
    std::function<void(SampleInfo*)> closeSampleReader;
    std::function<int32_t(SampleInfo*)> reopenSampleReader;
    // Whether the first track's reader reports an uncompressed format. Pending: false.
    std::function<bool(ProjektInfo*)> isFirstTrackReaderUncompressed;

    // ---- recording, takes and the record file names --------------------------------------
    // Gives a track its record file name. Pending stand-in: copied into si_RecordName.
    std::function<void(SampleInfo*, const char* name)> setTrackRecordName;
    // Updates every take entry that names the old path. Pending: nothing.
    std::function<void(const char* oldPath, const char* newPath)> updateTakeEntries;

    // ---- paths and folders ----------------------------------------------------------------
    // A folder the user may write to (used when the project's own folder is not). Pending:
    // the folder unchanged.
    std::function<std::string(const char* folder)> writableDefaultFolder;
    // The last complete-save folder (program path 42): read and store. Pending stand-ins:
    // GetProgramPath(42) and nothing stored.
    std::function<std::string()> lastCompleteSaveFolder;
    std::function<void(const char*)> storeLastCompleteSaveFolder;
    // The folder dialog of the application (title by text id, a caption line); false on
    // cancel. Pending: cancelled.
    std::function<bool(UINT titleId, const char* caption, const char* startFolder, std::string& chosen)>
        browseForFolder;

    // ---- complete save: application, transport, dialogs ---------------------------------
    // Stops playback and recording (StopOutput with a mode). Pending: nothing.
    std::function<void(int32_t mode)> stopOutput;
    // The complete-save dialog: shows the space needed and lets the user change the options
    // (CompleteSaveOptions); false unless it ended with OK. Pending: false (not saved).
    std::function<bool(int64_t neededBytes)> runCompleteSaveDialog;
    // The space a project needs (CalculateProjectDataSize). Pending: 0.
    std::function<int64_t(ProjektInfo*, int32_t copyOnlyUsed)> calculateProjectDataSize;
    // The please-wait window and the abort window with its progress. Pending: nothing.
    std::function<void(bool show)> pleaseWait;
    std::function<void(bool open)> abortWindow;
    std::function<void(const char* fileName, int32_t done, int32_t count)> abortProgress;
    // The program-wide busy count that holds the background overview builder back.
    std::function<void(int32_t delta)> changeBusyCount;
    // Drops the project's broadcast-system link record. Pending stand-in: the pointer cleared.
    std::function<void(ProjektInfo*)> dropBroadcastLink;
    std::function<void(const char* event)> recordUsageEvent;
    // Brings the project's window forward. Default: ActivateProjekt with flags 0.
    std::function<void(ProjektInfo*)> activateProjekt;

    // ---- complete save: projects, undo, copies --------------------------------------------
    // Deletes every step of undo list 0. Default: DeleteUndoSteps with all set, list 0.
    std::function<void(ProjektInfo*)> deleteUndoSteps;
    // Closes a project (by-user 1); a wave project that objects still play stays open.
    // Default: CloseProjekt with by-user 1.
    std::function<void(ProjektInfo*)> closeProjekt;
    // Writes the copy of a wave project at newPath and makes the objects of `user` play the
    // new project; the new project or null. decode: the decoding copy. Pending: null.
    std::function<ProjektInfo*(ProjektInfo* user, ProjektInfo* wave, const char* newPath, bool decode)>
        writeWaveProjektCopy;
    std::function<void(ProjektInfo* zez, ProjektInfo* from, ProjektInfo* to)> relinkObjectsToProjekt;
    // Writes a MIDI wave project as a Standard MIDI File. Pending: 0.
    std::function<int32_t(ProjektInfo*, const char* path)> exportMidiFile;
    // Whether a wave project is a video file. Pending: false.
    std::function<bool(ProjektInfo*)> isVideoProjekt;

    // ---- complete save: frozen objects, alternative tracks, effect files -----------------
    // Opens the projects that frozen objects play (not open yet). Pending: nothing.
    std::function<void(ProjektInfo* zez)> openFrozenProjects;
    // The open virtual projects that frozen objects of the ZEZ play. Pending: none.
    std::function<std::vector<FrozenZezRef>(ProjektInfo* zez)> frozenZezs;
    std::function<void(ProjektInfo* zez)> prepareAlternativeTracks;
    std::function<void(ProjektInfo* zez, const char* target)> copyAlternativeTracks;
    // The bytes of the effect data files the project uses. Pending: 0.
    std::function<int64_t(ProjektInfo* zez)> effectFilesBytes;
    // Copies the effect data files into the target; their size. Pending: 0.
    std::function<int64_t(ProjektInfo* zez, const char* target)> copyEffectFiles;

    // ---- complete save: clip store and take table ----------------------------------------
    std::function<void(ProjektInfo* zez)> prepareClipStoreAndTakes;
    // Whether an entry of the ZEZ's clip store names the wave project's file. Pending: false.
    std::function<bool(ProjektInfo* zez, ProjektInfo* wave)> clipStoreHoldsWaveProjekt;
    // A ZEZ held open by the clip store that plays the wave project, or null.
    std::function<ProjektInfo*(ProjektInfo* zez, ProjektInfo* wave)> findClipStoreZezPlaying;
    // Whether an entry of the take table points to the wave project or its file.
    std::function<bool(ProjektInfo* zez, ProjektInfo* wave)> takeTableUsesWaveProjekt;
    // After a wave project's copy: clip-store entries that name the old path take the new
    // one; open clip-store ZEZs are relinked when a copy was written (newWave not null).
    std::function<void(ProjektInfo* zez, const char* oldPath, const char* newPath, ProjektInfo* oldWave,
                       ProjektInfo* newWave)>
        retargetClipStore;
    // Moves take entries inside the old project folder into the target; the take count.
    std::function<int32_t(ProjektInfo* zez, const char* oldFolder, const char* target)> retargetTakes;
    // Saves the clip-store ZEZs into "ClipStore/" of the target and closes them.
    std::function<void(ProjektInfo* zez, const char* clipStoreFolder)> saveClipStoreZezs;
};

// The registered services (empty members: pending stand-ins).
ProjectFileServices& FileServices();
// Registers a set (replacing the whole set) and returns the previous one.
ProjectFileServices RegisterProjectFileServices(ProjectFileServices services);
} // namespace halmora::model
