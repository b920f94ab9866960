// The small level meters of the dynamics displays: a peak meter fed with a block of samples
// and a centred gain-reduction meter. They draw through GDI into the device context of the
// dialog that shows them (the engine layer knows no windows). Main thread.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora
{
struct DspLevelMeter
{
    int32_t x = 0;         // right edge in the DC's coordinates; 0: the meter is off
    int32_t y = 0;         // bottom edge
    float peakHold = -200.0f; // dB; for the gain-reduction meter the last value
    int32_t width = 0;     // pixels, 10 when 0
    int32_t height = 0;    // pixels, 100 when 0
};

// Flags of the meter calls.
constexpr uint32_t kDspMeterClipAtZero = 0x1; // limit to 0 dB and show the clip block
constexpr uint32_t kDspMeterStoreOnly = 0x10; // measure and store, draw nothing
constexpr uint32_t kDspMeterInput = 0x20;     // the input meter's process-wide level
constexpr uint32_t kDspMeterUseStored = 0x80; // gain reduction: show the stored value

// Measures the peak of `count` values in dB (0 dB is full scale 1.0; limited to 0 dB with
// kDspMeterClipAtZero, else to +2 dB) into levelOut, or without one into the process-wide
// last input or output level, and draws it (with a DC and without kDspMeterStoreOnly) or
// stores it as peakHold. Nothing happens for a missing meter or one whose x is 0, unless
// kDspMeterStoreOnly is set.
void DspMeterFloatBlock(HDC dc, DspLevelMeter* meter, const float* samples, int32_t count, uint32_t flags,
                        float* levelOut);
// The same for 16-bit values (0 dB is 32767, no upper limit), drawn with clip mode 0.
void DspMeterShortBlock(HDC dc, DspLevelMeter* meter, const int16_t* samples, int32_t count, uint32_t flags,
                        float* levelOut);
// clipMode 1: the clip level is 0.01 dB, else 0 dB.
void DspDrawLevelMeter(HDC dc, DspLevelMeter* meter, float levelDb, uint32_t flags, int32_t clipMode);
// value in percent of the half range (2 x value is drawn, limited to +-53 % of the height).
void DspDrawGainReductionMeter(HDC dc, DspLevelMeter* meter, float value, uint32_t flags, float* valueInOut);

// The process-wide last levels of calls made without an output.
float DspLastMeterLevel(bool input);
float DspLastGainReduction();
} // namespace halmora
