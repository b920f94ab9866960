#include "arranger/GridSteps.h"

#include "model/records/ProjektInfo.h"
#include "model/tempo/ProjektTimeUnits.h"
#include "osal/TimeUnits.h"

#include <cmath>
#include <cstring>

namespace
{
GridStepTable g_gridTable;

int32_t GsRate(const ProjektInfo* p) { return p && p->pi_SampleRate > 0 ? p->pi_SampleRate : 44100; }
double GsTempo(const ProjektInfo* p) { return p && p->pi_Tempo > 1.0 ? p->pi_Tempo : 120.0; }

// Seconds-based steps of the timecode units: a sixth (or fifth) of a second below 1 s, a
// third (or fifth) below 4 s, whole seconds above; one frame below a quarter second.
double GsTimecodeStep(double seconds, double fps, double fine, double medium)
{
    if (seconds < 0.25)
        return 1.0 / fps;
    if (seconds < 1.0)
        return RoundToNiceStep(seconds * fine, false) / fine;
    if (seconds < 4.0)
        return RoundToNiceStep(seconds * medium, false) / medium;
    return RoundToNiceStep(seconds, false);
}

bool GsTableUnit(int32_t unit)
{
    return unit == 2 || unit == 3 || unit == 6 || unit == 9 || (unit >= 12 && unit <= 16) || unit == 20;
}
} // namespace

double RoundToNiceStep(double value, bool fiveRule)
{
    if (!(value > 0.0))
        return 1.0;
    double power = 1.0;
    double d = std::floor(value);
    while (d > 9.0)
    {
        d = std::floor(d / 10.0);
        power *= 10.0;
    }
    double nice;
    if (d <= 1.0)
        nice = 1.0;
    else if (d > 4.0 || fiveRule)
        nice = 5.0;
    else
        nice = 2.0;
    return nice * power;
}

int64_t GridStepForUnit(ProjektInfo* projekt, int64_t span, double* step, int32_t unit)
{
    const double rate = GsRate(projekt);
    const double s = static_cast<double>(span);
    double samples;
    switch (unit)
    {
    case 1: samples = RoundToNiceStep(s, true); break;
    case 2: samples = RoundToNiceStep(s * 1000.0 / rate, true) * rate / 1000.0; break;
    case 3:
    case 13: samples = GsTimecodeStep(s / rate, 25.0, 5.0, 5.0) * rate; break;
    case 6: samples = rate * 60.0 / GsTempo(projekt); break;
    case 7: samples = RoundToNiceStep(s * 75.0 / rate, true) * rate / 75.0; break;
    case 9:
    {
        const double fps = FramesPerSecondOfUnit(9);
        samples = RoundToNiceStep(s * fps / rate, true) * rate / fps;
        break;
    }
    case 10:
    case 11:
    {
        // Feet of 40 (16 mm) or 16 (35 mm) frames.
        const double fps = FramesPerSecondOfUnit(unit);
        const double perFoot = unit == 10 ? 40.0 : 16.0;
        samples = RoundToNiceStep(s * fps / rate / perFoot, true) * perFoot * rate / fps;
        break;
    }
    case 12: samples = GsTimecodeStep(s / rate, 24.0, 6.0, 3.0) * rate; break;
    case 16: samples = GsTimecodeStep(s / rate, 30.0, 6.0, 3.0) * rate; break;
    case 20: samples = GsTimecodeStep(s / rate, 24000.0 / 1001.0, 6.0, 3.0) * rate; break;
    case 14:
    case 15:
    {
        const double fps = 30000.0 / 1001.0;
        samples = RoundToNiceStep(s * fps / rate, true) * rate / fps;
        break;
    }
    case 17: samples = RoundToNiceStep(s / rate, true) * rate; break;
    default: samples = s; break;
    }
    if (step)
        *step = samples;
    return static_cast<int64_t>(std::llround(samples));
}

const GridStepTable& BuildGridStepTables(ProjektInfo* projekt)
{
    for (auto& row : g_gridTable)
        for (double& v : row)
            v = kGridNoStep;
    int32_t i = 0;
    for (double power = 1.0; i < 18; power *= 10.0)
        for (double m : {1.0, 2.0, 5.0})
        {
            g_gridTable[1][i] = g_gridTable[2][i] = m * power;
            ++i;
        }
    if (projekt && projekt->pi_VideoFrameRate <= 0.0)
        projekt->pi_VideoFrameRate = 25.0;
    const double frameRate = projekt ? projekt->pi_VideoFrameRate : 25.0;
    const double f = 1000.0 / frameRate;
    const double frames[18] = {f,      2 * f,   5 * f,   1000,     2000,     5000,     10000,     30000,     60000,
                               120000, 300000,  600000,  3600000,  7200000,  18000000, 36000000,  72000000,  180000000};
    for (int32_t row : {3, 9, 12, 13, 14, 15, 16})
        for (int32_t k = 0; k < 18; ++k)
            g_gridTable[row][k] = frames[k];
    const double b = 240000.0 / GsTempo(projekt);
    const double bars[13] = {b / 16, b / 8, b / 4, b / 2, b, 2 * b, 4 * b, 8 * b, 16 * b, 32 * b, 64 * b, 256 * b, 512 * b};
    for (int32_t k = 0; k < 13; ++k)
        g_gridTable[6][k] = bars[k];
    return g_gridTable;
}

