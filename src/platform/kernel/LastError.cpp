#include "platform/kernel/LastError.h"

namespace
{
thread_local DWORD lastErrorOfThread = ERROR_SUCCESS;
}

DWORD GetLastError()
{
    return lastErrorOfThread;
}

void SetLastError(DWORD dwErrCode)
{
    lastErrorOfThread = dwErrCode;
}
