#include "osal/TimeUnits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
struct TimeFormatCase
{
    int32_t unit;
    const TimeProject* project;
    int64_t position;
    int32_t flags;
    int32_t suffix;
    int32_t rate;
    const char* text;
    bool roundTrip; // the text parses back to the position
};

std::string TimeFmt(int32_t unit, const TimeProject* project, int64_t position, int32_t flags = 0,
                    int32_t suffix = 0, int32_t rate = 0)
{
    char buffer[kTimeTextSize];
    int32_t n = FormatPositionAs(unit, project, position, buffer, sizeof buffer, flags, suffix, rate);
    EXPECT_EQ(n, static_cast<int32_t>(std::string(buffer).size()));
    return buffer;
}

void RunTimeCases(const TimeFormatCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const TimeFormatCase& c = cases[i];
        EXPECT_EQ(TimeFmt(c.unit, c.project, c.position, c.flags, c.suffix, c.rate), c.text)
            << "unit " << c.unit << " position " << c.position;
        if (c.roundTrip)
            EXPECT_EQ(ParsePositionAs(c.unit, c.project, c.text,
                                      c.flags & (kTimeFlagLength | kTimeFlagDecimal), c.rate),
                      c.position)
                << "parsing " << c.text;
    }
}

TimeProject TimeProjectAt(int32_t rate)
{
    TimeProject p;
    p.sampleRate = rate;
    return p;
}

// A constant 60 BPM 3/4 tempo map behind the seam, to show that the musical forms use it.
class SlowWaltzMap : public TimeTempoMap
{
public:
    bool HasActiveTempoMarker() const override { return true; }
    double SamplesToMusical(double position, bool quarters, int32_t rate, TimeTempoAt* at) const override
    {
        if (at) *at = {60.0, 3, 4};
        double q = position / rate; // one quarter a second
        return quarters ? q : q / 3.0;
    }
    double MusicalToSamples(double value, bool quarters) const override
    {
        return (quarters ? value : value * 3.0) * 44100.0;
    }
    double BarsToQuarters(double bars, int32_t* n, int32_t* d) const override
    {
        if (n) *n = 3;
        if (d) *d = 4;
        return bars * 3.0;
    }
    double QuartersToBars(double q, int32_t* n, int32_t* d) const override
    {
        if (n) *n = 3;
        if (d) *d = 4;
        return q / 3.0;
    }
};
} // namespace

TEST(TimeUnits, SamplesMillisecondsAndMetres)
{
    const TimeFormatCase cases[] = {
        {TimeUnitSamples, nullptr, 1234567, 0, 0, 0, "1.234.567", true},
        {TimeUnitSamples, nullptr, 0, 0, 0, 0, "0", true},
        {TimeUnitSamples, nullptr, 1000, 0, 0, 0, "1.000", true},
        {TimeUnitSamples, nullptr, -12, 0, 0, 0, "-12", true},
        {TimeUnitSamples, nullptr, 1234567890123, 0, 0, 0, "1.234.567.890.123", true},
        {TimeUnitSamples, nullptr, 5, kTimeFlagPlusSign, 0, 0, "+5", false},
        {TimeUnitMilliseconds, nullptr, 44100, 0, 1, 0, "1.000 ms", true},
        {TimeUnitMilliseconds, nullptr, 44100, 0, 0, 0, "1.000", true},
        {TimeUnitMilliseconds, nullptr, -44100, 0, 0, 0, "-1.000", true},
        {TimeUnitMilliseconds, nullptr, 48000 * 90, 0, 1, 48000, "90.000 ms", true},
        {TimeUnitMilliseconds, nullptr, 44100, kTimeFlagDecimal, 1, 0, "1000.00 ms", true},
        {TimeUnitMilliseconds, nullptr, 441, kTimeFlagDecimal, 0, 0, "10.00", true},
        {TimeUnitMetres, nullptr, 44100, 0, 1, 0, "337 m", true},
        {TimeUnitMetres, nullptr, 441000, 0, 0, 0, "3.370", true},
        {TimeUnitMetres, nullptr, 44100, kTimeFlagDecimal, 1, 0, "337.00 m", true},
        {3, nullptr, 44100, 0, 0, 0, "", false}, // not a unit
    };
    RunTimeCases(cases, std::size(cases));
    EXPECT_EQ(ParsePositionAs(TimeUnitSamples, nullptr, "-12", 0, 0), -12);
    EXPECT_EQ(ParsePositionAs(3, nullptr, "12", 0, 0), 0);
    EXPECT_EQ(ParseSampleCount(""), 0);
    EXPECT_EQ(ParseSampleCount("1-2"), 12); // a minus after the first digit is skipped
    char buf[kTimeTextSize];
    int64_t ms = 0;
    FormatMilliseconds(44100, 66150, buf, sizeof buf, 2, &ms);
    EXPECT_STREQ(buf, "1.500 m");
    EXPECT_EQ(ms, 1500);
    FormatGroupedInt(INT32_MIN, buf, sizeof buf);
    EXPECT_STREQ(buf, "-2.147.483.648");
    FormatGroupedInt64(INT64_MIN, buf, sizeof buf);
    EXPECT_STREQ(buf, "-9.223.372.036.854.775.808");
    FormatSampleCount(123456789, buf, 6); // a short buffer is cut, never overrun
    EXPECT_STREQ(buf, "123.4");
}

