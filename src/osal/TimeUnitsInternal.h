// Helpers shared by the time-unit sources; not part of the interface.
#pragma once

#include "osal/TimeUnits.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>

namespace timeunits_detail
{
// The rate argument wins when non-zero, else the project's rate, else 44100.
inline int32_t RateOf(const TimeProject* project, int32_t rate)
{
    if (rate > 0) return rate;
    if (project && project->sampleRate > 0) return project->sampleRate;
    return 44100;
}

// Conversion to an integer that truncates and saturates instead of overflowing.
inline int64_t TruncToInt64(double v)
{
    if (!(v == v)) return 0;
    if (v >= 9.2e18) return INT64_MAX;
    if (v <= -9.2e18) return INT64_MIN;
    return static_cast<int64_t>(v);
}
inline int32_t TruncToInt32(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
inline int32_t Clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// Saturating arithmetic for positions that come from outside (typed texts, stored offsets).
inline int64_t SatAdd(int64_t a, int64_t b)
{
    int64_t r;
    return __builtin_add_overflow(a, b, &r) ? (b > 0 ? INT64_MAX : INT64_MIN) : r;
}
inline int64_t SatSub(int64_t a, int64_t b)
{
    int64_t r;
    return __builtin_sub_overflow(a, b, &r) ? (b < 0 ? INT64_MAX : INT64_MIN) : r;
}
inline int64_t SatNeg(int64_t a)
{
    return a == INT64_MIN ? INT64_MAX : -a;
}

// Appends to a caller's buffer; never passes its end and keeps it terminated.
class TimeText
{
public:
    TimeText(char* buffer, size_t size) : m_buffer(buffer), m_size(size)
    {
        if (m_buffer && m_size) m_buffer[0] = '\0';
    }
    void Append(const char* format, ...);
    int32_t Length() const { return static_cast<int32_t>(m_length); }

private:
    char* m_buffer;
    size_t m_size;
    size_t m_length = 0;
};

// The display offset to subtract, or 0.
inline int64_t DisplayOffsetOf(const TimeProject* project)
{
    return project && project->displayOffsetOn ? project->displayOffset : 0;
}

// The project's signature and tempo with their fallbacks (signature values of 0 or less
// count as 1, a tempo of 1.0 or less as 120, ticks of 0 or less as 384).
struct TimeSignature
{
    double tempo = 120.0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t ticks = 384;
};
TimeSignature SignatureOf(const TimeProject* project);
} // namespace timeunits_detail
