// Formatting positions in every time unit.
#include "osal/TimeUnits.h"
#include "osal/TimeUnitsInternal.h"
#include "platform/base/WinFormat.h"

#include <cmath>
#include <cstring>

void timeunits_detail::TimeText::Append(const char* format, ...)
{
    if (!m_buffer || m_length + 1 >= m_size) return;
    va_list args;
    va_start(args, format);
    int n = halmora::FormatV(m_buffer + m_length, m_size - m_length, format, args);
    va_end(args);
    if (n < 0) return;
    // The formatter cuts on a character boundary; count what it really wrote.
    m_length += std::strlen(m_buffer + m_length);
}

namespace
{
void TimeAppendGrouped(timeunits_detail::TimeText& text, int64_t value)
{
    uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0) text.Append("-");
    int32_t groups[7];
    int count = 0;
    do
    {
        groups[count++] = static_cast<int32_t>(magnitude % 1000);
        magnitude /= 1000;
    } while (magnitude);
    text.Append("%ld", groups[count - 1]);
    for (int i = count - 2; i >= 0; --i)
        text.Append(".%03ld", groups[i]);
}

uint64_t TimeMagnitudeOf(int64_t v)
{
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

struct TimeClockFieldsRec
{
    int64_t hours;
    int64_t minutes;
    int64_t seconds;
    int64_t frames;
};

TimeClockFieldsRec TimeClockFields(double s)
{
    int64_t whole = timeunits_detail::TruncToInt64(s);
    TimeClockFieldsRec f{};
    f.hours = whole / 3600; // not wrapped at 24
    f.minutes = whole / 60 - 60 * f.hours;
    f.seconds = whole % 60;
    return f;
}

// hh:mm:ss:ff, or with the hours folded into the minutes mm:ss:ff; three frame digits at 1000
// frames a second (the clock with milliseconds).
void AppendClockFrames(timeunits_detail::TimeText& text, const TimeClockFieldsRec& f, int32_t fps,
                       bool foldHours)
{
    if (foldHours)
        text.Append(fps == 1000 ? "%02ld:%02ld:%03ld" : "%02ld:%02ld:%02ld",
                    timeunits_detail::Clamp32(f.minutes + 60 * f.hours), timeunits_detail::Clamp32(f.seconds),
                    timeunits_detail::Clamp32(f.frames));
    else
        text.Append(fps == 1000 ? "%02ld:%02ld:%02ld:%03ld" : "%02ld:%02ld:%02ld:%02ld",
                    timeunits_detail::Clamp32(f.hours), timeunits_detail::Clamp32(f.minutes),
                    timeunits_detail::Clamp32(f.seconds), timeunits_detail::Clamp32(f.frames));
}
} // namespace

int32_t FramesPerSecondOfUnit(int32_t unit)
{
    switch (unit)
    {
    case TimeUnitClockMilliseconds:
        return 1000;
    case TimeUnitSmpte24:
    case TimeUnitSmpte23976:
        return 24;
    case TimeUnitSmpte25:
        return 25;
    case TimeUnitSmpte30Drop:
    case TimeUnitSmpte2997:
    case TimeUnitSmpte30:
        return 30;
    default:
        return GetTimeContext().SyncFrameRate();
    }
}

int32_t FormatGroupedInt64(int64_t value, char* buffer, size_t size)
{
    timeunits_detail::TimeText text(buffer, size);
    TimeAppendGrouped(text, value);
    return text.Length();
}

int32_t FormatSampleCount(int64_t value, char* buffer, size_t size)
{
    return FormatGroupedInt64(value, buffer, size);
}

int32_t FormatGroupedInt(int32_t value, char* buffer, size_t size)
{
    return FormatGroupedInt64(value, buffer, size);
}

