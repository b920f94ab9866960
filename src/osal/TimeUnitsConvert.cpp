// The program-wide time context, timecode fields, and the plain and musical conversions.
#include "osal/TimeUnits.h"
#include "osal/TimeUnitsInternal.h"

#include <atomic>
#include <cmath>

// ---- context ---------------------------------------------------------------------------

namespace
{
const TimeContext g_defaultTimeContext;
std::atomic<const TimeContext*> g_timeContext{nullptr};

int32_t TimeNominalFps(int32_t rateCode)
{
    return rateCode == 4 ? 25 : (rateCode == 5 || rateCode == 7) ? 24 : 30;
}

// 30-frame drop-frame timecode: frame numbers 0 and 1 are skipped at the start of every
// minute except each tenth.
constexpr int64_t kDropFramesPer10Minutes = 17982;
constexpr int64_t kDropFramesPerMinute = 1798;
} // namespace

void SetTimeContext(const TimeContext* context)
{
    g_timeContext.store(context, std::memory_order_release);
}

const TimeContext& GetTimeContext()
{
    const TimeContext* context = g_timeContext.load(std::memory_order_acquire);
    return context ? *context : g_defaultTimeContext;
}

SmpteTime TimeContext::MillisecondsToSmpte(double ms, int32_t rateCode, bool round) const
{
    int64_t fps = TimeNominalFps(rateCode);
    if (rateCode == 6 || rateCode == 7) ms = ms * 1000.0 / 1001.0;
    if (ms < 0) ms = 0;
    double exact = ms * double(fps) / 1000.0;
    int64_t n =
        round ? timeunits_detail::TruncToInt64(exact + 0.5) : timeunits_detail::TruncToInt64(exact + 0.001);
    if (rateCode == 3)
    {
        int64_t tens = n / kDropFramesPer10Minutes;
        int64_t rest = n % kDropFramesPer10Minutes;
        n += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / kDropFramesPerMinute) : 0);
    }
    SmpteTime t{};
    t.frames = static_cast<uint16_t>(n % fps);
    t.seconds = static_cast<uint8_t>((n / fps) % 60);
    t.minutes = static_cast<uint8_t>((n / (fps * 60)) % 60);
    t.hours = static_cast<uint8_t>(n / (fps * 3600));
    return t;
}

double TimeContext::SmpteToMilliseconds(const SmpteTime& time, int32_t rateCode) const
{
    double frameMs = (rateCode == 2 || rateCode == 3 || rateCode == 6) ? 1000.0 / 30.0
                     : rateCode == 4                                   ? 40.0
                                                                       : 1000.0 / 24.0;
    if (rateCode == 3)
    {
        int64_t totalMinutes = 60 * int64_t(time.hours) + time.minutes;
        int64_t n = 108000 * int64_t(time.hours) + 1800 * int64_t(time.minutes) + 30 * int64_t(time.seconds) +
                    time.frames - 2 * (totalMinutes - totalMinutes / 10);
        return double(n) * frameMs;
    }
    double ms =
        ((double(time.hours) * 60.0 + time.minutes) * 60.0 + time.seconds) * 1000.0 + time.frames * frameMs;
    if (rateCode == 6 || rateCode == 7) ms *= 1.001;
    return ms;
}

timeunits_detail::TimeSignature timeunits_detail::SignatureOf(const TimeProject* project)
{
    timeunits_detail::TimeSignature s;
    if (!project) return s;
    s.numerator = project->numerator <= 0 ? 1 : project->numerator;
    s.denominator = project->denominator <= 0 ? 1 : project->denominator;
    s.tempo = project->tempo <= 1.0 ? 120.0 : project->tempo;
    s.ticks = project->ticksPerBeat <= 0 ? 384 : project->ticksPerBeat;
    return s;
}

// ---- plain conversions -------------------------------------------------------------------

