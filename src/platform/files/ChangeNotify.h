// Folder change notifications over inotify.
//
// The handle is a waitable kernel handle: WaitForSingleObject/WaitForMultipleObjects report it
// signalled once a change of a kind the filter names happened in the folder (and, with
// bWatchSubtree, in any folder below it, including folders made later). It stays signalled
// until FindNextChangeNotification re-arms it; a change that came after the wait was
// satisfied signals it again at once, as the original records such changes.
// Threads: any thread; one watching thread per handle.
#pragma once

#include "platform/base/WinTypes.h"

constexpr DWORD FILE_NOTIFY_CHANGE_FILE_NAME = 0x00000001; // files created, deleted, renamed
constexpr DWORD FILE_NOTIFY_CHANGE_DIR_NAME = 0x00000002;  // folders created, deleted, renamed
constexpr DWORD FILE_NOTIFY_CHANGE_ATTRIBUTES = 0x00000004;
constexpr DWORD FILE_NOTIFY_CHANGE_SIZE = 0x00000008;
constexpr DWORD FILE_NOTIFY_CHANGE_LAST_WRITE = 0x00000010;
constexpr DWORD FILE_NOTIFY_CHANGE_CREATION = 0x00000040;

// INVALID_HANDLE_VALUE with ERROR_PATH_NOT_FOUND (no such folder), ERROR_INVALID_PARAMETER
// (no filter) or ERROR_TOO_MANY_OPEN_FILES (the system's watch limit).
HANDLE FindFirstChangeNotificationA(LPCSTR lpPathName, BOOL bWatchSubtree, DWORD dwNotifyFilter);
inline HANDLE FindFirstChangeNotification(LPCSTR p, BOOL s, DWORD f) { return FindFirstChangeNotificationA(p, s, f); }
BOOL FindNextChangeNotification(HANDLE hChangeHandle);
// Ends the watch; CloseHandle does the same.
BOOL FindCloseChangeNotification(HANDLE hChangeHandle);
