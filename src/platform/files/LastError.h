// The error codes of the file, code-page and RIFF stand-ins are the thread's last error of
// the kernel stand-in.
#pragma once

#include "platform/kernel/LastError.h"