TEST(TimeUnits, CdTime)
{
    const TimeProject rate0 = TimeProjectAt(0); // a sample rate of 0 counts as 44100
    const TimeFormatCase cases[] = {
        {TimeUnitCdTime, &rate0, 44100, 0, 0, 0, "00:01:00", true},
        {TimeUnitCdTime, nullptr, 44100, 0, 0, 0, "00:01:00", true},
        {TimeUnitCdTime, nullptr, 3969000, 0, 0, 0, "01:30:00", true},
        {TimeUnitCdTime, nullptr, int64_t(7200) * 44100, 0, 0, 0, "120:00:00", true},
        {TimeUnitCdTime, nullptr, int64_t(25) * 3600 * 44100, 0, 0, 0, "1500:00:00", true}, // past a day
        {TimeUnitCdTime, nullptr, 44100 + 600, 0, 0, 0, "00:01:01", false},
        {TimeUnitCdTime, nullptr, -44100, 0, 0, 0, "-00:01:00", true},
    };
    RunTimeCases(cases, std::size(cases));
    EXPECT_EQ(ParseCdTime(nullptr, "00:01:01", 0), 44688);
    EXPECT_EQ(ParseCdTime(nullptr, "2:00", 0), 2 * 44100); // missing fields count as 0
}

TEST(TimeUnits, Timecode)
{
    const TimeProject p48 = TimeProjectAt(48000);
    TimeProject offset12 = p48;
    offset12.timecodeOffsetMs = 12 * 3600 * 1000;
    const int64_t hour = int64_t(3600) * 48000;
    const TimeFormatCase cases[] = {
        {TimeUnitSmpte24, &p48, 48000LL * 3661, 0, 0, 0, "01:01:01:00", true},
        {TimeUnitSmpte24, &p48, 50000, 0, 0, 0, "00:00:01:01", true},
        {TimeUnitSmpte24, &p48, -10, 0, 0, 0, "00:00:00:00", false}, // less than a frame: no sign
        {TimeUnitSmpte24, &p48, -48000, 0, 0, 0, "-00:00:01:00", true},
        {TimeUnitSmpte24, &p48, 48000LL * 3600 * 30, 0, 0, 0, "30:00:00:00", false}, // hours not wrapped
        {TimeUnitSmpte25, &p48, 72000, 0, 0, 0, "00:00:01:12", false},
        {TimeUnitSmpte30, &p48, 48000 + 1600, 0, 0, 0, "00:00:01:01", true},
        {TimeUnitSmpte2997, &p48, 48048, 0, 0, 0, "00:00:01:00", true}, // 1.001 s
        {TimeUnitSmpte23976, &p48, 48048, 0, 0, 0, "00:00:01:00", true},
        {TimeUnitSmpte30Drop, &p48, 48000 * 60, 0, 0, 0, "00:01:00:02", true},  // frames 0 and 1 skipped
        {TimeUnitSmpte30Drop, &p48, 48000 * 600, 0, 0, 0, "00:10:00:18", true}, // not in the tenth minute
        {TimeUnitSmpte30Drop, &p48, 48000 * 59, 0, 0, 0, "00:00:59:00", true},
        {TimeUnitClockMilliseconds, nullptr, 66150, 0, 0, 0, "00:00:01:500", true},
        {TimeUnitClockSeconds, nullptr, 44100 * 61, 0, 0, 0, "00:01:01", true},
        {TimeUnitClockMinutes, nullptr, 44100 * 125, 0, 0, 0, "00:02", false},
        {TimeUnitSmpte24, &offset12, 0, 0, 0, 0, "12:00:00:00", false},
        {TimeUnitSmpte24, &offset12, 0, kTimeFlagLength, 0, 0, "00:00:00:00", false},
        {TimeUnitSmpte24, &offset12, hour, 0, 0, 0, "13:00:00:00", false},
    };
    RunTimeCases(cases, std::size(cases));

    // With a timecode offset of 12 hours, one o'clock is the next day's unless wrapping is off.
    EXPECT_EQ(ParseTimecode(&offset12, "01:00:00:00", 0, TimeUnitSmpte24, 0), 13 * hour);
    EXPECT_EQ(ParseTimecode(&offset12, "01:00:00:00", kTimeFlagNoWrap, TimeUnitSmpte24, 0), -11 * hour);
    EXPECT_EQ(ParsePositionAs(TimeUnitSmpte24, &offset12, "01:00:00:00", kTimeFlagNoWrap, 0), -11 * hour);
    // Unit 15 scales by 1.001: one second parses to 1.001 s.
    EXPECT_EQ(ParseTimecode(&p48, "00:00:01:00", 0, TimeUnitSmpte2997, 0), 48048);

    char buf[kTimeTextSize];
    FormatTimecode(nullptr, 44100 * 61 + 30000, buf, sizeof buf, kTimeFlagClockOnly | kTimeFlagRoundSeconds,
                   TimeUnitSmpte25, 0);
    EXPECT_STREQ(buf, "00:01:02");
    FormatTimecode(nullptr, 44100 + 100, buf, sizeof buf, kTimeFlagSampleFrames, TimeUnitSmpte25, 0);
    EXPECT_STREQ(buf, "00:00:01:00100");
    FormatTimecode(&p48, 48000LL * 7201, buf, sizeof buf, kTimeFlagFoldHours, TimeUnitSmpte25, 0);
    EXPECT_STREQ(buf, "120:01:00");
}