double GridStepByIndex(ProjektInfo* projekt, int32_t index)
{
    const GridStepTable& table = BuildGridStepTables(projekt);
    const int32_t unit = projekt ? projekt->pi_TimeUnit : 1;
    if (unit != 1 && !GsTableUnit(unit))
        return -1.0;
    if (index < 0)
        index = 0;
    if (index >= kGridColumns)
        index = kGridColumns - 1;
    return table[unit][index];
}

int64_t GridStepForSpan(ProjektInfo* projekt, int64_t span, int32_t* index)
{
    const GridStepTable& table = BuildGridStepTables(projekt);
    const int32_t unit = projekt ? projekt->pi_TimeUnit : 1;
    const double rate = GsRate(projekt);
    if (unit != 1 && !GsTableUnit(unit))
        return span;
    const double wanted = unit == 1 ? static_cast<double>(span) : static_cast<double>(span) * 1000.0 / rate;
    for (int32_t k = 0; k < kGridColumns; ++k)
        if (table[unit][k] > wanted && table[unit][k] < kGridNoStep)
        {
            if (index)
                *index = k;
            return unit == 1 ? static_cast<int64_t>(table[unit][k])
                             : static_cast<int64_t>(std::llround(table[unit][k] * rate / 1000.0));
        }
    return span;
}

int64_t NextGridPosition(ProjektInfo* projekt, int64_t position, int64_t span)
{
    const GridStepTable& table = BuildGridStepTables(projekt);
    const int32_t unit = projekt ? projekt->pi_TimeUnit : 1;
    if (position == 0 || (unit != 1 && !GsTableUnit(unit)))
        return position;
    const double rate = GsRate(projekt);
    const double scale = unit == 1 ? 1.0 : 1000.0 / rate;
    const double from = static_cast<double>(position) * scale;
    const double to = static_cast<double>(position + span) * scale;
    for (int32_t k = kGridColumns - 1; k >= 0; --k)
    {
        const double s = table[unit][k];
        if (!(s < kGridNoStep))
            continue;
        const double multiple = (std::floor(from / s) + 1.0) * s;
        if (multiple <= to)
            return static_cast<int64_t>(std::llround(multiple / scale));
    }
    return position;
}

uint32_t RankTimeLabel(const char* label, int32_t unit, const char* reference)
{
    if (!label)
        return 0;
    const bool unitOne = unit == 1;
    const bool ranked = unitOne || unit == 2 || unit == 7 || unit == 9 || (unit >= 12 && unit <= 17) || unit == 20;
    if (!ranked)
        return 0;
    const size_t length = std::strlen(label);
    // The one label character that faces the reference's first significant digit gets a hint.
    size_t hintAt = length;
    int hint = 0;
    if (reference && length >= std::strlen(reference))
    {
        const size_t offset = length - std::strlen(reference);
        for (size_t j = offset; j < length; ++j)
        {
            const char r = reference[j - offset];
            if (r >= '1' && r <= '9')
            {
                hintAt = j;
                hint = r == '5' ? 5 : r == '2' ? 2 : 0;
                break;
            }
        }
    }
    uint32_t cost = 0, w = 1;
    int32_t place = 0;
    bool significantBefore = false;
    for (size_t j = 0; j < length; ++j)
    {
        const char c = label[j];
        if (c == ':' || c == '.')
        {
            place = 0;
            continue;
        }
        const int h = j == hintAt ? hint : 0;
        uint32_t k;
        if (c == '0')
            k = 0;
        else if (c == '1')
            k = significantBefore ? 8 : 5;
        else if (unitOne)
        {
            if (c == '5')
                k = h == 2 ? 2 : 1;
            else if (c == '2' || c == '4' || c == '6' || c == '8')
                k = h == 2 ? 1 : 2;
            else
                k = 4;
        }
        else
        {
            const bool first = place == 0;
            switch (c)
            {
            case '2':
            case '4': k = h == 5 ? (first ? 4 : 2) : h == 2 ? 1 : 2; break;
            case '3': k = h == 5 ? (first ? 1 : 4) : h == 2 ? (first ? 2 : 4) : (first ? 1 : 4); break;
            case '5': k = h == 5 ? (first ? 2 : 1) : h == 2 ? (first ? 4 : 2) : (first ? 4 : 1); break;
            case '6':
            case '8': k = h == 5 ? (first ? 4 : 2) : h == 2 ? 1 : 4; break;
            default: k = 4; break;
            }
        }
        if (c != '0')
            significantBefore = true;
        cost += k * w;
        w *= 16;
        ++place;
    }
    return cost;
}
