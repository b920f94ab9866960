// The "r64m" chunk that carries a project's markers with 64-bit positions in a wave file, the
// last-used folders per file kind, and two small project queries. Main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

struct ProjektInfo;

constexpr DWORD kR64mRecordBytes = 320;

// The chunk at the current position for the markers that become cue points. 1 when written
// whole, 0 when there is nothing to write (no project, no such marker), -1 when a write failed.
int32_t WriteR64mChunk(ProjektInfo* projekt, HANDLE file, bool patcher);
// Markers from `length` bytes of records at the current position; 1 when one was made.
int32_t ReadR64mChunk(ProjektInfo* projekt, HANDLE file, int64_t length);
// Stores a folder as the last used one of a file kind (a null path: the current folder).
void SetLastUsedPath(int32_t kind, ProjektInfo* projekt, const char* path);
// The folder last stored for a kind's group (empty when none).
std::string GetLastUsedPath(int32_t kind);
// The project's folder ending in "/" (empty without project); out holds MAX_PATH bytes.
void GetProjectFolder(ProjektInfo* projekt, char* out);
// The channels the first track's reader delivers, 0 without reader.
int32_t GetFirstTrackChannelCount(ProjektInfo* projekt);
