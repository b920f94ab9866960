// Multimedia timers: periodic and one-shot callbacks at millisecond periods.
//
// Each timer runs on its own thread at THREAD_PRIORITY_TIME_CRITICAL (the real-time policy
// where permitted), woken by a timerfd with absolute deadlines on the monotonic clock, so
// the period does not drift however long the callback takes. Ticks missed while the thread
// could not run (up to 100 of them) are delivered at once, so a caller that counts ticks
// keeps its count; a longer stall (a suspended machine) is not made up.
// The callback runs on the timer's thread: it must not block for long, and it may call
// timeKillEvent on its own timer.
#pragma once

#include "platform/base/WinTypes.h"

using LPTIMECALLBACK = void (*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;
constexpr UINT TIME_CALLBACK_EVENT_SET = 0x0010;   // lpTimeProc is an event handle: SetEvent
constexpr UINT TIME_CALLBACK_EVENT_PULSE = 0x0020; // lpTimeProc is an event handle: PulseEvent
constexpr UINT TIME_KILL_SYNCHRONOUS = 0x0100;     // always the case here

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT TIMERR_NOCANDO = 97;
constexpr MMRESULT TIMERR_STRUCT = 129;

struct TIMECAPS
{
    UINT wPeriodMin;
    UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;

// Starts a timer; its first tick comes uDelay ms from now. Returns the timer's id, or 0 when
// uDelay is outside 1..1000000 ms, lpTimeProc is null or the system has no timer for it.
// uResolution is accepted and ignored (the system timers are finer than 1 ms).
// A one-shot timer is gone after its tick; a periodic one runs until timeKillEvent.
MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent);
// Stops a timer; when called from another thread than the timer's own it returns only after
// a running callback has finished, so the callback's data may be freed afterwards.
// TIMERR_NOERROR, or 11 (MMSYSERR_INVALPARAM) for an unknown id.
MMRESULT timeKillEvent(UINT uTimerID);
// Accepted for periods 1..1000000 ms (TIMERR_NOERROR), else TIMERR_NOCANDO; no effect.
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);
MMRESULT timeGetDevCaps(LPTIMECAPS ptc, UINT cbtc);