int32_t FormatMilliseconds(int32_t rate, int64_t position, char* buffer, size_t size, int32_t suffix,
                           int64_t* msOut)
{
    rate = timeunits_detail::RateOf(nullptr, rate);
    timeunits_detail::TimeText text(buffer, size);
    if (position < 0) text.Append("-");
    int64_t ms = timeunits_detail::TruncToInt64((double(TimeMagnitudeOf(position)) + 0.5) * 1000.0 / rate);
    if (msOut) *msOut = ms;
    TimeAppendGrouped(text, ms);
    if (suffix == 2)
        text.Append(" m");
    else if (suffix)
        text.Append(" ms");
    return text.Length();
}

int32_t FormatMillisecondsForProject(const TimeProject* project, int64_t position, char* buffer, size_t size,
                                     int32_t suffix)
{
    return FormatMilliseconds(timeunits_detail::RateOf(project, 0), position, buffer, size, suffix, nullptr);
}

int32_t FormatMetres(int32_t rate, int64_t position, char* buffer, size_t size, int32_t suffix)
{
    rate = timeunits_detail::RateOf(nullptr, rate);
    timeunits_detail::TimeText text(buffer, size);
    if (position < 0) text.Append("-");
    TimeAppendGrouped(
        text, timeunits_detail::TruncToInt64((double(TimeMagnitudeOf(position)) + 0.5) * 337.0 / rate));
    if (suffix) text.Append(" m");
    return text.Length();
}

int32_t FormatCdTime(int32_t rate, int64_t position, char* buffer, size_t size)
{
    rate = timeunits_detail::RateOf(nullptr, rate);
    timeunits_detail::TimeText text(buffer, size);
    if (position < 0) text.Append("-");
    int64_t ms = timeunits_detail::TruncToInt64(double(TimeMagnitudeOf(position)) * 1000.0 / rate + 0.5);
    int64_t days = ms / 86400000;
    ms -= days * 86400000;
    int64_t minutes = days * 1440 + (ms / 1000) / 60; // minutes are not folded into hours
    int64_t seconds = (ms / 1000) % 60;
    int64_t frames = timeunits_detail::TruncToInt64(double(ms) * 0.075) % 75;
    text.Append("%02ld:%02ld:%02ld", timeunits_detail::Clamp32(minutes), timeunits_detail::Clamp32(seconds),
                timeunits_detail::Clamp32(frames));
    return text.Length();
}

int32_t FormatCdTimeForProject(const TimeProject* project, int64_t position, char* buffer, size_t size)
{
    return FormatCdTime(timeunits_detail::RateOf(project, 0), position, buffer, size);
}

int32_t FormatFeetFrames(const TimeProject* project, int64_t position, char* buffer, size_t size,
                         bool film35mm, int32_t rate)
{
    timeunits_detail::TimeText text(buffer, size);
    if (position < 0) text.Append("-");
    int64_t magnitude = position < 0 ? timeunits_detail::SatNeg(position) : position;
    int64_t frames = timeunits_detail::TruncToInt64(SamplesToVideoFrames(project, magnitude, rate));
    int64_t perFoot = film35mm ? 16 : 40;
    int64_t feet = frames / perFoot, rest = frames % perFoot;
    if (feet < 1000)
        text.Append("%I64d+%02I64d", feet, rest);
    else
        text.Append("%I64d.%03I64d+%02I64d", feet / 1000, feet % 1000, rest);
    return text.Length();
}

