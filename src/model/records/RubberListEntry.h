// A point of an automation curve, taken from the curve-point pool.
#pragma once

#include "model/base/ExecList.h"

#include <cstdint>

struct RubberListEntry
{
    ListNode rle_Node;
    void* rle_Reserved;
    int64_t rle_Position; // samples
    float rle_Value;
    uint32_t rle_Flags;
    int32_t rle_Flags2;   // used by the tempo curve
    double rle_Relative;  // track curves: the value relative to the track's setting; object
                          // curves with exact values: the exact value
    int64_t rle_Extra[2]; // passed through by insertion
};

// The value a point has when it leaves the pool.
constexpr float kRubberDefaultValue = 30000.0f;
