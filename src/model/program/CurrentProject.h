// The current and the active project, the track accessor with its reserved indices, marking
// a project modified, and deferred calls on the calling thread's event loop.
//
// Threads: the user-interface thread; the two project pointers are plain values.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <functional>

struct ProjektInfo;
struct SampleInfo;

ProjektInfo* GetCurrentProject();
// Returns the previous current project.
ProjektInfo* SetCurrentProject(ProjektInfo* projekt);
ProjektInfo* GetActiveProject();
// Only virtual multitrack projects (or null) become active; the active one again is ignored.
void SetActiveProject(ProjektInfo* projekt);

// Reserved indices of GetTrackByIndex.
constexpr int32_t kTrackIndexNone = 65535;
constexpr int32_t kTrackIndexCurrent = 0x10000;
constexpr int32_t kTrackIndexByContext = 0x10001;
constexpr int32_t kTrackIndexByContext2 = 0x10002;
constexpr int32_t kTrackIndexFlagged = 0x20000;
SampleInfo* GetTrackByIndex(ProjektInfo* projekt, int32_t index);
SampleInfo* GetLastTrack(ProjektInfo* projekt);
bool IsLinkedMultitrack(const ProjektInfo* projekt);
// Counts a change; the first one also updates the project's window title. Nothing for a
// null project or one locked against it (flag 0x10000000).
void SetProjektModified(ProjektInfo* projekt);
constexpr DWORD kProjektModifyLocked = 0x10000000;

// The context menu being built or handled (set by the menu code).
void SetContextMenuKind(int32_t kind, int32_t subKind);

// Runs the function once, after at least delayMs, from the event loop of the calling thread
// (which must run one); calls run in the order of their due times. The function is moved in.
void PostDeferredCall(std::function<void()>&& function, int32_t delayMs);
