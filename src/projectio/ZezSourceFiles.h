// The wave files a project file's objects play from, opened as wave projects of the data model
// while the project file loads (the referenced-file loader of ZezFileLocate.h opens them through
// here), and found again among the open wave projects by their path.
//
// Threads: main thread.
#pragma once

#include "model/projects/OpenProjektLookup.h"
#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"
#include "projectio/ZezFileList.h"

#include <cstdint>
#include <string>

// The open wave project that stands for the file at path is FindProjektByName
// (model/projects/OpenProjektLookup.h).

// Opens a wave file as a listed wave project, or returns the one that stands for it already.
// 16-bit integer and 32-bit float files (RF64 included) are paged from the file in place; 8-,
// 24- and 32-bit integer files are read once into a project in memory with float values (the
// sample store pages only those two kinds), which keeps the file's path as its own so that a
// project file names the original. Null when the file cannot be read; *why (optional) then
// says what was wrong in a few words.
ProjektInfo* OpenWaveFileAsProjekt(const char* path, std::string* why);
