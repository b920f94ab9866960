// Wall-clock time: seconds since 1970, file times and calendar records, time zones.
// FILETIME counts 100-nanosecond intervals since 1601-01-01 UTC; SYSTEMTIME is a calendar
// record (UTC or local as the call says). Threads: any thread.
#pragma once

#include "platform/base/WinTypes.h"

using __time64_t = int64_t;
// Seconds since 1970-01-01 UTC; also stored into *timer when given.
__time64_t _time64(__time64_t* timer);

// FALSE for a time past the year 30827 (the record's range).
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, SYSTEMTIME* lpSystemTime);
// FALSE for a field out of range (month, day of that month, hour...); the day of week is ignored.
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, FILETIME* lpFileTime);

struct TIME_ZONE_INFORMATION
{
    LONG Bias; // minutes: UTC = local + Bias
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
// A UTC calendar time in local time. Null zone: the system's zone with its daylight-saving
// rules for that date. A zone record given: its Bias plus StandardBias (the record's
// daylight-saving dates are not applied).
BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                     const SYSTEMTIME* lpUniversalTime, SYSTEMTIME* lpLocalTime);
