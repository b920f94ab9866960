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
};

constexpr DWORD PVS_MUSICAL_AXIS = 0x2;
constexpr LONG PVS_FOLDED = -3;