int32_t FormatTimecode(const TimeProject* project, int64_t position, char* buffer, size_t size, int32_t flags,
                       int32_t unit, int32_t rate)
{
    timeunits_detail::TimeText text(buffer, size);
    if (unit == 0 && project) unit = project->displayUnit;
    rate = timeunits_detail::RateOf(project, rate);
    int32_t fps = FramesPerSecondOfUnit(unit);
    double ms = (double(position) + (unit == TimeUnitClockMilliseconds ? 0.5 : 0.0)) * 1000.0 / rate;
    if (!(flags & (kTimeFlagLength | kTimeFlagNoTimecodeOffset)) && project) ms += project->timecodeOffsetMs;
    if (ms < 0)
    {
        // Less than one frame before zero prints without a sign.
        if (fps != 0 && ms <= std::trunc(-1000.0 / fps)) text.Append("-");
        ms = -ms;
    }
    if (unit == TimeUnitSmpte2997) ms = ms * 0.999000999000999 + 0.02;
    if (unit == TimeUnitSmpte23976) ms = ms / 1.001 + 0.02;
    double s = ms / 1000.0;
    double fraction = s - std::floor(s);
    TimeClockFieldsRec f = TimeClockFields(s);
    if (unit == TimeUnitSmpte30Drop)
    {
        SmpteTime t = GetTimeContext().MillisecondsToSmpte(ms, 3, false);
        f = {t.hours, t.minutes, t.seconds, t.frames};
    }
    else if (fps > 0)
    {
        f.frames = timeunits_detail::TruncToInt64(fps * fraction + 1e-6);
        if (f.frames > fps - 1) f.frames = fps - 1;
    }
    if ((flags & kTimeFlagClockOnly) || unit == TimeUnitClockSeconds)
    {
        int64_t seconds = f.seconds + ((flags & kTimeFlagRoundSeconds) && fraction >= 0.5 ? 1 : 0);
        text.Append("%02ld:%02ld:%02ld", timeunits_detail::Clamp32(f.hours),
                    timeunits_detail::Clamp32(f.minutes), timeunits_detail::Clamp32(seconds));
    }
    else if (unit == TimeUnitClockMinutes)
    {
        text.Append("%02ld:%02ld", timeunits_detail::Clamp32(f.hours), timeunits_detail::Clamp32(f.minutes));
    }
    else if (flags & kTimeFlagSampleFrames)
    {
        text.Append("%02ld:%02ld:%02ld:%05ld", timeunits_detail::Clamp32(f.hours),
                    timeunits_detail::Clamp32(f.minutes), timeunits_detail::Clamp32(f.seconds),
                    timeunits_detail::TruncToInt32(rate * fraction));
    }
    else
    {
        AppendClockFrames(text, f, fps, flags & kTimeFlagFoldHours);
    }
    return text.Length();
}

int32_t FormatTimecodeForProject(const TimeProject* project, int64_t position, char* buffer, size_t size,
                                 int32_t flags)
{
    return FormatTimecode(project, position, buffer, size, flags, 0, 0);
}

int32_t FormatSmpteFrames(int32_t rate, int64_t position, char* buffer, size_t size, int32_t flags)
{
    timeunits_detail::TimeText text(buffer, size);
    if (rate == 0)
    {
        text.Append("00:00:00:00");
        return text.Length();
    }
    const TimeContext& sync = GetTimeContext();
    int32_t fps = sync.SyncFrameRate();
    int32_t standard = sync.SyncStandard();
    if (position < 0) text.Append("-"); // no one-frame tolerance here
    double ms = (double(TimeMagnitudeOf(position)) + 0.5) * 1000.0 / rate;
    if (!(flags & (kTimeFlagLength | kTimeFlagNoTimecodeOffset))) ms += sync.SyncTimecodeOffsetMs();
    if (standard == 6 || standard == 7) ms = ms * 0.999000999000999 + 0.02;
    double s = ms / 1000.0;
    TimeClockFieldsRec f = TimeClockFields(s);
    if (standard == 3 && !(flags & kTimeFlagClockOnly))
    {
        SmpteTime t = sync.MillisecondsToSmpte(ms, 3, false);
        f = {t.hours, t.minutes, t.seconds, t.frames};
    }
    else
    {
        f.frames = timeunits_detail::TruncToInt64((s - std::floor(s)) * fps);
    }
    if (flags & kTimeFlagClockOnly)
        text.Append("%02ld:%02ld:%02ld", timeunits_detail::Clamp32(f.hours),
                    timeunits_detail::Clamp32(f.minutes), timeunits_detail::Clamp32(f.seconds));
    else
        AppendClockFrames(text, f, fps, flags & kTimeFlagFoldHours);
    return text.Length();
}

