// Text forms of positions and lengths in every time unit, and the plain conversions between
// samples, milliseconds, beats, bars and video frames.
//
// A position is a signed 64-bit sample count. The functions take the project as a
// `TimeProject` (or none) and the program-wide synchronisation and video settings from the
// installed `TimeContext`:
//
//   * TimeProject: what the time code needs of a project record (rate, display unit and
//     offset, timecode offset, tempo, signature, ticks per beat, video rates) and, optionally,
//     its tempo map behind the `TimeTempoMap` interface. The data model fills one from its
//     project record; this layer never sees the record itself. No project means 44100 Hz,
//     120 BPM and 4/4; a sample rate of 0 counts as 44100.
//   * TimeContext: the synchronisation's frame rate, standard and timecode offset, the
//     setting OldFeetAndFramesMeasurement, the video cache's rates, and the drop-frame
//     timecode conversions. The default answers 25 frames, standard 0, no offset, and
//     converts 30-frame drop-frame timecode itself. The owners of those settings install
//     their own context at start-up (SetTimeContext).
//
// Formatting writes into a caller's buffer of `size` bytes (kTimeTextSize is enough for
// every form), always terminated, and returns the length of the text. Units outside the
// table give an empty text and parse to 0; unreadable fields count as 0.
//
// Threads: every function may be called from any thread; none takes a lock. Positions and
// offsets that would overflow saturate.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- units and flags -------------------------------------------------------------------
enum TimeUnit : int32_t
{
    TimeUnitSamples = 1,
    TimeUnitMilliseconds = 2,
    TimeUnitBarsBeatsTicks = 6,
    TimeUnitCdTime = 7,
    TimeUnitClockMilliseconds = 9,
    TimeUnitFeetFrames16mm = 10,
    TimeUnitFeetFrames35mm = 11,
    TimeUnitSmpte24 = 12,
    TimeUnitSmpte25 = 13,
    TimeUnitSmpte30Drop = 14,
    TimeUnitSmpte2997 = 15,
    TimeUnitSmpte30 = 16,
    TimeUnitClockSeconds = 17,
    TimeUnitClockMinutes = 18,
    TimeUnitMetres = 19,
    TimeUnitSmpte23976 = 20,
};

constexpr size_t kTimeTextSize = 64;

constexpr int32_t kTimeFlagLength = 0x1;        // a length: no offsets, bars and beats from 0, constant tempo
constexpr int32_t kTimeFlagClockOnly = 0x2;     // timecode as hours:minutes:seconds
constexpr int32_t kTimeFlagNoWrap = 0x4;        // parsing: no wrap past midnight
constexpr int32_t kTimeFlagRoundSeconds = 0x8;  // with 0x2: round the seconds
constexpr int32_t kTimeFlagSampleFrames = 0x10; // hours:minutes:seconds:samples
constexpr int32_t kTimeFlagFoldHours = 0x20;    // minutes:seconds:frames, hours folded in
constexpr int32_t kTimeFlagDecimal = 0x200;     // milliseconds and metres with two decimals
constexpr int32_t kTimeFlagPlusSign = 0x400;    // "+" before positive values
constexpr int32_t kTimeFlagRoundTicks = 0x40000; // bars:beats:ticks rounds the tick
constexpr int32_t kTimeFlagNoTimecodeOffset = 0x100000;
constexpr int32_t kTimeFlagShortRuler = 0x200000; // bars:beats:ticks in the short ruler form

// ---- seams ------------------------------------------------------------------------------

// The tempo and signature that govern a position.
struct TimeTempoAt
{
    double tempo;
    int32_t numerator;
    int32_t denominator;
};

// A project's tempo map, implemented by the data model. Musical positions are doubles in
// bars or quarter notes counted from 0.
class TimeTempoMap
{
public:
    virtual ~TimeTempoMap() = default;
    // Whether any tempo marker is active (otherwise the project's constant tempo applies).
    virtual bool HasActiveTempoMarker() const = 0;
    // Bars (or quarter notes when `quarters`) at a sample position, at `rate`; fills the
    // governing tempo (ramps included) and signature when `at` is given.
    virtual double SamplesToMusical(double position, bool quarters, int32_t rate, TimeTempoAt* at) const = 0;
    // The inverse: samples of a musical position in bars (or quarter notes).
    virtual double MusicalToSamples(double value, bool quarters) const = 0;
    // Quarter notes of a bar position and back, with the signature that governs there.
    virtual double BarsToQuarters(double bars, int32_t* numerator, int32_t* denominator) const = 0;
    virtual double QuartersToBars(double quarters, int32_t* numerator, int32_t* denominator) const = 0;
};