double SamplesPerBars(double bars, double tempo, int32_t rate, int32_t numerator, int32_t denominator)
{
    if (rate == 0) rate = 44100;
    if (tempo < 1.0) tempo = 120.0;
    if (numerator < 1) numerator = 4;
    if (denominator < 1) denominator = 4;
    return double(rate) / (tempo / (60.0 * numerator) * denominator / 4.0) * bars;
}

double SamplesPerBarsOfProject(const TimeProject* project, double bars)
{
    if (!project) return 0.0;
    return SamplesPerBars(bars, project->tempo, timeunits_detail::RateOf(project, 0), project->numerator,
                          project->denominator);
}

double SamplesPerBeat(double tempo, int32_t rate)
{
    if (tempo == 0.0) tempo = 120.0;
    return double(rate) / (tempo / 60.0);
}

double SamplesToBarsAtTempo(double samples, double tempo, int32_t rate, int32_t numerator,
                            int32_t denominator)
{
    return samples / SamplesPerBars(1.0, tempo, rate, numerator, denominator);
}

double SamplesToBeatsAtTempo(double samples, double tempo, int32_t rate)
{
    return samples / SamplesPerBeat(tempo, rate);
}

double BeatsToSamples(double beats, double tempo, int32_t rate)
{
    return SamplesPerBeat(tempo, rate) * beats;
}

int64_t MsToSamplesAtRateI(int32_t rate, int32_t ms)
{
    return rate == 0 ? 1 : timeunits_detail::TruncToInt64(double(rate) * ms * 0.001);
}

int64_t MsToSamplesAtRate(int32_t rate, double ms)
{
    return rate == 0 ? 1 : timeunits_detail::TruncToInt64(double(rate) * ms * 0.001);
}

int64_t MsToSamples(const TimeProject* project, int32_t ms)
{
    return project ? timeunits_detail::TruncToInt64(double(timeunits_detail::RateOf(project, 0)) * ms * 0.001)
                   : 0;
}

int64_t MsToSamplesExact(const TimeProject* project, uint32_t ms)
{
    return project ? int64_t(ms) * timeunits_detail::RateOf(project, 0) / 1000 : 0;
}

int64_t MsToSamplesD(const TimeProject* project, double ms)
{
    return project ? timeunits_detail::TruncToInt64(double(timeunits_detail::RateOf(project, 0)) * ms * 0.001)
                   : 0;
}

double MsToSamplesOfProjectD(const TimeProject* project, double ms)
{
    return project ? timeunits_detail::RateOf(project, 0) * ms * 0.001 : 0.0;
}

int32_t SamplesToMsAtRate(int32_t rate, int64_t samples)
{
    return timeunits_detail::TruncToInt32(double(samples) * 1000.0 / timeunits_detail::RateOf(nullptr, rate) +
                                          0.5);
}

int32_t SamplesToMsI(const TimeProject* project, int32_t samples)
{
    return timeunits_detail::TruncToInt32(double(samples) * 1000.0 / timeunits_detail::RateOf(project, 0) +
                                          0.5);
}

int32_t SamplesToMsRounded(const TimeProject* project, double samples)
{
    return timeunits_detail::TruncToInt32(samples * 1000.0 / timeunits_detail::RateOf(project, 0) + 0.5);
}

int32_t SamplesToMs(const TimeProject* project, int64_t samples)
{
    return timeunits_detail::TruncToInt32(double(samples) * 1000.0 / timeunits_detail::RateOf(project, 0) +
                                          0.5);
}

double SamplesToMsD(const TimeProject* project, double samples)
{
    return samples * 1000.0 / timeunits_detail::RateOf(project, 0);
}

double SamplesToMsAtRateD(int32_t rate, double samples)
{
    return samples * 1000.0 / timeunits_detail::RateOf(nullptr, rate);
}

// ---- video frames ------------------------------------------------------------------------

double SamplesToVideoFrames(const TimeProject* project, int64_t position, int32_t rate)
{
    const TimeContext& context = GetTimeContext();
    double r = context.OldFeetAndFramesMeasurement() != 0 ? 15.0
               : context.SyncStandard() == 3              ? 29.97003
                                                          : double(context.SyncFrameRate());
    return double(position) / timeunits_detail::RateOf(project, rate) * r;
}