TEST(TimeUnits, FeetAndFrames)
{
    // The default context runs at 25 frames a second: 40 frames are 1.6 s.
    const TimeFormatCase cases[] = {
        {TimeUnitFeetFrames16mm, nullptr, 70560, 0, 0, 0, "1+00", true},
        {TimeUnitFeetFrames16mm, nullptr, 70560 - 1000, 0, 0, 0, "0+39", false},
        {TimeUnitFeetFrames16mm, nullptr, 70560000, 0, 0, 0, "1.000+00", true},
        {TimeUnitFeetFrames16mm, nullptr, 70560000 + 1764 * 41 + 500, 0, 0, 0, "1.001+01", false},
        {TimeUnitFeetFrames35mm, nullptr, 70560, 0, 0, 0, "2+08", true},
        {TimeUnitFeetFrames35mm, nullptr, -70560, 0, 0, 0, "-2+08", true},
    };
    RunTimeCases(cases, std::size(cases));

    struct Film24 : TimeContext
    {
        int32_t SyncFrameRate() const override { return 24; }
    } film;
    SetTimeContext(&film);
    EXPECT_EQ(TimeFmt(TimeUnitFeetFrames35mm, nullptr, 44100), "1+08");
    struct OldMeasure : TimeContext
    {
        int32_t OldFeetAndFramesMeasurement() const override { return 1; }
    } old;
    SetTimeContext(&old);
    EXPECT_EQ(TimeFmt(TimeUnitFeetFrames35mm, nullptr, 44100), "0+15");
    SetTimeContext(nullptr);
}

