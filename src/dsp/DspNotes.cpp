#include "dsp/DspNotes.h"

#include "model/store/FileNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace halmora
{
namespace
{
int32_t FloorModulo12(int64_t n) { return static_cast<int32_t>(((n % 12) + 12) % 12); }

// Linear (base 1) mapping from offset over scale.
void SetLinearMapping(AxisMapping* map, double offset, double scale)
{
    map->base = 1.0;
    map->logBase = 1.0;
    map->scale = scale;
    map->offset = offset;
}
} // namespace

void NoteInfo_Clear(NoteInfo* note)
{
    if (!note)
        return;
    note->letter = 0;
    note->sharp = 0;
    note->octave = 0;
    note->semitone = 0;
    note->cents = 0.0;
    note->frequency = 0.0;
    note->note = -1;
}

void NoteInfo_FromNote(NoteInfo* note, int32_t octave, int32_t noteIndex, double reference)
{
    if (!note)
        return;
    note->reference = reference;
    NoteInfo_SetSemitone(note, noteIndex + 12 * octave - 36, 0.0);
}

void NoteInfo_FromFrequency(NoteInfo* note, double frequency, double reference)
{
    if (!note)
        return;
    note->reference = reference;
    if (frequency > 0.0 && reference > 0.0)
    {
        const double s = 12.0 * std::log10(frequency / reference) / std::log10(2.0);
        const double n = std::floor(s + 0.5);
        NoteInfo_SetSemitone(note, static_cast<int32_t>(n), (s - n) * 100.0);
        return;
    }
    NoteInfo_Clear(note);
    note->frequency = frequency;
}

void NoteInfo_SetSemitone(NoteInfo* note, int32_t n, double cents)
{
    if (!note)
        return;
    const double semitone = std::floor(n + cents / 100.0 + 0.5);
    note->semitone = static_cast<int32_t>(semitone);
    note->cents = (cents + 50.0) - 100.0 * std::floor((cents + 50.0) / 100.0) - 50.0;
    note->frequency = note->reference * std::pow(2.0, (semitone + note->cents / 100.0) / 12.0);
    note->octave = 3 + static_cast<int32_t>(std::floor(semitone / 12.0));
    note->note = static_cast<int32_t>(std::floor(semitone - 12.0 * std::floor(semitone / 12.0) + 0.5));
    static const char kLetters[12] = {'A', 'A', 'B', 'C', 'C', 'D', 'D', 'E', 'F', 'F', 'G', 'G'};
    static const char kSharps[12] = {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1};
    const int32_t index = std::clamp(note->note, 0, 11);
    note->letter = kLetters[index];
    note->sharp = kSharps[index];
    if (index == 2 && IsGermanUserLanguage())
        note->letter = 'H';
}

void DspFormatNoteName(char* text, int32_t textSize, double frequency, double reference, uint32_t flags,
                       int32_t* centsOut)
{
    if (!text || textSize < 1)
        return;
    text[0] = 0;
    if (frequency <= 0.0 || reference <= 0.0)
        return;
    const auto s = static_cast<float>(12.0 * std::log10(static_cast<float>(frequency / reference)) / std::log10(2.0));
    const double n = std::floor(static_cast<double>(s) + 0.5);
    // A modulo that stays 0..11 for every note: notes far below the reference used to index
    // the names with a negative number.
    const int32_t index = FloorModulo12(static_cast<int64_t>(n));
    int64_t octave = static_cast<int64_t>(std::floor((static_cast<double>(s) + 0.5) / 12.0)) + 3;
    if (index >= 3) // C .. G sharp: this octave count changes at each C
        ++octave;
    int32_t cents = 0;
    if ((flags & kNoteNameWithCents) || centsOut)
    {
        cents = static_cast<int32_t>(std::floor((s - n) * 100.0 + 0.5));
        if (centsOut)
            *centsOut = cents;
    }
    static const char* const kNames[12] = {" A", "A#", " B", " C", "C#", " D", "D#", " E", " F", "F#", " G", "G#"};
    if (flags & kNoteNameWithCents)
        std::snprintf(text, static_cast<size_t>(textSize), "%s%lld %d", kNames[index], static_cast<long long>(octave),
                      cents);
    else
        std::snprintf(text, static_cast<size_t>(textSize), "%s%lld", kNames[index], static_cast<long long>(octave));
}

void AxisMapping_Init(AxisMapping* map)
{
    if (map)
        *map = AxisMapping{};
}

int32_t AxisMapping_Set(AxisMapping* map, double a, double b, double c, double d, double e)
{
    if (!map)
        return 1;
    map->start = d;
    map->end = e;
    map->range = e - d;
    if (d >= e)
    {
        // An empty screen range used to leave range 0 (or negative) and divide by it: it maps
        // onto one pixel instead.
        map->end = d + 1.0;
        map->range = 1.0;
    }
    const double bp = b - a, cp = c - a;
    if (std::fabs(bp - cp) < 1e-6)
    {
        SetLinearMapping(map, 0.0, 1.0);
        map->offset = 0.0;
        return 1;
    }
    if (std::fabs(bp - cp / 2.0) < 1e-6 || std::fabs(cp) < 1e-12 || std::fabs(bp) < 1e-12)
    {
        // Linear; also where the logarithmic form would divide by zero (an empty value range,
        // or the middle value on the minimum).
        SetLinearMapping(map, a, std::fabs(cp) < 1e-12 ? 1.0 : cp);
        return 1;
    }
    const double g = bp / cp;
    const double base = ((1.0 + g) / g) * ((1.0 + g) / g);
    if (!std::isfinite(base) || std::fabs(base - 1.0) < 1e-9 || base <= 0.0)
    {
        SetLinearMapping(map, a, cp);
        return 1;
    }
    map->base = base;
    map->logBase = std::log10(base);
    map->scale = cp / (base - 1.0);
    map->offset = a;
    return 1;
}

double AxisMapping_ToValue(const AxisMapping* map, double x)
{
    if (!map || map->range == 0.0)
        return 0.0;
    const double p = (x - map->start) / map->range;
    if (std::fabs(map->base - 1.0) < 1e-6)
        return map->offset + p * map->scale;
    return map->offset + (std::pow(map->base, p) - 1.0) * map->scale;
}

double AxisMapping_ToPosition(const AxisMapping* map, double v)
{
    if (!map || map->scale == 0.0)
        return map ? map->start : 0.0;
    double q = (v - map->offset) / map->scale;
    if (q <= 0.0)
        q = 0.0;
    else if (!(std::fabs(map->logBase) < 1e-6 || std::fabs(map->logBase - 1.0) < 1e-6))
        q = std::log10(q + 1.0) / map->logBase;
    return q * map->range + map->start;
}

double CurveToParam(double v, double lo, double hi, double curveMin, double curveMax)
{
    if (lo >= hi)
        return 0.0;
    const double t = curveMin < curveMax ? (v - curveMin) / (curveMax - curveMin) : v / 32767.0 + 0.5;
    return t * (hi - lo) + lo;
}

double ParamToCurve(double v, double lo, double hi, double curveMin, double curveMax)
{
    if (lo >= hi)
        return 0.0;
    const double t = (v - lo) / (hi - lo);
    return curveMin < curveMax ? t * (curveMax - curveMin) + curveMin : (t - 0.5) * 32767.0;
}

float CurveToParamF(float v, float lo, float hi, float curveMin, float curveMax)
{
    if (lo >= hi)
        return 0.0f;
    const float t = curveMin < curveMax ? (v - curveMin) / (curveMax - curveMin) : v * (1.0f / 32768.0f) + 0.5f;
    return t * (hi - lo) + lo;
}

float ParamToCurveF(float v, float lo, float hi, float curveMin, float curveMax)
{
    if (lo >= hi)
        return 0.0f;
    const float t = (v - lo) / (hi - lo);
    const float r = curveMin < curveMax ? t * (curveMax - curveMin) + curveMin : (t - 0.5f) * 32767.0f;
    return std::floor(r + 0.5f);
}

int32_t DspClipLine(const RECT* rect, double x1, double y1, double x2, double y2, POINT* startOut, POINT* endOut)
{
    if (!rect || !startOut || !endOut)
        return 0;
    const auto round = [](double v) { return static_cast<LONG>(v + 0.5); };
    POINT a{round(x1), round(y1)}, b{round(x2), round(y2)};
    *startOut = a;
    *endOut = b;
    const LONG left = std::min(rect->left, rect->right), right = std::max(rect->left, rect->right);
    const LONG top = std::min(rect->top, rect->bottom), bottom = std::max(rect->top, rect->bottom);
    auto inside = [&](const POINT& p) { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; };
    const bool aIn = inside(a), bIn = inside(b);
    if (aIn && bIn)
        return 1;
    const double dx = static_cast<double>(b.x - a.x);
    const double k = std::fabs(dx) < 1e-12 ? 0.0 : static_cast<double>(b.y - a.y) / dx;
    auto yAt = [&](double x) { return a.y + k * (x - a.x); };
    auto xAt = [&](double y) { return k == 0.0 ? static_cast<double>(a.x) : a.x + (y - a.y) / k; };
    if (!aIn && !bIn)
    {
        const bool sameSide = (a.x < left && b.x < left) || (a.x > right && b.x > right) ||
                              (a.y < top && b.y < top) || (a.y > bottom && b.y > bottom);
        if (sameSide || left >= right || top >= bottom || b.x < a.x)
            return 0;
        std::vector<std::pair<double, double>> hits;
        if (k != 0.0)
            for (const LONG edge : {top, bottom})
            {
                const double x = xAt(edge);
                if (x >= left && x <= right)
                    hits.emplace_back(x, edge);
            }
        if (std::fabs(dx) >= 1e-12)
            for (const LONG edge : {left, right})
            {
                const double y = yAt(edge);
                if (y >= top && y <= bottom)
                    hits.emplace_back(edge, y);
            }
        if (hits.size() != 2)
            return 0;
        if (hits[1].first < hits[0].first)
            std::swap(hits[0], hits[1]);
        *startOut = POINT{round(hits[0].first), round(hits[0].second)};
        *endOut = POINT{round(hits[1].first), round(hits[1].second)};
        return 1;
    }
    if (!(left < right && top < bottom && a.x <= b.x))
        return 0;
    POINT& moved = aIn ? *endOut : *startOut;
    const POINT from = moved;
    if (a.x == b.x)
    {
        moved.y = std::abs(from.y - top) < std::abs(from.y - bottom) ? top : bottom;
        return 1;
    }
    double x = aIn ? std::min<double>(from.x, right) : std::max<double>(from.x, left);
    double y = yAt(x);
    if (y < top || y > bottom)
    {
        y = y < top ? top : bottom;
        if (k != 0.0)
            x = xAt(y);
    }
    moved = POINT{round(x), round(y)};
    return 1;
}
} // namespace halmora
