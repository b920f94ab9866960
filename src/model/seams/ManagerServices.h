// What the data model asks of the manager window and its list pages: the clip store and the take
// table of projects, and the notifications of the pages. Installed at start-up (app/EngineWiring);
// pending stand-ins until then. Main thread.
#pragma once

#include "platform/base/ServiceTable.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;
struct MarkerListEntry;

// An entry of a multitrack project's take list: one take of a recording.
struct RecordTakeEntry
{
    char name[129];
    char file[261];
    int64_t takePosition; // in take samples, the sync offset included; -1 none
    int32_t timeStamp;    // low 32 bits of the record time (s since 1970)
    int32_t track;
    int32_t sampleRate;
    int64_t length;
    int64_t start; // in the take project
};

namespace halmora::seams
{
struct ManagerServices
{
    // ---- clip store and take table --------------------------------------------------------------
    // The manager pages let go of the project and the virtual projects its clip store holds close (deletion).
    void (*releaseManagerProject)(ProjektInfo* projekt);
    // Frees the project's (or undo step's) clip-store and take tables.
    void (*freeTables)(ProjektInfo* projekt);
    // Copies a project's take table into another.
    void (*copyTakeTable)(ProjektInfo* target, ProjektInfo* source);
    // Copies a project's clip-store table into another.
    void (*copyClipStoreTable)(ProjektInfo* target, ProjektInfo* source);
    // Replaces a path in every take entry.
    void (*updateTakeEntries)(const char* oldPath, const char* newPath);
    // Prepares the clip store and takes (complete save).
    void (*prepareClipStoreAndTakes)(ProjektInfo* zez);
    // An entry of the clip store has the wave project's file.
    bool (*clipStoreHoldsWaveProjekt)(ProjektInfo* zez, ProjektInfo* wave);
    // The open virtual project of a clip-store entry that plays the wave project, or null.
    ProjektInfo* (*findClipStoreZezPlaying)(ProjektInfo* zez, ProjektInfo* wave);
    // An entry of the take table points to the wave project.
    bool (*takeTableUsesWaveProjekt)(ProjektInfo* zez, ProjektInfo* wave);
    // Points the clip-store entries of a file to its new path.
    void (*retargetClipStore)(ProjektInfo* zez, const char* oldPath, const char* newPath,
                              ProjektInfo* oldWave, ProjektInfo* newWave);
    // Moves the take files into the target folder; the count moved.
    int32_t (*retargetTakes)(ProjektInfo* zez, const char* oldFolder, const char* target);
    // Saves the clip store's virtual projects.
    void (*saveClipStoreZezs)(ProjektInfo* zez, const char* clipStoreFolder);

    // ---- notifications of the pages -------------------------------------------------------------
    // Adds a wave project to the virtual project's clip store (with its change notification).
    void (*addToClipStore)(ProjektInfo* zez, ProjektInfo* wave);
    // A finished take into the take list of a multitrack project, unless it is there already
    // (a wave recording has no list).
    void (*addTakeEntry)(ProjektInfo* project, const RecordTakeEntry* entry);
};

template <> ServiceTable<ManagerServices>& Storage<ManagerServices>();
inline const ManagerServices& Manager()
{
    return Storage<ManagerServices>().Get();
}
} // namespace halmora::seams