TEST(TimeUnits, BarsBeatsTicks)
{
    TimeProject fine; // 1920 ticks per beat print four digits
    fine.ticksPerBeat = 1920;
    TimeProject waltz;
    waltz.numerator = 3;
    const TimeFormatCase cases[] = {
        {TimeUnitBarsBeatsTicks, nullptr, 0, 0, 0, 0, "001:01:000", true},
        {TimeUnitBarsBeatsTicks, nullptr, 22050, 0, 0, 0, "001:02:000", true},
        {TimeUnitBarsBeatsTicks, nullptr, 33075, 0, 0, 0, "001:02:192", true},
        {TimeUnitBarsBeatsTicks, nullptr, 176400, 0, 0, 0, "003:01:000", true},
        {TimeUnitBarsBeatsTicks, nullptr, 88200, kTimeFlagLength, 0, 0, "001:00:000", true},
        {TimeUnitBarsBeatsTicks, nullptr, 33055, 0, 0, 0, "001:02:191", false},
        {TimeUnitBarsBeatsTicks, nullptr, 33055, kTimeFlagRoundTicks, 0, 0, "001:02:192", false},
        {TimeUnitBarsBeatsTicks, nullptr, 0, kTimeFlagShortRuler, 0, 0, " 1", false},
        {TimeUnitBarsBeatsTicks, nullptr, 22050, kTimeFlagShortRuler, 0, 0, " :2", false},
        {TimeUnitBarsBeatsTicks, nullptr, 33075, kTimeFlagShortRuler, 0, 0, " :2.192", false},
        {TimeUnitBarsBeatsTicks, &fine, 11025, 0, 0, 0, "001:01:0960", true},
        {TimeUnitBarsBeatsTicks, &waltz, 66150, 0, 0, 0, "002:01:000", true},
        {TimeUnitBarsBeatsTicks, nullptr, 48000, 0, 0, 48000, "001:03:000", true},
    };
    RunTimeCases(cases, std::size(cases));
    EXPECT_DOUBLE_EQ(ParseBarsBeatsTicksToBars("2:3:192", false, 4, 384), 1.0 + 2.0 / 4 + 192.0 / 1536);
    EXPECT_DOUBLE_EQ(ParseBarsBeatsTicksToBars("2:3:0", true, 0, 0), 2.75);
    EXPECT_EQ(ParseMusicalTime(nullptr, "000:00:000", false, 0), 0); // clamped at 0

    // A project's tempo map governs through the seam.
    SlowWaltzMap map;
    TimeProject mapped;
    mapped.tempoMap = &map;
    EXPECT_EQ(TimeFmt(TimeUnitBarsBeatsTicks, &mapped, 44100), "001:02:000");
    EXPECT_EQ(TimeFmt(TimeUnitBarsBeatsTicks, &mapped, 44100 * 3), "002:01:000");
    EXPECT_EQ(ParsePositionAs(TimeUnitBarsBeatsTicks, &mapped, "002:01:000", 0, 0), 44100 * 3);
}

TEST(TimeUnits, DisplayOffsetAndSigns)
{
    TimeProject p;
    p.displayOffsetOn = true;
    p.displayOffset = 44100;
    EXPECT_EQ(TimeFmt(TimeUnitSamples, &p, 44100), "0");
    EXPECT_EQ(TimeFmt(TimeUnitSamples, &p, 44100, kTimeFlagLength), "44.100");
    EXPECT_EQ(ParsePositionAs(TimeUnitSamples, &p, "0", 0, 0), 44100);
    EXPECT_EQ(ParsePositionAs(TimeUnitSamples, &p, "-12", 0, 0), 44088);
    EXPECT_EQ(ParsePositionAs(TimeUnitCdTime, &p, "-00:01:00", 0, 0), 0);
    EXPECT_EQ(TimeFmt(TimeUnitCdTime, &p, 0), "-00:01:00");
    p.displayUnit = TimeUnitCdTime;
    char buf[kTimeTextSize];
    FormatPosition(&p, 88200, buf, sizeof buf, 0, 0, false);
    EXPECT_STREQ(buf, "00:01:00");
    EXPECT_EQ(ParseSignedPosition(&p, "-00:01:00", 0), 0);
    EXPECT_EQ(ParsePosition(&p, "00:01:00", 0), 88200);
}