int64_t VideoFramesToSamples(const TimeProject* project, double frames)
{
    const TimeContext& context = GetTimeContext();
    double rate = project ? timeunits_detail::RateOf(project, 0) : context.VideoCacheSampleRate();
    double frameRate = project ? project->videoFrameRate : context.VideoCacheFrameRate();
    return frameRate > 0.0 ? timeunits_detail::TruncToInt64(frames * rate / frameRate) : 0;
}

int64_t VideoFramesOfUnitToSamples(const TimeProject* project, double frames)
{
    int32_t fps = FramesPerSecondOfUnit(project ? project->displayUnit : TimeUnitSamples);
    return fps > 0 ? timeunits_detail::TruncToInt64(timeunits_detail::RateOf(project, 0) * frames / fps) : 0;
}

double SamplesToVideoFramesOfProject(const TimeProject* project, int64_t position)
{
    return project ? double(position) / timeunits_detail::RateOf(project, 0) * project->videoFrameRate : 0.0;
}

int64_t SamplesToVideoFramesRounded(const TimeProject* project, int64_t position)
{
    return timeunits_detail::TruncToInt64(std::floor(SamplesToVideoFramesOfProject(project, position) + 0.5));
}

double MsToVideoFrames(const TimeProject* project, double ms)
{
    if (!project) return -1.0;
    if (project->isVirtual) return project->videoFrameRate * ms / 1000.0;
    if (project->videoReaderFrameRate > 0.0) return project->videoReaderFrameRate * ms / 1000.0;
    return -1.0;
}

// ---- musical conversions ------------------------------------------------------------------

namespace
{
const TimeTempoMap* TimeActiveTempoMap(const TimeProject* project)
{
    return project && project->tempoMap && project->tempoMap->HasActiveTempoMarker() ? project->tempoMap
                                                                                     : nullptr;
}
} // namespace

double SamplesToMusicalTime(const TimeProject* project, double position, int32_t flags, int32_t rate)
{
    rate = timeunits_detail::RateOf(project, rate);
    bool quarters = flags & kMusicalQuarters;
    if (const TimeTempoMap* map = TimeActiveTempoMap(project))
        return map->SamplesToMusical(position, quarters, rate, nullptr);
    timeunits_detail::TimeSignature s = timeunits_detail::SignatureOf(project);
    return quarters ? position / SamplesPerBeat(s.tempo, rate)
                    : position / SamplesPerBars(1.0, s.tempo, rate, s.numerator, s.denominator);
}

double SamplesToQuarterNotes(const TimeProject* project, double position)
{
    return SamplesToMusicalTime(project, position, kMusicalQuarters, 0);
}

double MusicalTimeToSamples(const TimeProject* project, double value, int32_t flags)
{
    bool quarters = flags & kMusicalQuarters;
    if (const TimeTempoMap* map = TimeActiveTempoMap(project)) return map->MusicalToSamples(value, quarters);
    timeunits_detail::TimeSignature s = timeunits_detail::SignatureOf(project);
    int32_t rate = timeunits_detail::RateOf(project, 0);
    return quarters ? value * SamplesPerBeat(s.tempo, rate)
                    : value * SamplesPerBars(1.0, s.tempo, rate, s.numerator, s.denominator);
}

double QuarterNotesToSamples(const TimeProject* project, double quarters)
{
    return MusicalTimeToSamples(project, quarters, kMusicalQuarters);
}

double BarsToQuarterNotes(const TimeProject* project, double bars, int32_t* numerator, int32_t* denominator)
{
    if (const TimeTempoMap* map = TimeActiveTempoMap(project))
        return map->BarsToQuarters(bars, numerator, denominator);
    timeunits_detail::TimeSignature s = timeunits_detail::SignatureOf(project);
    if (numerator) *numerator = s.numerator;
    if (denominator) *denominator = s.denominator;
    return bars * s.numerator * 4.0 / s.denominator;
}