void SplitBarsBeatsTicks(int64_t samples, int32_t rate, double tempo, int32_t* bar, int32_t* beat,
                         int32_t* tick, bool length, int32_t ticksPerQuarter, int32_t numerator,
                         int32_t denominator, double barPosition, bool round)
{
    rate = timeunits_detail::RateOf(nullptr, rate);
    if (tempo < 1.0) tempo = 120.0;
    if (numerator <= 0) numerator = 1;
    if (denominator <= 0) denominator = 1;
    const int64_t t = ticksPerQuarter <= 0 ? 384 : ticksPerQuarter;
    const int64_t n = numerator, d = denominator;
    double h = barPosition >= 0 ? SamplesPerBars(barPosition, tempo, rate, numerator, denominator) + 1.5
                                : double(samples) + 0.5;
    double msOf = h * 1000.0 / rate;
    int64_t bars = timeunits_detail::TruncToInt64(msOf * tempo / double(n) / 60000.0 * double(d) / 4.0);
    double m =
        (msOf - double(bars) * double(n) * 60000.0 / tempo * 4.0 / double(d)) * double(t) * tempo / 60000.0;
    int64_t o = timeunits_detail::TruncToInt64(m);
    int64_t r = d * o / t / 4;
    int64_t ticks = o - t * r * 4 / d;
    if (round && m - double(o) > 0.5) ++ticks;
    if (ticks >= t * 4 / d)
    {
        ticks -= t * 4 / d;
        ++r;
    }
    int64_t outBar = bars + (r >= n ? 1 : 0) + (length ? 0 : 1);
    int64_t outBeat = (r >= n ? r - n : r) + (length ? 0 : 1);
    if (bar) *bar = timeunits_detail::Clamp32(outBar);
    if (beat) *beat = timeunits_detail::Clamp32(outBeat);
    if (tick) *tick = timeunits_detail::Clamp32(ticks);
}

int32_t FormatMusicalTime(const TimeProject* project, int64_t position, char* buffer, size_t size,
                          bool length, int32_t rate, bool shortForm, bool round)
{
    timeunits_detail::TimeText text(buffer, size);
    rate = timeunits_detail::RateOf(project, rate);
    timeunits_detail::TimeSignature sig = timeunits_detail::SignatureOf(project);
    double barPosition = -1.0;
    if (!length && project && project->tempoMap && project->tempoMap->HasActiveTempoMarker())
    {
        // The bars are counted from the display offset; the governing marker supplies the
        // signature and tempo at the position.
        int64_t offset = timeunits_detail::DisplayOffsetOf(project);
        double offsetBars =
            offset ? project->tempoMap->SamplesToMusical(double(offset), false, rate, nullptr) : 0.0;
        TimeTempoAt at{sig.tempo, sig.numerator, sig.denominator};
        double bars = project->tempoMap->SamplesToMusical(double(timeunits_detail::SatAdd(position, offset)),
                                                          false, rate, &at);
        barPosition = bars - offsetBars;
        if (at.tempo > 1.0) sig.tempo = at.tempo;
        if (at.numerator > 0) sig.numerator = at.numerator;
        if (at.denominator > 0) sig.denominator = at.denominator;
    }
    else if (!length)
    {
        barPosition = double(position) / SamplesPerBars(1.0, sig.tempo, rate, sig.numerator, sig.denominator);
    }
    if (position < 0) text.Append("-");
    int64_t magnitude = position < 0 ? timeunits_detail::SatNeg(position) : position;
    int32_t bar = 0, beat = 0, tick = 0;
    SplitBarsBeatsTicks(magnitude, rate, sig.tempo, &bar, &beat, &tick, length, sig.ticks, sig.numerator,
                        sig.denominator, length ? -1.0 : barPosition, round);
    if (!shortForm)
        text.Append(sig.ticks >= 1000 ? "%03ld:%02ld:%04ld" : "%03ld:%02ld:%03ld", bar, beat, tick);
    else if (beat == 1 && tick == 0)
        text.Append(" %ld", bar);
    else if (tick != 0)
        text.Append(" :%ld.%ld", beat, tick);
    else
        text.Append(" :%ld", beat);
    return text.Length();
}

