// The kernel stand-in in one include: handles, last error, interlocked operations,
// synchronisation and waits, threads, clocks, multimedia timers, loadable modules, file
// mappings, child processes, memory handles, calendar time, locale formats and system facts.
//
// Which thread may call what:
// - Every call may be made from any thread; none needs the main thread.
// - Real-time threads (device callbacks, render workers) may use the interlocked operations,
//   the clocks, TryEnterCriticalSection and, to wake a worker, SetEvent/PulseEvent/
//   ReleaseSemaphore: these neither allocate nor log, and the last three take only two short
//   internal locks (the handle table's and the dispatcher's, never held across a wait or a
//   callback).
// - Waits block on a condition variable and never spin; a critical section spins only as far
//   as its spin count and then sleeps.
// - Creating objects, threads, timers, modules, mappings and processes allocates: do it in
//   set-up, not per block.
//
// One CloseHandle closes every kind of handle; other stand-ins register their own kinds
// (see Handles.h).
#pragma once

#include "platform/kernel/Calendar.h"
#include "platform/kernel/FileMapping.h"
#include "platform/kernel/Handles.h"
#include "platform/kernel/Interlocked.h"
#include "platform/kernel/LastError.h"
#include "platform/kernel/Locale.h"
#include "platform/kernel/Memory.h"
#include "platform/kernel/MmTimer.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Sync.h"
#include "platform/kernel/SystemInfo.h"
#include "platform/kernel/Threads.h"
#include "platform/kernel/Time.h"