double QuarterNotesToBars(const TimeProject* project, double quarters, int32_t* numerator,
                          int32_t* denominator)
{
    if (const TimeTempoMap* map = TimeActiveTempoMap(project))
        return map->QuartersToBars(quarters, numerator, denominator);
    timeunits_detail::TimeSignature s = timeunits_detail::SignatureOf(project);
    if (numerator) *numerator = s.numerator;
    if (denominator) *denominator = s.denominator;
    return quarters * s.denominator / 4.0 / s.numerator;
}

namespace
{
double TimeRoundTo128th(double q)
{
    return std::floor(q * 128.0 + 0.5) / 128.0;
}
// Bar positions a hair below a whole bar count as that bar (floating error of the conversions).
double TimeFloorBars(double bars)
{
    return std::floor(bars + 1e-9);
}
} // namespace

double BarStartInQuarters(double quarters, const TimeProject* project, int32_t* numerator,
                          int32_t* denominator)
{
    double bars = QuarterNotesToBars(project, quarters, nullptr, nullptr);
    return TimeRoundTo128th(BarsToQuarterNotes(project, TimeFloorBars(bars), numerator, denominator));
}

double NextBarStartInQuarters(double quarters, const TimeProject* project, int32_t* numerator,
                              int32_t* denominator)
{
    double bars = QuarterNotesToBars(project, quarters, nullptr, nullptr);
    return TimeRoundTo128th(BarsToQuarterNotes(project, TimeFloorBars(bars) + 1.0, numerator, denominator));
}

namespace
{
// The nearer of the grid lines below and above `value` on a grid of `step` from `origin`;
// the earlier one on a tie.
double TimeNearestGridLine(double value, double origin, double step)
{
    double below = origin + std::floor((value - origin) / step) * step;
    double above = origin + std::ceil((value - origin) / step) * step;
    return (above - value) < (value - below) ? above : below;
}

int64_t TimeSamplesOfQuarters(const TimeProject* project, double quarters)
{
    return timeunits_detail::TruncToInt64(std::floor(QuarterNotesToSamples(project, quarters) + 0.5));
}
} // namespace

int64_t SnapToMusicalGrid(int64_t position, const TimeProject* project, double gridQuarters, int32_t steps)
{
    double q = std::floor(SamplesToQuarterNotes(project, double(position)) * 960.0 + 0.5) / 960.0;
    int32_t numerator = 4, denominator = 4;
    double barStart = BarStartInQuarters(q, project, &numerator, &denominator);
    auto gridOf = [gridQuarters](int32_t d) {
        return gridQuarters <= 0.0 ? 1.0 : gridQuarters == 1.0 ? 4.0 / d : gridQuarters;
    };
    double grid = gridOf(denominator);
    if (steps != 0)
    {
        if (steps < 0 && q - barStart < grid && barStart > 0.0)
        {
            // Stepping back from the first cell of a bar works on the previous bar's grid.
            barStart = BarStartInQuarters(barStart - 1.0 / 128.0, project, &numerator, &denominator);
            grid = gridOf(denominator);
        }
        q += steps * grid;
    }
    return TimeSamplesOfQuarters(project, TimeNearestGridLine(q, barStart, grid));
}

int64_t SnapToBars(int64_t position, const TimeProject* project, int32_t barsPerStep, int32_t steps)
{
    double k = barsPerStep <= 0 ? 1.0 : double(barsPerStep);
    double q = std::floor(SamplesToQuarterNotes(project, double(position)) * 960.0 + 0.5) / 960.0;
    double bars = QuarterNotesToBars(project, q, nullptr, nullptr) + steps * k;
    double line = TimeNearestGridLine(bars, 0.0, k);
    return TimeSamplesOfQuarters(project, BarsToQuarterNotes(project, line, nullptr, nullptr));
}
