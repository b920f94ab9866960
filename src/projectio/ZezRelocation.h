// Rewriting the stored paths of project files when media move to another location, without
// loading the projects; and the names of the mixer snapshot files.
//
// Threads: main thread (or the console relocation run before the program's windows exist).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Old prefix, new prefix, old prefix, new prefix...
using RelocationPairs = std::vector<std::string>;

// Replaces the first old prefix that path begins with (case-insensitive, and only where the
// prefix ends at a folder boundary of the path) by its new prefix, when the result fits into
// size bytes with its terminator. folderMode: the path is a folder (short-name table rule).
// Returns true when a pair changed the path.
bool ReplacePathPrefix(char* path, const RelocationPairs& pairs, size_t size, bool folderMode);

// True when the file title is 8 characters with "~" at position 6 or later.
bool IsShortFileTitle(const char* path);

// Rewrites the paths of one project file. Only a regular file that begins as a project file
// is opened (a symbolic link, a device or a FIFO is reported and left alone). The file is
// relocated in a copy beside it, which replaces the file (flushed to the disk first) only
// when every step succeeded and some path changed; a file with nothing to change keeps its
// inode. Progress and errors go to err (standard error by default). Returns 1 when the file
// was relocated (also with nothing to change), 0 when it was skipped or failed.
int RelocateZezFile(const char* path, const RelocationPairs& pairs, std::FILE* err = nullptr);

struct RelocationRun
{
    int32_t relocated = 0; // files relocated (or with nothing to change)
    int32_t failed = 0;    // files and folders reported on err and left as they were
};

// The console relocation: the project file zezFile, and every ".ZEZ" file below scanFolder
// (either may be null; symbolic links to folders are not entered). A missing folder, a path
// that is not a folder and a folder that cannot be read are reported and counted as failed.
RelocationRun RunProjectRelocation(const char* oldPrefix, const char* newPrefix, const char* zezFile,
                                   const char* scanFolder, std::FILE* err = nullptr);

// Forgets the short-name table of the current relocation run.
void ResetRelocationShortNames();

// "snapshot%02ld.mix" for n > 0, "snapshot1.mix" for -3, "snapshotCP.mix" for -4, else
// "snapshot.mix", joined to the given folder (the program's mixer folder).
std::string GetSnapshotMixPath(const char* folder, LONG n);

// Moves path the way oldExample moved to newExample; false when it cannot.
bool TranslatePathByExample(const char* oldExample, const char* newExample, const char* path, std::string* out);

// Moves the bytes from offset to the end of the file forward by distance (> 0). 1 or 0.
int ShiftFileTail(HMMIO file, LONG offset, LONG distance);