TEST(TimeUnits, ByteSizes)
{
    struct Case
    {
        int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {1536, "1.5 KB"},         {10485760, "10 MB"},  {-1, "???"},
        {-2048, "-2.0 KB"},       {2097151, "2048 KB"}, {2097152, "2.0 MB"},
        {3221225472LL, "3.0 GB"}, {0, "0.0 KB"},
    };
    char buf[kTimeTextSize];
    for (const Case& c : cases)
    {
        FormatByteSize(c.bytes, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << c.bytes;
    }
}

TEST(TimeUnits, PlainAndMusicalConversions)
{
    EXPECT_DOUBLE_EQ(SamplesPerBars(1, 120, 0, 4, 4), 88200);
    EXPECT_DOUBLE_EQ(SamplesPerBars(2, 0.5, 48000, 0, 0), 192000); // fallbacks 120 BPM, 4/4
    EXPECT_DOUBLE_EQ(SamplesPerBeat(0, 44100), 22050);
    EXPECT_EQ(SamplesPerBarsOfProject(nullptr, 1), 0);
    EXPECT_EQ(SamplesToMsAtRate(0, 44100), 1000);
    EXPECT_EQ(SamplesToMsAtRate(48000, INT64_MAX), INT32_MAX); // saturates
    EXPECT_EQ(MsToSamplesAtRate(48000, 1.5), 72);
    EXPECT_EQ(MsToSamples(nullptr, 1000), 0);
    TimeProject p48 = TimeProjectAt(48000);
    EXPECT_EQ(MsToSamplesExact(&p48, 4000000000u), 192000000000LL);
    EXPECT_EQ(SamplesToMs(&p48, 48000), 1000);
    p48.videoFrameRate = 25;
    EXPECT_EQ(VideoFramesToSamples(&p48, 50), 96000);
    EXPECT_EQ(SamplesToVideoFramesRounded(&p48, 1000), 1);
    EXPECT_DOUBLE_EQ(MsToVideoFrames(&p48, 2000), 50);
    EXPECT_DOUBLE_EQ(MsToVideoFrames(nullptr, 2000), -1);

    EXPECT_DOUBLE_EQ(SamplesToMusicalTime(nullptr, 88200, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(SamplesToQuarterNotes(nullptr, 88200), 4.0);
    EXPECT_DOUBLE_EQ(MusicalTimeToSamples(nullptr, 1.5, 0), 132300);
    EXPECT_DOUBLE_EQ(BarStartInQuarters(5.5, nullptr, nullptr, nullptr), 4.0);
    EXPECT_DOUBLE_EQ(NextBarStartInQuarters(5.5, nullptr, nullptr, nullptr), 8.0);
    EXPECT_DOUBLE_EQ(NextBarStartInQuarters(4.0, nullptr, nullptr, nullptr), 8.0);
    EXPECT_EQ(SnapToMusicalGrid(30000, nullptr, 1, 0), 22050);
    EXPECT_EQ(SnapToMusicalGrid(33075, nullptr, 1, 0), 22050); // a tie goes to the earlier line
    EXPECT_EQ(SnapToMusicalGrid(30000, nullptr, 1, 1), 44100);
    EXPECT_EQ(SnapToMusicalGrid(30000, nullptr, 0.5, 0), 33075);
    EXPECT_EQ(SnapToBars(100000, nullptr, 1, 0), 88200);
    EXPECT_EQ(SnapToBars(100000, nullptr, 2, 1), 352800);
}

// Extreme positions and texts never overflow (the sanitizer build checks) and always give a
// terminated text that fits.
TEST(TimeUnits, ExtremeValuesAndJunkTexts)
{
    TimeProject offset;
    offset.displayOffsetOn = true;
    offset.displayOffset = INT64_MIN / 2;
    offset.timecodeOffsetMs = INT32_MAX;
    const TimeProject* projects[] = {nullptr, &offset};
    const int64_t positions[] = {INT64_MIN, INT64_MIN + 1, -1, 0, 1, INT64_MAX};
    const int32_t flagSets[] = {0, kTimeFlagLength, kTimeFlagDecimal, kTimeFlagPlusSign, kTimeFlagShortRuler};
    const char* texts[] = {"",
                           "-",
                           "::::",
                           ":-5:",
                           "abc",
                           "99999999999999999999999999",
                           "-99999999999999999999",
                           "1:2:3:4:5:6:7",
                           "255:255:255:65535",
                           "1.000.000.000.000.000.000",
                           "+-+",
                           "1e308"};
    for (int32_t unit = 0; unit <= 21; ++unit)
        for (const TimeProject* project : projects)
        {
            for (int64_t position : positions)
                for (int32_t flags : flagSets)
                {
                    char buffer[kTimeTextSize];
                    int32_t n = FormatPositionAs(unit, project, position, buffer, sizeof buffer, flags, 1, 0);
                    ASSERT_LT(n, static_cast<int32_t>(sizeof buffer));
                    ASSERT_EQ(n, static_cast<int32_t>(std::strlen(buffer)));
                }
            for (const char* text : texts)
                for (int32_t flags : flagSets)
                    ParsePositionAs(unit, project, text, flags, 0);
        }
}
