// Path helpers of the data model's support layer: trailing separators, creating folder
// chains, folder tests, the folder part of a path in a shared buffer, a split that treats the
// whole text as a folder, and the conversion of a wide path to the ANSI code page. Fitting a
// path into a window's width is the window layer's (model/ui/TextFitting.h).
//
// Paths are POSIX paths; "/" and "\" both count as separators, and a leading drive ("C:") is
// recognised so that paths stored by the other system in project files still split the way
// they were written. A drive root is "/" or a drive form "X:", "X:\" or "X:/".
//
// Threads: any thread, except GetStaticFolderOfPath (one shared buffer: main thread).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>

// remove non-zero: a final "\" or "/" is removed. remove 0: a separator is appended unless
// the path is empty or already ends in one ("/", or "\" for a path written with backslashes;
// the buffer must hold one more character). Returns the length before the change, or the
// code of the appended character.
int32_t StripTrailingSeparator(char* path, int32_t remove);
// 1 when the folder exists afterwards (created, with its missing parents, or already there:
// then *existed is set to 1 when given); a drive root gives 1 at once; 0 for a null path or
// a folder that cannot be made.
int32_t CreateDirectoryPath(const char* path, int32_t* existed);
int32_t IsDriveRoot(const char* path);
// 1 when the path names a folder (a drive form "X:" plus one character counts).
int32_t IsDirectoryPath(const char* path);
// Removes trailing blanks in place.
void TrimTrailingBlanks(char* text);

// The drive and folder of the path with its trailing separator, in one program-wide buffer
// of MAX_PATH that the next call overwrites.
const char* GetStaticFolderOfPath(const char* path);
// The separator a path is written with: "\" for a stored path of the other system that has
// no "/", else "/".
char PathSeparatorOf(const char* path);
// The length of a leading drive ("C:"), else 0.
size_t PathDriveLength(const char* path);

// Splits a folder path as the C runtime's path split does after a separator was appended:
// the whole folder lands in drive (with its colon) and directory (with its trailing
// separator); name and extension are empty. Outputs may be null; drive takes 3 bytes, the
// others MAX_PATH. A path of 255 characters or more is cut to 254 first.
void SplitFolderPath(const char* path, char* drive, char* directory, char* name, char* extension);
// 0 when the ANSI form (MAX_PATH bytes) names exactly the wide path; 1 when characters were
// lost and the short form was converted instead (with no short form: the lossy form).
int32_t WideToAnsiPath(const WCHAR* widePath, char* ansiPath);
