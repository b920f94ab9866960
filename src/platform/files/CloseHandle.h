// CloseHandle for the handles of this folder. The kernel stand-in closes its own objects
// with the same function; a merged tree keeps one CloseHandle that hands file handles
// (IsFileHandle) to CloseFileHandle.
#pragma once

#include "platform/base/WinTypes.h"

BOOL CloseHandle(HANDLE hObject);
