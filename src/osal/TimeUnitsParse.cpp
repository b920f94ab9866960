// Parsing positions in every time unit.
#include "osal/TimeUnits.h"
#include "osal/TimeUnitsInternal.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The colon fields of a timecode-like text, read from the right: fields[0] is the rightmost.
// Each number is read from just behind its colon with the C library's integer reading, so
// other characters end a number; missing fields stay 0.
void TimeReadColonFields(const char* text, int64_t* fields, int count)
{
    for (int i = 0; i < count; ++i)
        fields[i] = 0;
    if (!text) return;
    int found = 0;
    for (size_t i = std::strlen(text); i-- > 0 && found < count;)
        if (text[i] == ':') fields[found++] = std::strtoll(text + i + 1, nullptr, 10);
    // As if a colon stood in front of the text, so the leftmost field is read too.
    if (found < count) fields[found] = std::strtoll(text, nullptr, 10);
}

// The runs of digits of a text, from the right; other characters separate.
void TimeReadDigitRuns(const char* text, int64_t* fields, int count)
{
    for (int i = 0; i < count; ++i)
        fields[i] = 0;
    if (!text) return;
    int found = 0;
    const char* end = text + std::strlen(text);
    const char* p = end;
    while (p > text && found < count)
    {
        while (p > text && (p[-1] < '0' || p[-1] > '9'))
            --p;
        const char* runEnd = p;
        while (p > text && p[-1] >= '0' && p[-1] <= '9')
            --p;
        if (p == runEnd) break;
        int64_t v = 0;
        for (const char* q = p; q < runEnd; ++q)
            v = v < INT64_MAX / 10 - 9 ? v * 10 + (*q - '0') : v;
        fields[found++] = v;
    }
}

// The digits of a text as one number; every other character is skipped.
int64_t TimeDigitsOnly(const char* text)
{
    int64_t v = 0;
    for (const char* p = text; p && *p; ++p)
        if (*p >= '0' && *p <= '9' && v < INT64_MAX / 10 - 9) v = v * 10 + (*p - '0');
    return v;
}

// Wraps a time past midnight when the offset lies late in the day, then removes the offset.
double TimeApplyTimecodeOffset(double ms, int32_t offset, int32_t flags)
{
    if (offset > 39600000 && ms < 36000000.0 && !(flags & kTimeFlagNoWrap)) ms += 86400000.0;
    return ms - offset;
}

// Rounds to the nearest sample; for times before zero too (truncating x + 0.5 would be one
// sample late there).
int64_t TimeSamplesOfMs(int32_t rate, double ms)
{
    return timeunits_detail::TruncToInt64(std::floor(rate * ms / 1000.0 + 0.5));
}

const TimeTempoMap* TimeParseTempoMap(const TimeProject* project)
{
    return project && project->tempoMap && project->tempoMap->HasActiveTempoMarker() ? project->tempoMap
                                                                                     : nullptr;
}

int64_t TimeParsePositionImpl(int32_t unit, const TimeProject* project, const char* text, int32_t flags,
                              int32_t rate, bool signHandling)
{
    if (!text) return 0;
    bool negative = signHandling && text[0] == '-';
    if (negative) ++text;
    rate = timeunits_detail::RateOf(project, rate);
    int64_t value = 0;
    switch (unit)
    {
    case TimeUnitSamples:
        value = ParseSampleCount(text);
        break;
    case TimeUnitMilliseconds:
    case TimeUnitMetres:
        if (flags & kTimeFlagDecimal)
        {
            double v = 0.0;
            if (std::sscanf(text, "%lg", &v) != 1) v = 0.0;
            double samples = v * rate / 1000.0;
            if (unit == TimeUnitMetres) samples /= 0.337;
            value = timeunits_detail::TruncToInt64(samples + 0.5);
        }
        else
        {
            value =
                unit == TimeUnitMilliseconds ? ParseMillisecondsAtRate(rate, text) : ParseMetres(rate, text);
        }
        break;
    case TimeUnitBarsBeatsTicks:
        value = ParseMusicalTime(project, text, flags & kTimeFlagLength, rate);
        break;
    case TimeUnitCdTime:
        value = ParseCdTime(project, text, rate);
        break;
    case TimeUnitClockMilliseconds:
    case TimeUnitSmpte24:
    case TimeUnitSmpte25:
    case TimeUnitSmpte30Drop:
    case TimeUnitSmpte2997:
    case TimeUnitSmpte30:
    case TimeUnitClockSeconds:
    case TimeUnitClockMinutes:
    case TimeUnitSmpte23976:
        value = ParseTimecode(project, text, flags & (kTimeFlagLength | kTimeFlagNoWrap), unit, rate);
        break;
    case TimeUnitFeetFrames16mm:
        value = ParseFeetFrames(project, text, false, rate);
        break;
    case TimeUnitFeetFrames35mm:
        value = ParseFeetFrames(project, text, true, rate);
        break;
    default:
        return 0;
    }
    // The sign belongs to the displayed value, so it is applied before the display offset is
    // added back: a displayed "-12" is twelve samples before the offset.
    if (negative) value = timeunits_detail::SatNeg(value);
    if (!(flags & kTimeFlagLength))
        value = timeunits_detail::SatAdd(value, timeunits_detail::DisplayOffsetOf(project));
    return value;
}
} // namespace

