// This folder's CloseHandle, which knows file handles only. The kernel stand-in has the
// process-wide one; a merged tree keeps that and lets it hand file handles to
// CloseFileHandle.
#include "platform/files/CloseHandle.h"

#include "platform/files/FileApi.h"

BOOL CloseHandle(HANDLE hObject)
{
    return CloseFileHandle(hObject);
}
