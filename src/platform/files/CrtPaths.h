// The run-time library's path splitting and joining and its existence and folder calls.
// "/" and "\" both separate components. A leading letter and colon ("C:") is split off as
// the drive, so paths written by the other platform split as written; native paths have
// no drive (empty). Threads: any thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>

constexpr int _MAX_PATH = 260;
constexpr int _MAX_DRIVE = 3;
constexpr int _MAX_DIR = 256;
constexpr int _MAX_FNAME = 256;
constexpr int _MAX_EXT = 256;

// Drive ("C:" or ""), folder with its trailing separator, title, extension with its dot.
// A null output is skipped; outputs hold _MAX_DRIVE, _MAX_DIR, _MAX_FNAME and _MAX_EXT bytes
// and are cut on a character boundary when a part is longer.
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);
// The same with the sizes given; 0, or EINVAL (outputs emptied) when a part does not fit or
// a size is given without its buffer.
int _splitpath_s(const char* path, char* drive, size_t driveSize, char* dir, size_t dirSize, char* fname,
                 size_t fnameSize, char* ext, size_t extSize);
// Joins the parts: a separator is added after a folder that lacks one ("/" unless the folder
// is written with "\" alone), a dot before an extension that lacks one. At most _MAX_PATH
// bytes with the terminator.
void _makepath(char* path, const char* drive, const char* dir, const char* fname, const char* ext);

// mode 0: exists, 2: writable, 4: readable, 6: both. 0, or -1 with errno (ENOENT, EACCES).
// A name that exists only in another case is found, as the platform's file calls find it.
int _access(const char* path, int mode);
// One folder level. 0, or -1 with errno (EEXIST, ENOENT).
int _mkdir(const char* path);
