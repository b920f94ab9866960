// Bringing a project's files into its own folder: collecting the wave projects it uses from
// other folders, copying a single file there when it is inserted, and the file functions both
// share (a copy the user can cancel, and telling whether two paths hold the same file).
//
// Threads: main thread.
#pragma once

#include "model/records/ProjektInfo.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

constexpr uint64_t COPY_WITH_COMPANION = 0x4000000000ull; // option bit 38
constexpr int32_t kMaxNumberedNames = 1000;

// Copies the file-based wave projects the project uses from outside its folder into it; with
// ask the user is asked first. Returns the number of files copied.
int32_t CollectProjectFiles(ProjektInfo* projekt, int32_t ask);
// Copies the file at path into the project folder unless it lies there already (a different
// file of that name gets a number); path then names the copy. 1 when path now lies in the
// project folder because of a copy or an identical file; 0 when it already lay there, the copy
// failed, or all 1000 numbered names are taken by other files (nothing is overwritten).
int32_t CopyFileIntoProjectFolder(ProjektInfo* projekt, std::string& path, uint64_t options);
// Copies a file with the status-bar progress and the cancel window "Copy project"; an existing
// target is replaced. Non-zero on success; a cancelled or failed copy leaves no target.
int32_t CopyFileWithProgress(const char* source, const char* target);
// Whether two paths hold the same file: the same file on the disk, or two files of the same
// size with the same bytes.
int32_t IsSameFile(const char* pathA, const char* pathB);
// The three times of a file; 0 when it cannot be opened.
int32_t GetFileTimes(const char* path, FILETIME* created, FILETIME* accessed, FILETIME* written);
// The target's title with "_NN" (n from 0; a title already ending in "_" and two digits loses
// them first) and its extension.
std::string NumberedFileName(const std::string& path, int32_t n);