int64_t ParsePositionAs(int32_t unit, const TimeProject* project, const char* text, int32_t flags,
                        int32_t rate)
{
    return TimeParsePositionImpl(unit, project, text, flags, rate, true);
}

int64_t ParsePosition(const TimeProject* project, const char* text, int32_t flags)
{
    return TimeParsePositionImpl(project ? project->displayUnit : TimeUnitSamples, project, text, flags, 0,
                                 false);
}

int64_t ParseSignedPosition(const TimeProject* project, const char* text, int32_t flags)
{
    return TimeParsePositionImpl(project ? project->displayUnit : TimeUnitSamples, project, text, flags, 0,
                                 true);
}

int64_t ParseSampleCount(const char* text)
{
    int64_t value = 0;
    bool negative = false;
    for (const char* p = text; p && *p; ++p)
    {
        if (*p >= '0' && *p <= '9')
        {
            if (value < INT64_MAX / 10 - 9) value = value * 10 + (*p - '0');
        }
        else if (*p == '-' && value == 0)
        {
            negative = true;
        }
    }
    return negative ? timeunits_detail::SatNeg(value) : value;
}

int64_t ParseMillisecondsAtRate(int32_t rate, const char* text)
{
    __int128 samples = __int128(timeunits_detail::RateOf(nullptr, rate)) * TimeDigitsOnly(text) / 1000;
    return samples > INT64_MAX ? INT64_MAX : static_cast<int64_t>(samples);
}

int64_t ParseMilliseconds(const TimeProject* project, const char* text)
{
    return ParseMillisecondsAtRate(timeunits_detail::RateOf(project, 0), text);
}

int64_t ParseMetres(int32_t rate, const char* text)
{
    return timeunits_detail::TruncToInt64(
        double(TimeDigitsOnly(text)) * timeunits_detail::RateOf(nullptr, rate) / 1000.0 / 0.337 + 0.5);
}

int64_t ParseCdTime(const TimeProject* project, const char* text, int32_t rate)
{
    rate = timeunits_detail::RateOf(project, rate);
    int64_t f[4];
    TimeReadColonFields(text, f, 4); // frames, seconds, minutes, hours
    double ms = double(f[0]) * 1000.0 / 75.0 + double(f[1]) * 1000.0 + double(f[2]) * 60000.0 +
                double(f[3]) * 3600000.0;
    return TimeSamplesOfMs(rate, ms);
}

int64_t ParseFeetFrames(const TimeProject* project, const char* text, bool film35mm, int32_t rate)
{
    rate = timeunits_detail::RateOf(project, rate);
    int64_t f[3];
    TimeReadDigitRuns(text, f, 3); // frames, feet, thousands of feet
    const TimeContext& context = GetTimeContext();
    double r = context.OldFeetAndFramesMeasurement() != 0 ? 15.0
               : context.SyncStandard() == 3              ? 29.97003
                                                          : double(context.SyncFrameRate());
    if (r <= 0.0) return 0;
    double perFoot = film35mm ? 16.0 : 40.0;
    double ms = (double(f[0]) + (double(f[2]) * 1000.0 + double(f[1])) * perFoot) / r * 1000.0;
    return MsToSamplesAtRate(rate, ms);
}

namespace
{
// Hours, minutes and seconds are byte fields and frames a 16-bit field, as in the timecode
// record; larger numbers wrap.
SmpteTime TimeTimecodeFieldsOf(const char* text, bool secondsFirst, bool minutesFirst)
{
    int64_t f[4];
    TimeReadColonFields(text, f, 4);
    SmpteTime t{};
    if (minutesFirst)
    {
        t.minutes = static_cast<uint8_t>(f[0]);
        t.hours = static_cast<uint8_t>(f[1]);
    }
    else if (secondsFirst)
    {
        t.seconds = static_cast<uint8_t>(f[0]);
        t.minutes = static_cast<uint8_t>(f[1]);
        t.hours = static_cast<uint8_t>(f[2]);
    }
    else
    {
        t.frames = static_cast<uint16_t>(f[0]);
        t.seconds = static_cast<uint8_t>(f[1]);
        t.minutes = static_cast<uint8_t>(f[2]);
        t.hours = static_cast<uint8_t>(f[3]);
    }
    return t;
}

double TimePlainTimecodeMs(const SmpteTime& t, int32_t fps)
{
    return (fps > 0 ? double(t.frames) * 1000.0 / fps : 0.0) + double(t.seconds) * 1000.0 +
           double(t.minutes) * 60000.0 + double(t.hours) * 3600000.0;
}
} // namespace

