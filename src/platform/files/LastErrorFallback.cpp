// This folder's definition of the thread's last error. The kernel stand-in defines the
// same two functions; a merged tree keeps exactly one of the two files.
#include "platform/files/LastError.h"

namespace
{
thread_local DWORD lastErrorOfThread = ERROR_SUCCESS;
}

void SetLastError(DWORD dwErrCode)
{
    lastErrorOfThread = dwErrCode;
}

DWORD GetLastError()
{
    return lastErrorOfThread;
}
