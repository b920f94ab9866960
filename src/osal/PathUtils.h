// Small path and string helpers on ANSI (UTF-8) buffers. Paths are POSIX paths: "/" is the
// folder separator and there are no drive letters. Buffers hold MAX_PATH (260) characters
// including the terminator unless a size is given. Cuts never split a UTF-8 character.
#pragma once

#include "platform/base/WinTypes.h"
#include "osal/YqString.h"
#include "platform/mfc/CString.h"

#include <cstddef>
#include <cstdint>
#include <string>

// ---- paths -------------------------------------------------------------------------------
// False for no or an empty path, or when the separator would not fit `size` (-1: unbounded).
bool AppendBackslash(char* path);
bool AppendBackslashBounded(char* path, int size);
// Removes one trailing separator; false for no or an empty path.
bool RemoveTrailingBackslash(char* path);
// Appends a separator to a non-empty string unless its last character is one (a
// one-character string always gets one).
void AppendBackslashCString(CString& path);
// Appends a separator to a non-empty string that does not end in one.
void AppendBackslashYqString(YqOSAL::YqString& path);
// Removes one trailing separator from a string of at least two characters.
void RemoveTrailingBackslashCString(CString& path);

// out (MAX_PATH) = the program folder + name, with `further` joined behind it when given;
// empty when the result would not fit.
void GetProgramFolderFile(char* out, const char* name, const char* further);
void GetProgramFolderFileString(YqOSAL::YqString& out, const char* name, const char* further);

// The text behind the last separator; removes every trailing separator of `path` first
// (the caller's text changes). Null when the path holds no separator.
char* GetLastPathComponent(char* path);

// out = the folder `levels` steps up from path, ending in its separator. Returns 1, or 0 for
// levels <= 0, no or an empty path, a path of MAX_PATH or more characters, or when there is
// no further separator.
int GetParentFolderName(const char* path, char* out, int levels);

// ---- strings -----------------------------------------------------------------------------
// Copies at most size bytes; with size > 0 the last byte of the buffer is 0. Null when either
// pointer is null.
char* SafeStrCopy(char* dest, const char* src, int size);
// Null without dest; a null source gives an empty dest; longer sources are cut to size - 1.
char* StrCopyBounded(char* dest, const char* src, int size);
// Appends what fits in size (terminator included).
void StrCatBounded(char* dest, const char* src, int size);
// Case-insensitive search (ASCII letters fold; other UTF-8 bytes compare exactly, which keeps
// offsets of the original text). Null when either is null or when not found.
const char* StrStrNoCase(const char* text, const char* pattern);
// Copies the text after the first '"' up to the next '"' (or the end) into out (size bytes).
// Returns the offset just behind the closing quote plus one, so that a following call can
// start behind one separator; without a closing quote the length of the text.
int ExtractQuotedText(const char* text, char* out, int size);

// Joins folder and name with one separator into out (MAX_PATH); empty and false when the
// result would reach MAX_PATH characters.
bool JoinPathBounded(char* out, const char* folder, const char* name);

// ---- file systems ----------------------------------------------------------------------
// Free bytes for this user on the file system of a folder, or of the folder of a file that may
// not exist yet; -1 when it cannot be asked.
int64_t FileSystemFreeBytes(const char* path);
// Tests: a probe that answers FileSystemFreeBytes first (true with *bytes set; false: the file
// system answers). Null removes it. Returns the previous probe.
using FreeBytesProbe = bool (*)(const char* path, int64_t* bytes);
FreeBytesProbe SetFreeBytesProbeForTesting(FreeBytesProbe probe);
