// Opening a project file as a document: the one entry through which a project file (and the
// older project files of the same family) becomes an open project, with the network copy, the
// lock, the type check, the choice of reader, the checks after loading and the load log.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

// Load option bits read or set here.
constexpr uint64_t LOAD_MERGE = 0x1;                   // bit 0
constexpr uint64_t LOAD_OPENED_AS_DOCUMENT = 0x20;     // bit 5
constexpr uint64_t LOAD_BACKGROUND = 0x40;             // bit 6
constexpr uint64_t LOAD_QUIET_OPEN = 0x80;             // bit 7
constexpr uint64_t LOAD_WARN_OUTSIDE_FOLDER = 0x200;   // bit 9
constexpr uint64_t LOAD_TELL_MOVED = 0x4000;           // bit 14
constexpr uint64_t LOAD_NO_DRIVER = 0x200000;          // bit 21
constexpr uint64_t LOAD_NO_LOCK_FILE = 0x10000000;     // bit 28
constexpr uint64_t LOAD_NO_USAGE_EVENT_MASK = 0x10200041;

// Check points of the opener in the load log.
constexpr int32_t kLoadCheckStart = 3276;
constexpr int32_t kLoadCheckCannotOpen = 3329;
constexpr int32_t kLoadCheckWrongFormat = 3345;
constexpr int32_t kLoadCheckCancelledAtLock = 3371;
constexpr int32_t kLoadCheckRiffProject = 3396;
constexpr int32_t kLoadCheckAborted = 3426;
constexpr int32_t kLoadCheckEngineStart = 3446;
constexpr int32_t kLoadCheckFinishing = 3563;

// Commands posted to the main frame after a load.
constexpr UINT kCommandProjectStatus = 33928;
constexpr UINT kCommandProjectAutoSave = 42627;

// Opens a project file as a new open project; null when it cannot be opened, is no project
// file, the user cancelled at the lock question, the user aborted the load, or the reader
// failed. legacyMode goes to the older readers; addToRecentFiles and startEngine as named.
ProjektInfo* OpenZezFile(const char* path, int32_t legacyMode, int32_t addToRecentFiles, int32_t startEngine,
                         uint64_t options);
// Whether a project file is being opened now: IsLoadingProjectFile (model/program/ProjectFileLoads.h).
// Whether the last open was aborted by the user (callers keep the file in their lists).
bool WasLoadAbortedByUser();

// One line into the log "LoadLog" at the level of "Setup"/"LoadLogging" (read once per run):
// code < 0 a start line, 0 a failure, > 0 a passed check point (level 2 and above) or a passed
// code (check point 0).
void WriteLoadLog(int32_t checkPoint, int32_t code, const char* path);
// The last check point written (or asked to be written).
int32_t LastLoadCheckPoint();
// Forgets the level read (tests change the profile between runs).
void ResetLoadLogLevel();

// Whether the file name is one of the demo projects (the content configuration's list
// "DemoZEZ" / "ZEZPath_1".."ZEZPath_10"; the program ships none of its own yet).
int32_t IsDemoProject(const char* path);

// The notice about wave projects stored outside the project folder; 1 when the user asked for
// the details (the project status window is then opened), else 0.
int32_t WarnWaveProjectsOutsideFolder(ProjektInfo* projekt, int32_t oncePerProject, int32_t force);
