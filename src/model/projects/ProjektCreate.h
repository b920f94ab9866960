// Creating projects. Every project is made by CreateProjekt from a filled NewProjekt request
// (model/records/NewProjekt.h): a wave project (kind 1) with one sample file and two overview levels per
// channel, or a virtual multitrack project (kind 2, "ZEZ") with its tracks and master track.
// CreateNewProject is the entry for code that wants the project to get a document and window:
// it checks the path lengths and runs the application's new-project command, which ends in
// CreateProjekt. The project file reader and the import code call CreateProjekt directly:
//
//     NewProjekt request{};
//     request.np_Kind = PI_KIND_ZEZ;  request.np_Tracks = 8;  request.np_SampleRate = 48000;
//     request.np_Bits = 32;           request.np_Length = 0;
//     request.np_Name = name;         request.np_ProjektDir = folder;
//     ProjektInfo* pi = CreateProjekt(&request);   // listed, with tracks; DeleteProjekt frees it
//
// A request serves one creation: afterwards its np_ProjektDir is null.
//
// Threads: the user-interface thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct NewProjekt;
struct ProjektInfo;
struct SampleInfo;

// The new project, listed and with its tracks (a hard-disk project saved once), or null. An
// open wave project of the same name and folder is returned instead when the request allows
// reuse. Leaves the request's np_ProjektDir null.
ProjektInfo* CreateProjekt(NewProjekt* request);
// Checks the path lengths of the request, runs the application's new-project command and
// returns the project it made, or null.
ProjektInfo* CreateNewProject(NewProjekt* request);

// Scope of one creation: copies np_ProjektDir into its own buffer and points the request at
// it; at the end the request's np_ProjektDir is null.
class NewProjectMutator
{
public:
    explicit NewProjectMutator(NewProjekt& request);
    ~NewProjectMutator();
    NewProjectMutator(const NewProjectMutator&) = delete;
    NewProjectMutator& operator=(const NewProjectMutator&) = delete;

private:
    NewProjekt& request_;
    char folder_[MAX_PATH];
};

// ---- default track names -----------------------------------------------------------------
// Stores the index and display number (number, or index when -1) and writes the default name;
// with renameOnly the name is written only where it is still a default name of that kind.
void SetDefaultTrackName(ProjektInfo* projekt, SampleInfo* track, int32_t index, int32_t renameOnly, int32_t number);
// "S: " for a German user interface, "P: " for Spanish or French, "T: " otherwise.
const char* GetTrackNamePrefix();
// 1 when the name is the prefix, optionally followed by a blank or digit and up to two digits.
int32_t IsDefaultTrackName(const SampleInfo* track, const char* prefix);
int32_t HasDefaultTrackName(const SampleInfo* track);
// Copies at most 255 bytes (whole characters) as the track's name.
void SetTrackName(SampleInfo* track, const char* text);

// ---- view state of undo steps ------------------------------------------------------------------
// For the first tracks both have and each pane below the source's pane count: the value range,
// the first and last visible sample and the scale; the copy's pane number is the pane.
void CopyPaneViewStates(const ProjektInfo* source, ProjektInfo* target);
// A virtual project with undo on: copies the view and the marked range into the undo step at
// the list's position (list 1 while the crossfade editor is open).
void StoreViewInUndoStep(ProjektInfo* projekt);

// Builds the overview of every channel of the project (through the project file code).
void BuildProjektOverviews(ProjektInfo* projekt);

// The track-count limit of a request.
constexpr LONG kMaxRequestTracks = 1000;

namespace halmora::model::detail
{
// The path-length messages of CreateNewProject are shown once per run; tests start over.
void ResetCreateNewProjectMessages();
}
