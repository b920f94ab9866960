// How many bytes a project occupies on disk and whether a new file of a given length fits on the
// file system of its folder. Free space is the file system's (statvfs of the target folder), so a
// path always has a drive to measure. Threads: the user-interface thread.
#pragma once

#include <cstdint>

struct NewProjekt;
struct ProjektInfo;

namespace halmora::model
{
// The estimate of a wave project's files, or of a virtual project with the wave projects it plays.
int64_t GetProjectSizeOnDisk(ProjektInfo* projekt);
// 1 enough space (or "&Ignore"), 2 too little (without asking, or "Other &Directory"), 0 cancelled or
// a sample format of 0 bytes. `copies` files of the request's size must fit with 1024 bytes spare.
int32_t CheckDiskSpaceForLength(ProjektInfo* projekt, const NewProjekt* request, int32_t copies, int32_t ask);
// The estimate of the new file of a request (with the project's marker overhead when given).
int64_t EstimateNewFileBytes(ProjektInfo* projekt, const NewProjekt* request);
} // namespace halmora::model
