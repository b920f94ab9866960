// The kernel stand-in in one include: handles, last error, interlocked operations,
// synchronisation and waits, threads, clocks, multimedia timers and loadable modules.
#pragma once

#include "platform/kernel/Handles.h"
#include "platform/kernel/Interlocked.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"
