// The private-profile (ini file) functions, with the original platform's rules:
//  - section and key names are case-insensitive; blanks around names and values are trimmed;
//  - a value in matching double or single quotes is read without them;
//  - a missing key gives the default (NULL = ""), with the default's trailing blanks removed;
//  - a value cut to the buffer returns nSize-1 (less when the cut would split a UTF-8
//    character); a cut double-NUL list returns nSize-2 and still ends in two NULs;
//  - a NULL section lists the section names, a NULL key the key names of the section;
//  - writing a NULL key deletes the section, a NULL value deletes the key.
// A file name without a '/' names a file in the per-user folder (platform/profile/
// ConfigFolder.h: $XDG_CONFIG_HOME/halmora); a NULL file name is "win.ini" there. When the
// exact name does not exist, a name differing only in case is used.
// Text is UTF-8 and kept byte for byte; UTF-16 files with a BOM are read and kept UTF-16.
//
// Files are cached and re-read when they change on disk (inode, size or time). Every write
// rewrites the whole file through a temporary file and a rename, so readers and crashes
// never see half a file. Safe to call from any thread, but not from real-time threads.
#pragma once

#include "platform/base/WinTypes.h"

#include <string>

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName);
UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName);
// The entries of a section as "key=value\0...\0\0".
DWORD GetPrivateProfileSectionA(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
DWORD GetPrivateProfileSectionNamesA(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName);
// FALSE when the file cannot be written or a name or value holds a line break (which would
// corrupt the file's structure). All three of section, key and value NULL only flushes.
BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
// Replaces a section's entries by the double-NUL list "key=value\0...\0\0"; NULL deletes it.
BOOL WritePrivateProfileSectionA(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName);

// The user's profile ("win.ini" in the per-user folder): the private-profile rules above.
DWORD GetProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString, DWORD nSize);
UINT GetProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault);
BOOL WriteProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString);
inline DWORD GetProfileString(LPCSTR a, LPCSTR k, LPCSTR d, LPSTR r, DWORD n) { return GetProfileStringA(a, k, d, r, n); }
inline UINT GetProfileInt(LPCSTR a, LPCSTR k, INT d) { return GetProfileIntA(a, k, d); }
inline BOOL WriteProfileString(LPCSTR a, LPCSTR k, LPCSTR v) { return WriteProfileStringA(a, k, v); }

// The program is built with narrow text: the unsuffixed names are the "A" functions.
inline DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                     DWORD nSize, LPCSTR lpFileName)
{
    return GetPrivateProfileStringA(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}
inline UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    return GetPrivateProfileIntA(lpAppName, lpKeyName, nDefault, lpFileName);
}
inline DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName)
{
    return GetPrivateProfileSectionA(lpAppName, lpReturnedString, nSize, lpFileName);
}
inline DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName)
{
    return GetPrivateProfileSectionNamesA(lpszReturnBuffer, nSize, lpFileName);
}
inline BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    return WritePrivateProfileStringA(lpAppName, lpKeyName, lpString, lpFileName);
}
inline BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName)
{
    return WritePrivateProfileSectionA(lpAppName, lpString, lpFileName);
}

namespace halmora::profile
{
// The file a profile call with this name reads and writes.
std::string ResolveProfilePath(LPCSTR lpFileName);

// Forgets every cached file, so the next call reads from disk (benchmarks, tests).
void DropProfileCache();
} // namespace halmora::profile
