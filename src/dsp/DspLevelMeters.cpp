#include "dsp/DspLevelMeters.h"

#include "osal/SampleConvert.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace halmora
{
namespace
{
std::atomic<float> g_lastInputLevel{-200.0f};
std::atomic<float> g_lastOutputLevel{-200.0f};
std::atomic<float> g_lastGainReduction{0.0f};

constexpr COLORREF kMeterGrey = RGB(160, 160, 160);
constexpr COLORREF kMeterGreen = RGB(0, 255, 0);
constexpr COLORREF kMeterYellow = RGB(255, 255, 0);
constexpr COLORREF kMeterRed = RGB(255, 0, 0);
constexpr COLORREF kMeterOverPeak = RGB(200, 0, 100);
constexpr COLORREF kMeterDarkGreen = RGB(0, 128, 0);
constexpr COLORREF kMeterTeal = RGB(0, 128, 128);

int32_t MeterWidth(const DspLevelMeter& m) { return m.width ? m.width : 10; }
int32_t MeterHeight(const DspLevelMeter& m) { return m.height ? m.height : 100; }

void FillBox(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, COLORREF colour)
{
    if (right <= left || bottom <= top)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// A box of w x h inner pixels with a sunken one-pixel edge (black left and top, white right
// and bottom), grey inside.
void SunkenBox(HDC dc, int32_t w, int32_t h)
{
    FillBox(dc, 0, 0, w + 2, h + 2, kMeterGrey);
    FillBox(dc, 0, 0, w + 2, 1, RGB(0, 0, 0));
    FillBox(dc, 0, 0, 1, h + 2, RGB(0, 0, 0));
    FillBox(dc, 0, h + 1, w + 2, h + 2, RGB(255, 255, 255));
    FillBox(dc, w + 1, 0, w + 2, h + 2, RGB(255, 255, 255));
}

// The inner row at `percent` of the height above the bottom (inner rows 1..h).
int32_t RowAt(int32_t h, double percent)
{
    const double p = std::clamp(percent, 0.0, 100.0);
    return h + 1 - static_cast<int32_t>(h * p / 100.0);
}

void SpanBetween(HDC dc, int32_t w, int32_t h, double fromPercent, double toPercent, COLORREF colour)
{
    FillBox(dc, 1, RowAt(h, toPercent), w + 1, RowAt(h, fromPercent), colour);
}

void Mark(HDC dc, int32_t w, int32_t h, double percent, COLORREF colour)
{
    const int32_t top = RowAt(h, percent);
    FillBox(dc, 1, std::max(1, top), w + 1, std::min(h + 1, top + 4), colour);
}

// Draws through an off-screen bitmap that is copied into place in one step.
template <typename Paint>
void DrawOffscreen(HDC dc, int32_t left, int32_t top, int32_t w, int32_t h, Paint paint)
{
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    if (memory && bitmap)
    {
        HGDIOBJ old = SelectObject(memory, bitmap);
        paint(memory);
        BitBlt(dc, left, top, w, h, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
}

void StoreLevel(DspLevelMeter* meter, HDC dc, float level, uint32_t flags, int32_t clipMode, float* levelOut)
{
    if (levelOut)
        *levelOut = level;
    else
        (flags & kDspMeterInput ? g_lastInputLevel : g_lastOutputLevel).store(level, std::memory_order_relaxed);
    if (dc && !(flags & kDspMeterStoreOnly))
        DspDrawLevelMeter(dc, meter, level, flags, clipMode);
    else if (meter)
        meter->peakHold = level;
}

bool MeterWanted(const DspLevelMeter* meter, uint32_t flags)
{
    return (flags & kDspMeterStoreOnly) || (meter && meter->x != 0);
}
} // namespace

void DspMeterFloatBlock(HDC dc, DspLevelMeter* meter, const float* samples, int32_t count, uint32_t flags,
                        float* levelOut)
{
    if (!MeterWanted(meter, flags) || !samples)
        return;
    float level = 20.0f * std::log10(PeakOfFloatBlock(samples, count));
    level = std::min(level, (flags & kDspMeterClipAtZero) ? 0.0f : 2.0f);
    StoreLevel(meter, dc, level, flags, (flags & kDspMeterClipAtZero) ? 0 : 1, levelOut);
}

void DspMeterShortBlock(HDC dc, DspLevelMeter* meter, const int16_t* samples, int32_t count, uint32_t flags,
                        float* levelOut)
{
    if (!MeterWanted(meter, flags) || !samples)
        return;
    const int32_t peak = std::min(PeakOfInt16Block(samples, count), 32767);
    const float level = 20.0f * std::log10(static_cast<float>(peak) / 32767.0f);
    StoreLevel(meter, dc, level, flags, 0, levelOut);
}

void DspDrawLevelMeter(HDC dc, DspLevelMeter* meter, float L, uint32_t flags, int32_t clipMode)
{
    if (!dc || !meter)
        return;
    const int32_t w = MeterWidth(*meter), h = MeterHeight(*meter);
    const float c = clipMode == 1 ? 0.01f : 0.0f;
    const bool clipShown = (flags & kDspMeterClipAtZero) != 0;
    meter->peakHold = std::max(meter->peakHold, L);
    const float hold = meter->peakHold;
    auto secondScale = [](float db) { return (db + 10.0) * 3.333 + 56.0; };
    DrawOffscreen(dc, meter->x - w - 1, meter->y - h - 1, w + 2, h + 2, [&](HDC m) {
        SunkenBox(m, w, h);
        if (L > -70.0f)
            SpanBetween(m, w, h, 0.0, L + 68.0, kMeterGreen);
        if (L > -10.0f)
            SpanBetween(m, w, h, 60.0, secondScale(L), kMeterYellow);
        if (clipShown && L >= c)
            SpanBetween(m, w, h, 90.0, 100.0, kMeterRed);
        if (hold > -60.0f && hold < -10.0f)
            Mark(m, w, h, hold + 68.0, kMeterGreen);
        else if (hold >= -10.0f && hold < c)
            Mark(m, w, h, secondScale(hold), kMeterYellow);
        else if (hold >= c)
        {
            if (clipShown)
                SpanBetween(m, w, h, 90.0, 100.0, kMeterRed);
            else
                Mark(m, w, h, secondScale(hold), kMeterOverPeak);
        }
    });
}

void DspDrawGainReductionMeter(HDC dc, DspLevelMeter* meter, float value, uint32_t flags, float* valueInOut)
{
    if (flags & kDspMeterStoreOnly)
    {
        if (valueInOut)
            *valueInOut = 2.0f * value;
        else
            g_lastGainReduction.store(2.0f * value, std::memory_order_relaxed);
        if (meter)
            meter->peakHold = 2.0f * value;
        return;
    }
    if (flags & kDspMeterUseStored)
        value = (valueInOut ? *valueInOut : g_lastGainReduction.load(std::memory_order_relaxed)) / 2.0f;
    if (!dc || !meter)
        return;
    const int32_t w = MeterWidth(*meter), h = MeterHeight(*meter) + 6;
    const double bar = std::clamp(2.0 * value, -53.0, 53.0);
    DrawOffscreen(dc, meter->x - w - 1, meter->y - h - 1, w + 2, h + 2, [&](HDC m) {
        SunkenBox(m, w, h);
        const double zero = 53.0;
        SpanBetween(m, w, h, std::min(zero, zero + bar), std::max(zero, zero + bar), kMeterDarkGreen);
        if (bar > 41.0)
            SpanBetween(m, w, h, zero + 41.0, zero + bar, kMeterTeal);
        else if (bar < -41.0)
            SpanBetween(m, w, h, zero + bar, zero - 41.0, kMeterTeal);
    });
}

float DspLastMeterLevel(bool input)
{
    return (input ? g_lastInputLevel : g_lastOutputLevel).load(std::memory_order_relaxed);
}

float DspLastGainReduction() { return g_lastGainReduction.load(std::memory_order_relaxed); }
} // namespace halmora