int32_t FormatByteSize(int64_t bytes, char* buffer, size_t size)
{
    timeunits_detail::TimeText text(buffer, size);
    if (bytes == -1)
    {
        text.Append("???");
        return text.Length();
    }
    if (bytes < 0) text.Append("-");
    double magnitude = double(TimeMagnitudeOf(bytes));
    double value;
    const char* unit;
    if (magnitude <= 2097151.0)
    {
        value = magnitude / 1024.0;
        unit = "KB";
    }
    else if (magnitude <= 2147483647.0)
    {
        value = magnitude / 1024.0 / 1024.0;
        unit = "MB";
    }
    else
    {
        value = magnitude / 1048576.0 / 1024.0;
        unit = "GB";
    }
    text.Append(value < 10.0 ? "%.1f %s" : "%.0f %s", value, unit);
    return text.Length();
}

int32_t FormatPositionAs(int32_t unit, const TimeProject* project, int64_t position, char* buffer,
                         size_t size, int32_t flags, int32_t suffix, int32_t rate)
{
    timeunits_detail::TimeText text(buffer, size);
    rate = timeunits_detail::RateOf(project, rate);
    if (!(flags & kTimeFlagLength))
        position = timeunits_detail::SatSub(position, timeunits_detail::DisplayOffsetOf(project));
    char part[kTimeTextSize];
    switch (unit)
    {
    case TimeUnitSamples:
        FormatSampleCount(position, part, sizeof part);
        break;
    case TimeUnitMilliseconds:
    case TimeUnitMetres:
        if (flags & kTimeFlagDecimal)
        {
            bool metres = unit == TimeUnitMetres;
            halmora::Format(part, sizeof part, "%.2f%s",
                            double(position) * (metres ? 337.0 : 1000.0) / rate + 0.001,
                            suffix ? (metres ? " m" : " ms") : "");
        }
        else if (unit == TimeUnitMilliseconds)
        {
            FormatMilliseconds(rate, position, part, sizeof part, suffix, nullptr);
        }
        else
        {
            FormatMetres(rate, position, part, sizeof part, suffix);
        }
        break;
    case TimeUnitBarsBeatsTicks:
        FormatMusicalTime(project, position, part, sizeof part, flags & kTimeFlagLength, rate,
                          flags & kTimeFlagShortRuler, flags & kTimeFlagRoundTicks);
        break;
    case TimeUnitCdTime:
        FormatCdTime(rate, position, part, sizeof part);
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
        FormatTimecode(project, position, part, sizeof part, flags & 0x100005, unit, rate);
        break;
    case TimeUnitFeetFrames16mm:
        FormatFeetFrames(project, position, part, sizeof part, false, rate);
        break;
    case TimeUnitFeetFrames35mm:
        FormatFeetFrames(project, position, part, sizeof part, true, rate);
        break;
    default:
        return 0; // an unknown unit gives the empty text
    }
    if ((flags & kTimeFlagPlusSign) && position > 0) text.Append("+");
    text.Append("%s", part);
    return text.Length();
}

int32_t FormatPosition(const TimeProject* project, int64_t position, char* buffer, size_t size, int32_t flags,
                       int32_t suffix, bool shortForm)
{
    int32_t unit = project ? project->displayUnit : TimeUnitSamples;
    if (unit == TimeUnitBarsBeatsTicks && shortForm) flags |= kTimeFlagShortRuler | kTimeFlagRoundTicks;
    return FormatPositionAs(unit, project, position, buffer, size, flags, suffix, 0);
}
