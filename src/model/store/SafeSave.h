// The one way a user's file is saved: the new contents go to a temporary file beside it (the
// name with "~" behind the title: Song.ZEZ -> Song~.ZEZ), which is flushed, renamed over the
// file in one step, and the folder flushed after the rename. A save killed at any moment
// leaves the old or the new file whole; a save that fails leaves the old file as it was and
// no temporary file, and says why (a full disk, no write access, a read-only file, ...).
//
// Threads: any thread for the save itself; the report goes through the model's message hook,
// which belongs to the main thread (pass report = false elsewhere and report on the main thread).
#pragma once

#include "platform/base/WinTypes.h"
#include "platform/files/LastError.h"

#include <cstdint>
#include <functional>
#include <string>

struct SafeSaveSteps
{
    // Creates the temporary file and writes the whole new contents into it; every handle on
    // it is closed when it returns. false when a step failed: the thread's last error then
    // names the cause when a file call failed (the save sets it to 0 before the call).
    std::function<bool(const char* temporary)> write;
    // Optional: a check or a take-over of the complete temporary file (its form read back,
    // the project lock moved onto it) just before it replaces the file. false fails the save.
    std::function<bool(const char* temporary)> beforeReplace;
};

// Song.ZEZ -> Song~.ZEZ; a name without an extension gets the "~" at its end.
std::string SafeSaveTemporaryName(const std::string& path);

// Saves the file at `path` through its temporary file. 1 when the new file replaced the old
// one (or was made); 0 when not: the file at `path` is untouched, no temporary file is left,
// the thread's last error holds the cause, and with `report` the cause was shown and logged.
int32_t SaveFileSafely(const char* path, const SafeSaveSteps& steps, bool report = true);

// The same for contents already in memory.
int32_t SaveBytesSafely(const char* path, const void* bytes, size_t size, bool report = true);

// The text of a failed save of `path` with its cause from an error code of the file layer
// ("The disk is full.", "No write access to this folder.", ...).
std::string SaveFailureText(const char* path, DWORD error);
// Shows and logs SaveFailureText (the same report every save path gives).
void ReportSaveFailure(const char* path, DWORD error);