// What the time code needs of one project.
struct TimeProject
{
    int32_t sampleRate = 44100; // 0 counts as 44100
    int32_t displayUnit = TimeUnitSamples;
    int64_t displayOffset = 0; // samples; used while displayOffsetOn
    bool displayOffsetOn = false;
    int32_t timecodeOffsetMs = 0;
    double tempo = 120.0;  // 1.0 or less counts as 120
    int32_t numerator = 4; // 0 or less counts as 1
    int32_t denominator = 4;
    int32_t ticksPerBeat = 384;             // 0 or less counts as 384
    bool isVirtual = true;                  // a multitrack project (else a wave project)
    double videoFrameRate = 0.0;            // the project's video; 0 when none
    double videoReaderFrameRate = 0.0;      // a wave project's video reader; 0 when none
    const TimeTempoMap* tempoMap = nullptr; // null: constant tempo
};

// Drop-frame and other timecode fields.
struct SmpteTime
{
    uint8_t hours;
    uint8_t minutes;
    uint8_t seconds;
    uint16_t frames;
};

// Program-wide settings the time code reads; see the file comment.
class TimeContext
{
public:
    virtual ~TimeContext() = default;
    virtual int32_t SyncFrameRate() const { return 25; }
    // 3 = 30 drop-frame, 6 and 7 = the 1000/1001 rates.
    virtual int32_t SyncStandard() const { return 0; }
    virtual int32_t SyncTimecodeOffsetMs() const { return 0; }
    virtual int32_t OldFeetAndFramesMeasurement() const { return 0; }
    virtual int32_t VideoCacheSampleRate() const { return 44100; }
    virtual double VideoCacheFrameRate() const { return 25.0; }
    // Timecode of a time for the frame-rate codes 2 to 7 (25 frames for 4, 24 for 5 and 7,
    // else 30; 6 and 7 scale the time by 1000/1001; 3 counts drop-frame).
    virtual SmpteTime MillisecondsToSmpte(double ms, int32_t rateCode, bool round) const;
    // Milliseconds of a timecode for the same codes.
    virtual double SmpteToMilliseconds(const SmpteTime& time, int32_t rateCode) const;
};

// Installs the program's context; null restores the default. The context must outlive its
// use; install it at start-up, before other threads format times.
void SetTimeContext(const TimeContext* context);
const TimeContext& GetTimeContext();

// ---- formatting --------------------------------------------------------------------------
int32_t FormatPositionAs(int32_t unit, const TimeProject* project, int64_t position, char* buffer,
                         size_t size, int32_t flags, int32_t suffix, int32_t rate);
int32_t FormatPosition(const TimeProject* project, int64_t position, char* buffer, size_t size, int32_t flags,
                       int32_t suffix, bool shortForm);
int32_t FormatSampleCount(int64_t value, char* buffer, size_t size);
int32_t FormatGroupedInt64(int64_t value, char* buffer, size_t size);
int32_t FormatGroupedInt(int32_t value, char* buffer, size_t size);
// suffix 2 appends " m", any other non-zero suffix " ms"; msOut receives the milliseconds.
int32_t FormatMilliseconds(int32_t rate, int64_t position, char* buffer, size_t size, int32_t suffix,
                           int64_t* msOut);
int32_t FormatMillisecondsForProject(const TimeProject* project, int64_t position, char* buffer, size_t size,
                                     int32_t suffix);
int32_t FormatMetres(int32_t rate, int64_t position, char* buffer, size_t size, int32_t suffix);
int32_t FormatCdTime(int32_t rate, int64_t position, char* buffer, size_t size);
int32_t FormatCdTimeForProject(const TimeProject* project, int64_t position, char* buffer, size_t size);
int32_t FormatFeetFrames(const TimeProject* project, int64_t position, char* buffer, size_t size,
                         bool film35mm, int32_t rate);
int32_t FormatTimecode(const TimeProject* project, int64_t position, char* buffer, size_t size, int32_t flags,
                       int32_t unit, int32_t rate);
int32_t FormatTimecodeForProject(const TimeProject* project, int64_t position, char* buffer, size_t size,
                                 int32_t flags);
int32_t FormatMusicalTime(const TimeProject* project, int64_t position, char* buffer, size_t size,
                          bool length, int32_t rate, bool shortForm, bool round);
int32_t FormatSmpteFrames(int32_t rate, int64_t position, char* buffer, size_t size, int32_t flags);
int32_t FormatByteSize(int64_t bytes, char* buffer, size_t size);

// Splits a sample count (or, when barPosition >= 0, that bar position) into bar, beat and
// tick; bars and beats count from 1 unless `length`.
void SplitBarsBeatsTicks(int64_t samples, int32_t rate, double tempo, int32_t* bar, int32_t* beat,
                         int32_t* tick, bool length, int32_t ticksPerQuarter, int32_t numerator,
                         int32_t denominator, double barPosition, bool round);
