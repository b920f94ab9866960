// The view state of one track in one of the three view panes: where the track is drawn and
// which samples and values it shows. The curve-lane view state shares the first six fields.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct PlayListEntry;

struct PaneViewState
{
    LONG x;                  // left pixel of the drawing area
    LONG y;                  // top pixel
    LONG width;              // pixels of the sample axis
    LONG height;             // pixels of the value axis
    float valueMax;          // value drawn at the top
    float valueMin;          // value drawn at the bottom
    int64_t firstSample;     // sample at the left edge
    int64_t lastSample;      // sample at the right edge
    float scale;             // horizontal scale, 1.0 after a reset

    // the previous zoom
    float savedValueMax;
    float savedValueMin;
    int64_t savedFirstSample;
    int64_t savedLastSample;
    float savedScale;

    DWORD viewFlags;         // PVS_MUSICAL_AXIS
    LONG verticalScale;      // vertical scale value of the lane layout; 0 or less counts as 32768
    LONG paneIndex;
    LONG displayState;       // PVS_FOLDED: folded into its folder track
    ProjektInfo* projekt;    // tempo map of the musical axis
    PlayListEntry* object;   // object under edit in this pane
    double value;            // last display value

    // ---- mapping between samples, values and pixels --------------------------------------
    // The first two names are swapped against what they do, and they are kept that way: every
    // caller knows them by these names.
    //   MapPixelToSample: sample position -> pixel column.
    //   MapSampleToPixel: pixel column -> sample position (clamped to the visible samples).
    // With PVS_MUSICAL_AXIS and a project both interpolate in musical time (tempo map).
    // Any thread that owns the view; no allocation, no lock.
    LONG MapPixelToSample(int64_t sample) const;
    int64_t MapSampleToPixel(LONG pixel) const;
    // Pixel column with the right edge pulled in by a margin.
    LONG SampleToPixelClamped(int64_t sample, LONG margin) const;
    // Pixel column without clamping and without the musical axis.
    LONG SampleToPixelLinear(int64_t sample) const;
    LONG SamplesToPixelsDelta(int64_t samples) const;
    double SamplesToPixelsDeltaExact(int64_t samples) const;
    int64_t PixelsToSamplesDelta(LONG pixels) const;
    LONG ValueToY(LONG value) const;
    // Kept within valueMin .. valueMax.
    float YToValue(LONG pixelY) const;
    LONG ValueDeltaToPixels(LONG difference) const;
};

// The view state of a curve lane begins like a pane's (origin, size and value range).
struct CurveLaneViewState
{
    LONG x;
    LONG y;
    LONG width;
    LONG height;
    float valueMax;
    float valueMin;
};
// The value at a (fractional) y pixel of a curve lane, kept within its value range.
float CurveLaneYToValue(const CurveLaneViewState& lane, float pixelY);

constexpr DWORD PVS_MUSICAL_AXIS = 0x2;
constexpr LONG PVS_FOLDED = -3;
