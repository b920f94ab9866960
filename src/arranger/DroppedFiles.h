// The common loader of a file dropped on the program, opened from the file browser, passed on
// the command line or loaded by batch and remote control: it types the file and hands it to the
// matching importer, into the given project or as a project of its own.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"

#include <cstdint>

// Load flags of the drop.
constexpr uint64_t DROP_INSERT_AS_OBJECT = 0x1;        // bit 0 (also bit 18)
constexpr uint64_t DROP_UNOPENABLE_AS_AUDIO = 0x2;     // bit 1
constexpr uint64_t DROP_INSERT_AS_OBJECT_2 = 0x40000;  // bit 18
constexpr uint64_t DROP_NO_REGISTER = 0x80000;         // bit 19
constexpr uint64_t DROP_SEARCH_MODE_24 = 0x800000;     // bit 23
constexpr uint64_t DROP_DIRECTSHOW_AS_PROJECT = 0x2000000000; // bit 37
constexpr uint64_t DROP_INTERLEAVED = 0x8000000000;    // bit 39

// The loaded or affected project, or null. resultOut (optional) receives 0 for a refused file.
ProjektInfo* LoadDroppedFile(const char* path, int32_t ask, int32_t report, ProjektInfo* project, int32_t* resultOut,
                             uint64_t loadFlags);

// ---- file insertion and sessions (built with the arranger's file dialogs) --------------------
// Inserts the file into the multitrack project (as an object when asked); the project or null.
ProjektInfo* InsertFileIntoProject(ProjektInfo* project, const char* path, int32_t insertAsObject, uint64_t loadFlags,
                                   int32_t extra);
// Loads a session file (the set of open projects and windows).
ProjektInfo* LoadSessionFile(const char* path);
