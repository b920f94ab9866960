// Conversions of a pane's view state between sample positions, values and pixels. They sit in
// every paint and mouse path: no allocation, no lock; only the musical axis reads the tempo map.
#include "model/records/PaneViewState.h"

#include "model/records/ProjektInfo.h"
#include "model/tempo/ProjektTimeUnits.h"
#include "osal/TimeUnits.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace halmora::model::paneview
{
// Truncation toward zero into the pixel range; a view whose range is empty divides by zero
// and would hand the caller a NaN or an infinity, which must not become undefined behaviour.
LONG TruncPixel(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<LONG>::max()))
        return std::numeric_limits<LONG>::max();
    if (value <= double(std::numeric_limits<LONG>::min()))
        return std::numeric_limits<LONG>::min();
    return LONG(value);
}

int64_t TruncSample(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

bool Musical(const PaneViewState& view) { return (view.viewFlags & PVS_MUSICAL_AXIS) && view.projekt; }
} // namespace halmora::model::paneview


// Maps a sample position to its pixel column (the name says the opposite; see the header).
LONG PaneViewState::MapPixelToSample(int64_t sample) const
{
    if (sample <= firstSample)
        return x;
    if (sample > lastSample)
        return x + width;
    if (halmora::model::paneview::Musical(*this))
    {
        ProjektTimeView view(projekt);
        const TimeProject* tp = view.Get();
        const int32_t rate = projekt->pi_SampleRate;
        const double first = SamplesToMusicalTime(tp, double(firstSample), kMusicalQuarters, rate);
        const double last = SamplesToMusicalTime(tp, double(lastSample), kMusicalQuarters, rate);
        if (!(first < last))
            return x;
        const double at = SamplesToMusicalTime(tp, double(sample), kMusicalQuarters, rate);
        return halmora::model::paneview::TruncPixel((at - first) * double(width) / (last - first) + double(x) + 0.5);
    }
    return halmora::model::paneview::TruncPixel(double(sample - firstSample) * double(width) / double(lastSample - firstSample) + double(x)
                      + 0.5);
}

// Maps a pixel column to the sample under it (the name says the opposite; see the header).
int64_t PaneViewState::MapSampleToPixel(LONG pixel) const
{
    int64_t result = firstSample;
    if (width != 0)
    {
        bool done = false;
        if (halmora::model::paneview::Musical(*this))
        {
            ProjektTimeView view(projekt);
            const TimeProject* tp = view.Get();
            const int32_t rate = projekt->pi_SampleRate;
            const double first = SamplesToMusicalTime(tp, double(firstSample), kMusicalQuarters, rate);
            const double last = SamplesToMusicalTime(tp, double(lastSample), kMusicalQuarters, rate);
            if (first < last)
            {
                const double at = first + double(pixel - x) * (last - first) / double(width);
                result = halmora::model::paneview::TruncSample(MusicalTimeToSamples(tp, at, kMusicalQuarters));
                done = true;
            }
        }
        if (!done)
            result = halmora::model::paneview::TruncSample(double(firstSample)
                                 + double(pixel - x) * double(lastSample - firstSample) / double(width));
    }
    if (result < firstSample)
        result = firstSample;
    if (result > lastSample)
        result = lastSample;
    return result;
}

LONG PaneViewState::SampleToPixelClamped(int64_t sample, LONG margin) const
{
    if (sample <= firstSample)
        return x;
    if (sample > lastSample)
        return x + width - margin;
    return halmora::model::paneview::TruncPixel(double(width - margin) * double(sample - firstSample) / double(lastSample - firstSample)
                      + double(x) + 0.5);
}

LONG PaneViewState::SampleToPixelLinear(int64_t sample) const
{
    if (lastSample == firstSample)
        return x;
    return halmora::model::paneview::TruncPixel(double(sample - firstSample) * double(width) / double(lastSample - firstSample) + double(x)
                      + 0.5);
}

LONG PaneViewState::SamplesToPixelsDelta(int64_t samples) const
{
    return halmora::model::paneview::TruncPixel(SamplesToPixelsDeltaExact(samples));
}

double PaneViewState::SamplesToPixelsDeltaExact(int64_t samples) const
{
    if (lastSample == firstSample)
        return 0.0;
    return double(width) * double(samples) / double(lastSample - firstSample);
}

int64_t PaneViewState::PixelsToSamplesDelta(LONG pixels) const
{
    if (width == 0)
        return 0;
    return halmora::model::paneview::TruncSample(double(lastSample - firstSample) * double(pixels) / double(width));
}

LONG PaneViewState::ValueToY(LONG value) const
{
    if (float(value) < valueMin || valueMax <= valueMin)
        return y + height;
    if (float(value) > valueMax)
        return y;
    return halmora::model::paneview::TruncPixel(double(valueMax - float(value)) * double(height) / double(valueMax - valueMin) + double(y));
}

float PaneViewState::YToValue(LONG pixelY) const
{
    CurveLaneViewState lane{x, y, width, height, valueMax, valueMin};
    return CurveLaneYToValue(lane, float(pixelY));
}

LONG PaneViewState::ValueDeltaToPixels(LONG difference) const
{
    const float range = valueMax - valueMin;
    if (range == 0.0f)
        return 0;
    return halmora::model::paneview::TruncPixel(double(height) * double(difference) / double(range));
}

float CurveLaneYToValue(const CurveLaneViewState& lane, float pixelY)
{
    if (lane.height == 0)
        return lane.valueMax;
    const double value = double(lane.valueMax)
                         - double(pixelY - float(lane.y)) * double(lane.valueMax - lane.valueMin) / double(lane.height);
    float result = float(value);
    if (result > lane.valueMax)
        result = lane.valueMax;
    if (result < lane.valueMin)
        result = lane.valueMin;
    return result;
}
