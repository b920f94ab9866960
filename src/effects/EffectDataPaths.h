// Audio files that effects name by path (the impulse response of the room simulation, the
// speaker file of the amp simulation, the carrier of the vocoder: a text in data buffer 17):
// the relocations made during one project load and their report in the program log, the
// collection and copying of those files when a project is archived.
//
// Threads: the user-interface thread.
#pragma once

#include "model/effectchains/EffectRelocations.h"

#include <cstdint>
#include <string>
#include <vector>

class IAudioEffect;
struct ProjektInfo;

constexpr int32_t kEffectPathBuffer = 17;

// ---- verification after a load ----------------------------------------------------------------
struct EffectRelocationContext
{
    ProjektInfo* project = nullptr;
    std::string ownerLabel; // "MASTER", TRACK n "name", OBJECT "name"
    bool ask = true;        // ask the user (else an alternative is taken silently)
    bool defaultFile = false;
    std::string previousFolder; // the folder the project was saved in before (empty: unknown)
    std::string currentFolder;  // the project's folder now (empty: none)
};
// Asks for a new place of an effect's missing file (once per load and path: later effects take
// the first answer); true when a new path was stored in the effect.
bool RelocateEffectDataPath(const EffectRelocationContext& context, IAudioEffect* effect, const std::string& oldPath,
                            const std::string& alternative);
// The switched-on room simulations, amp simulations and vocoders of a chain whose file is
// missing: the user is asked for it; a room simulation left without its file is switched off
// (its container when it sits in one). The number switched off.
int32_t CheckChainDataPaths(const EffectRelocationContext& context, IAudioEffect* chain);
// Every master, track and object chain of a loaded project (user-interface thread only; true).
bool CheckEffectDataPaths(ProjektInfo* project);

// ---- where the effects look for their files -----------------------------------------------------
// The effect preset folder of an effect ("AmpSim", "RoomSim", "Vocoder") below the user content
// folder, with a trailing separator.
std::string EffectPresetFolder(const char* effectFolder);
// The resolvers of the amp simulation (241), the room simulation (240) and the vocoder (242):
// the file to use for a stored path, looked for beside the project (when the project moved with
// its preset sub-folder), at the stored place, in the effect's preset folders and, for the two
// simulations, their standard file (status 3). previousFolder: the folder the project was saved
// in before; currentFolder: its folder now (either may be null). False, with result empty, when
// nothing was found.
bool ResolveAmpSimFile(const char* stored, std::string* result, const char* previousFolder, const char* currentFolder,
                       int32_t* status);
bool ResolveRoomSimFile(const char* stored, std::string* result, const char* previousFolder,
                        const char* currentFolder, int32_t* status);
bool ResolveVocoderCarrierFile(const char* stored, std::string* result, const char* previousFolder,
                               const char* currentFolder, int32_t* status);

// ---- the effects' audio files opened as projects ---------------------------------------------------
// Flags of LoadEffectDataFile.
constexpr uint32_t kEffectFileAsProject = 0x4;   // audio files are loaded as (RAM) projects, not imported
constexpr uint32_t kEffectFileNoQuestion = 0x8;  // ... without the RAM-size question
constexpr uint32_t kEffectFileLoadFlags = 14;    // what the check after a load passes
// The project of an effect's audio file: one already open under that file, else the file loaded
// or imported by its kind; at sampleRate (> 0) a copy converted to that rate ("name#NNkHz.ext"
// beside it, reused when it exists). Null for an empty path, a missing file (message 151 with
// showErrors), a file of another kind (message 21270 with showErrors) or a failed load.
// Main thread.
ProjektInfo* LoadEffectDataFile(const char* path, int32_t importMode, bool showErrors, int32_t sampleRate,
                                uint32_t flags);
// The project at rate: the project itself for rate <= 0 or its own rate; else the open or stored
// "#NNkHz" copy, or a new conversion. A result whose rate still differs is closed and null is
// returned; with closeOld the project passed in is closed when another one is returned.
ProjektInfo* GetResampledProject(ProjektInfo* project, int32_t rate, bool closeOld, uint32_t flags);

// ---- archiving ------------------------------------------------------------------------------
struct EffectFileList
{
    std::vector<std::string> paths;
    int64_t totalBytes = 0;
};
// Adds every existing room-simulation and vocoder file of a chain (no duplicates, compared
// without case) with its size. Answers 1.
int32_t CollectEffectDataFiles(IAudioEffect* chain, EffectFileList* list);

struct EffectCopyTarget
{
    std::string folder;
    std::vector<std::string> sources; // copies made so far: source i went to copies[i]
    std::vector<std::string> copies;
};
// Copies the room-simulation and vocoder files of a chain into the sub-folders "RoomSim" and
// "Vocoder" of the target folder (a file copied before is shared; a name already taken gets
// the next "_NN"), and points the effects at the copies. An effect keeps its path when its file
// cannot be copied. False without a target folder or when a copy failed.
bool CopyEffectDataFiles(IAudioEffect* chain, EffectCopyTarget* target);
