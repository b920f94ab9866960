// The defaults a fresh virtual project takes from the new-project settings: the option word
// "NewZezFlags" of section "Factors" (time display, grid, snapping and device options) and the
// time display a new project starts with.
//
// Threads: main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora::tracks
{
// Bits of "NewZezFlags" that choose the time display (the first that applies wins, in the
// order GetNewProjectTimeFormat tests them).
enum : DWORD
{
    NewZezTimeSamples = 0x1,
    NewZezTimeMilliseconds = 0x2,
    NewZezTimeSmpte = 0x4, // 0x8 and 0x10 from older settings mean the same
    NewZezTimeBars = 0x20,
    NewZezTimeCd = 0x800,
    NewZezTimeSmpteMs = 0x8000,
    NewZezTimeFeet16 = 0x40000,
    NewZezTimeFeet35 = 0x80000,
    NewZezTimeHms = 0x100000,
};
constexpr DWORD kNewZezFlagsDefault = 0x1C080;

// The option word in memory: read from the program profile the first time it is asked for,
// then kept (the settings code writes it back at exit).
DWORD GetNewZezFlags();
void SetNewZezFlags(DWORD flags);
// Forgets the word read (tests; a changed profile is read again).
void ForgetNewZezFlags();

// The time display unit of a new project: the loaded internal default project's unit when there
// is one; otherwise from "NewZezFlags": milliseconds 2; SMPTE by the synchronisation's frame-rate
// type (2 gives 16, 3 14, 5 12, 6 15, 7 20, any other 13); bars and beats 6; samples 1; CD time 7;
// SMPTE with milliseconds 9; feet and frames 10 (16 mm) and 11 (35 mm); hours, minutes and
// seconds 17; none of them 7.
int32_t GetNewProjectTimeFormat();
// The same answer for given flags and frame-rate type, without the default project.
int32_t TimeFormatFromNewZezFlags(DWORD flags, int32_t smpteType);
} // namespace halmora::tracks
