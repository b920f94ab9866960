// The wave files a project file's objects play from, opened as wave projects of the data model
// while the project file loads (the referenced-file loader of ZezFileList.h), and found again
// among the open wave projects by their path.
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "projectio/ZezFileList.h"

#include <cstdint>
#include <string>

// The open wave project that stands for the file at path (compared ignoring case), or null.
ProjektInfo* FindProjektByName(const char* path);

// Opens a wave file as a listed wave project, or returns the one that stands for it already.
// 16-bit integer and 32-bit float files (RF64 included) are paged from the file in place; 8-,
// 24- and 32-bit integer files are read once into a project in memory with float values (the
// sample store pages only those two kinds), which keeps the file's path as its own so that a
// project file names the original. Null when the file cannot be read; *why (optional) then
// says what was wrong in a few words.
ProjektInfo* OpenWaveFileAsProjekt(const char* path, std::string* why);

// The loader of the entries of a project file's file table: the stored path, or the project
// file's own folder with the entry's name. A file that cannot be opened is reported to the
// user and logged; its entry stays unresolved, its objects without a source, and the load goes
// on (the result is 1 then, with *loaded null). Installed at start-up by
// InstallProjectFileServices.
int LoadZezReferencedWave(ProjektInfo* projekt, const ZezFileEntry* entry, LONG number, uint64_t loadOptions,
                          ProjektInfo** loaded);