// 1000 for unit 9, 24 for 12 and 20, 25 for 13, 30 for 14 to 16, else the sync frame rate.
int32_t FramesPerSecondOfUnit(int32_t unit);

// ---- parsing -----------------------------------------------------------------------------
int64_t ParsePositionAs(int32_t unit, const TimeProject* project, const char* text, int32_t flags,
                        int32_t rate);
int64_t ParsePosition(const TimeProject* project, const char* text, int32_t flags);
int64_t ParseSignedPosition(const TimeProject* project, const char* text, int32_t flags);
int64_t ParseSampleCount(const char* text);
int64_t ParseMillisecondsAtRate(int32_t rate, const char* text);
int64_t ParseMilliseconds(const TimeProject* project, const char* text);
int64_t ParseMetres(int32_t rate, const char* text);
int64_t ParseCdTime(const TimeProject* project, const char* text, int32_t rate);
int64_t ParseFeetFrames(const TimeProject* project, const char* text, bool film35mm, int32_t rate);
int64_t ParseTimecode(const TimeProject* project, const char* text, int32_t flags, int32_t unit,
                      int32_t rate);
int64_t ParseMusicalTime(const TimeProject* project, const char* text, bool length, int32_t rate);
int64_t ParseSyncTimecode(int32_t rate, const char* text, int32_t flags);
double ParseBarsBeatsTicksToBars(const char* text, bool length, int32_t numerator, int32_t ticksPerQuarter);

// ---- musical conversions ----------------------------------------------------------------
constexpr int32_t kMusicalQuarters = 0x4; // values in quarter notes instead of bars
double SamplesToMusicalTime(const TimeProject* project, double position, int32_t flags, int32_t rate);
double SamplesToQuarterNotes(const TimeProject* project, double position);
double MusicalTimeToSamples(const TimeProject* project, double value, int32_t flags);
double QuarterNotesToSamples(const TimeProject* project, double quarters);
double BarsToQuarterNotes(const TimeProject* project, double bars, int32_t* numerator, int32_t* denominator);
double QuarterNotesToBars(const TimeProject* project, double quarters, int32_t* numerator,
                          int32_t* denominator);
double BarStartInQuarters(double quarters, const TimeProject* project, int32_t* numerator,
                          int32_t* denominator);
double NextBarStartInQuarters(double quarters, const TimeProject* project, int32_t* numerator,
                              int32_t* denominator);
int64_t SnapToMusicalGrid(int64_t position, const TimeProject* project, double gridQuarters, int32_t steps);
int64_t SnapToBars(int64_t position, const TimeProject* project, int32_t barsPerStep, int32_t steps);

// ---- plain conversions (a rate of 0 counts as 44100 where noted) --------------------------
double SamplesPerBars(double bars, double tempo, int32_t rate, int32_t numerator,
                      int32_t denominator); // rate 0: 44100
double SamplesPerBarsOfProject(const TimeProject* project, double bars);
double SamplesPerBeat(double tempo, int32_t rate);
double SamplesToBarsAtTempo(double samples, double tempo, int32_t rate, int32_t numerator,
                            int32_t denominator);
double SamplesToBeatsAtTempo(double samples, double tempo, int32_t rate);
double BeatsToSamples(double beats, double tempo, int32_t rate);
int64_t MsToSamplesAtRateI(int32_t rate, int32_t ms);
int64_t MsToSamplesAtRate(int32_t rate, double ms);
int64_t MsToSamples(const TimeProject* project, int32_t ms);
int64_t MsToSamplesExact(const TimeProject* project, uint32_t ms);
int64_t MsToSamplesD(const TimeProject* project, double ms);
double MsToSamplesOfProjectD(const TimeProject* project, double ms);
int32_t SamplesToMsAtRate(int32_t rate, int64_t samples); // rate 0: 44100
int32_t SamplesToMsI(const TimeProject* project, int32_t samples);
int32_t SamplesToMsRounded(const TimeProject* project, double samples);
int32_t SamplesToMs(const TimeProject* project, int64_t samples);
double SamplesToMsD(const TimeProject* project, double samples);
double SamplesToMsAtRateD(int32_t rate, double samples); // rate 0: 44100

// ---- video frames ------------------------------------------------------------------------
double SamplesToVideoFrames(const TimeProject* project, int64_t position, int32_t rate);
int64_t VideoFramesToSamples(const TimeProject* project, double frames);
int64_t VideoFramesOfUnitToSamples(const TimeProject* project, double frames);
double SamplesToVideoFramesOfProject(const TimeProject* project, int64_t position);
int64_t SamplesToVideoFramesRounded(const TimeProject* project, int64_t position);
double MsToVideoFrames(const TimeProject* project, double ms);
