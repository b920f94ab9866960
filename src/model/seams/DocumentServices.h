// What the data model and the project file code ask of a project's document: closing it, its
// display options and lane commands, pasting track parts, and the status and cancelling of a project
// file being loaded. Installed at start-up (app/EngineWiring); pending stand-ins until then. Main
// thread.
#pragma once

#include "platform/base/ServiceTable.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;
struct MarkerListEntry;
struct NewProjekt;

namespace halmora::seams
{
struct DocumentServices
{
    // The new-project command: creates the project of the request (a virtual project through the
    // document template, so that it gets its document and view); the project or null. Stand-in:
    // the project without a document.
    ProjektInfo* (*runNewProjectCommand)(NewProjekt* request);
    // Asks the project's document to close; false when refused.
    bool (*closeDocument)(ProjektInfo* projekt);
    // Display option word bit 1: curve lanes are shown.
    bool (*displayOptionLanes)();
    // Removes a track's curve lane.
    void (*removeCurveLane)(ProjektInfo* projekt, SampleInfo* track, int32_t kind);
    // Runs the lane command of the document.
    void (*runLaneCommand)(ProjektInfo* projekt);
    // Pastes parts of a track's settings (mixer paste).
    void (*pasteTrackParts)(ProjektInfo* projekt, SampleInfo* track, DWORD parts, int32_t slot);
    // The status text while a project file loads ("Loading Track n", ...).
    void (*loadStatus)(const char* text);
    // The user cancelled the load.
    bool (*loadCancelRequested)();
    // The project is an auxiliary one (its stopped playback leaves the object editor alone).
    bool (*isAuxiliaryProject)(ProjektInfo* projekt);
};

template <> ServiceTable<DocumentServices>& Storage<DocumentServices>();
inline const DocumentServices& Document()
{
    return Storage<DocumentServices>().Get();
}
} // namespace halmora::seams
