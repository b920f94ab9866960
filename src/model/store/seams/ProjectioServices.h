// What the data model and the signal-processing layer ask of the project file code: saving,
// finding open projects by file, importing files, overviews of new channels, deleting project files
// with their companions, releasing what it keeps for a project, and the program's peak files. The project file code installs its
// functions at start-up (app/EngineWiring); until then each slot is a pending stand-in. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct SiExtension;

namespace halmora::seams
{
struct ProjectioServices
{
    // ---- saving ---------------------------------------------------------------------------------
    // Saves a project in place (mode 1); 1 or 0.
    int32_t (*saveProjekt)(ProjektInfo* projekt, int32_t mode);
    // Saves a project through the save-as path; 1 or 0.
    int32_t (*saveProjektAs)(ProjektInfo* projekt);
    // Writes a virtual project's file at its folder and name; 0 on failure.
    int32_t (*savePlayListProjekt)(ProjektInfo* zez, DWORD flags);
    // Writes a wave project's sample data to its file (or to path); 1 or 0.
    int32_t (*saveWaveProjekt)(ProjektInfo* wave, const char* path);
    // The save command (save-as when needed); true when saved.
    bool (*saveProjektCommand)(ProjektInfo* projekt);
    // Writes a changed wave project's data back to its file.
    void (*commitWaveProjektEdit)(ProjektInfo* wave);
    // Repaints every open virtual project that uses the wave project.
    void (*refreshZezsUsingSample)(ProjektInfo* wave);
    // The data length in frames from the header of a wave project's data file; -1 when unreadable.
    int64_t (*readProjectDataFrames)(const char* path, HMMIO handle);

    // ---- finding and importing ------------------------------------------------------------------
    // The open project whose file is `name` (in `folder` when given); null when none. Stand-in: the open wave
    // project whose first channel is that file.
    ProjektInfo* (*findProjektByName)(const char* name, int32_t mode, DWORD flags, const char* folder);
    // The clipboard wave project ("Clip"), or null.
    ProjektInfo* (*findClipProjekt)();
    // An object of the virtual project plays the wave project. Stand-in: the objects are walked.
    bool (*isSampleUsedInProjekt)(ProjektInfo* wave, ProjektInfo* zez);
    // Opens a file as a wave project; null on failure.
    ProjektInfo* (*importFileIntoZez)(const char* path, int32_t mode);
    // A project file is being loaded.
    bool (*loadingProjectFile)();

    // ---- new channels and files -----------------------------------------------------------------
    // The video objects of a new wave project with the video flag.
    void (*setUpVideoObjects)(ProjektInfo* wave);
    // Fills a channel's level-1 overview from its overview file; 1 when read.
    int32_t (*loadOverviewFromFile)(SampleInfo* level1, const char* path);
    // Deletes a project or sample file with its companion files; 1 or 0. Stand-in: the companions by their
    // exact names, never a file an open project uses.
    int32_t (*deleteSampleFileWithCompanions)(const char* path);

    // ---- what it keeps for a project ------------------------------------------------------------
    // Deletes the project's lock file and lets go of what is kept for the project (deletion).
    void (*deleteLockFile)(ProjektInfo* projekt);
    // Frees the records kept for the project (deletion).
    void (*freeKeptRecords)(ProjektInfo* projekt);
    // Forgets what is kept for a track and the objects only it holds (a track freed alone).
    void (*forgetTrackRecords)(ProjektInfo* projekt, SampleInfo* track);

    // ---- opening ----------------------------------------------------------------------------------
    // Opens a project file as a document (its open meters follow it); the project or null.
    ProjektInfo* (*openZezFile)(const char* path);

    // ---- peak files (the file formats' readers) -------------------------------------------------
    // Non-zero when the sample's overview was taken from its current peak file. Stand-in: 0.
    int32_t (*loadPeakFileIfCurrent)(ProjektInfo* projekt, SiExtension* record);
    // The whole overview of the project is up to date.
    void (*overviewUpdated)(ProjektInfo* projekt);
};

template <> ServiceTable<ProjectioServices>& Storage<ProjectioServices>();
inline const ProjectioServices& Projectio()
{
    return Storage<ProjectioServices>().Get();
}
} // namespace halmora::seams