int64_t ParseTimecode(const TimeProject* project, const char* text, int32_t flags, int32_t unit, int32_t rate)
{
    if (!text) return 0;
    bool negative = text[0] == '-';
    if (negative) ++text;
    if (unit == 0 && project) unit = project->displayUnit;
    rate = timeunits_detail::RateOf(project, rate);
    int32_t fps = FramesPerSecondOfUnit(unit);
    SmpteTime t = TimeTimecodeFieldsOf(text, (flags & kTimeFlagClockOnly) || unit == TimeUnitClockSeconds,
                                       unit == TimeUnitClockMinutes);
    double ms;
    if (unit == TimeUnitSmpte30Drop)
        ms = GetTimeContext().SmpteToMilliseconds(t, 3);
    else
        ms = TimePlainTimecodeMs(t, fps);
    if (unit == TimeUnitSmpte2997 || unit == TimeUnitSmpte23976) ms *= 1.001;
    if (!(flags & (kTimeFlagLength | kTimeFlagNoTimecodeOffset)) && project)
        ms = TimeApplyTimecodeOffset(ms, project->timecodeOffsetMs, flags);
    int64_t samples = TimeSamplesOfMs(rate, ms);
    return negative ? timeunits_detail::SatNeg(samples) : samples;
}

int64_t ParseSyncTimecode(int32_t rate, const char* text, int32_t flags)
{
    if (!text) return 0;
    bool negative = text[0] == '-';
    if (negative) ++text;
    rate = timeunits_detail::RateOf(nullptr, rate);
    const TimeContext& sync = GetTimeContext();
    int32_t standard = sync.SyncStandard();
    SmpteTime t = TimeTimecodeFieldsOf(text, flags & kTimeFlagClockOnly, false);
    double ms = standard == 3 ? sync.SmpteToMilliseconds(t, 3) : TimePlainTimecodeMs(t, sync.SyncFrameRate());
    if (standard == 6 || standard == 7) ms *= 1.001;
    if (!(flags & (kTimeFlagLength | kTimeFlagNoTimecodeOffset)))
        ms = TimeApplyTimecodeOffset(ms, sync.SyncTimecodeOffsetMs(), flags);
    int64_t samples = TimeSamplesOfMs(rate, ms);
    return negative ? timeunits_detail::SatNeg(samples) : samples;
}

int64_t ParseMusicalTime(const TimeProject* project, const char* text, bool length, int32_t rate)
{
    rate = timeunits_detail::RateOf(project, rate);
    timeunits_detail::TimeSignature s = timeunits_detail::SignatureOf(project);
    int64_t f[3];
    TimeReadColonFields(text, f, 3); // tick, beat, bar
    double tick = double(f[0]), beat = double(f[1]), bar = double(f[2]);
    if (!length)
    {
        if (beat > 0) beat -= 1.0;
        bar -= 1.0;
    }
    int64_t samples;
    const TimeTempoMap* map = TimeParseTempoMap(project);
    if (length || !map)
    {
        double ms = tick * 60000.0 / s.ticks / s.tempo + beat * 60000.0 / s.tempo * 4.0 / s.denominator +
                    bar * s.numerator * 60000.0 / s.tempo * 4.0 / s.denominator;
        samples = TimeSamplesOfMs(rate, ms);
    }
    else
    {
        int64_t offset = timeunits_detail::DisplayOffsetOf(project);
        double offsetBars = offset ? map->SamplesToMusical(double(offset), false, rate, nullptr) : 0.0;
        double quarters =
            map->SamplesToMusical(map->MusicalToSamples(bar + offsetBars, false), true, rate, nullptr) +
            beat * 4.0 / s.denominator + tick / s.ticks;
        samples = timeunits_detail::SatSub(
            timeunits_detail::TruncToInt64(map->MusicalToSamples(quarters, true) + 0.5), offset);
    }
    return samples < 0 ? 0 : samples;
}

double ParseBarsBeatsTicksToBars(const char* text, bool length, int32_t numerator, int32_t ticksPerQuarter)
{
    if (numerator <= 0) numerator = 4;
    if (ticksPerQuarter <= 0) ticksPerQuarter = 384;
    int64_t f[3];
    TimeReadColonFields(text, f, 3);
    double tick = double(f[0]), beat = double(f[1]), bar = double(f[2]);
    double beats = length ? beat : (beat > 0 ? beat - 1.0 : beat);
    return bar - (length ? 0.0 : 1.0) + beats / numerator + tick / (4.0 * ticksPerQuarter);
}
