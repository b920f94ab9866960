// What the data model and the file formats ask of the project file code: saving, importing files,
// overviews of new channels, deleting project files with their companions, releasing what it keeps
// for a project, and the program's peak files. The project file code installs its functions at
// start-up (app/EngineWiring); until then each slot is a pending stand-in. Main thread.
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
    // The data length in frames from the header of a wave project's data file; -1 when unreadable.
    int64_t (*readProjectDataFrames)(const char* path, HMMIO handle);

    // Opens a file as a wave project; null on failure.
    ProjektInfo* (*importFileIntoZez)(const char* path, int32_t mode);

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
