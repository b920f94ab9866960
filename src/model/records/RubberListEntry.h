// A point of an automation curve, taken from the curve-point pool. The curve code gives the
// fields their meaning.
#pragma once

#include "model/base/ExecList.h"

#include <cstdint>

struct RubberListEntry
{
    ListNode rle_Node;
    void* rle_Reserved;
    int64_t rle_Position;
    float rle_Value;
    uint32_t rle_Flags;
    int32_t rle_Flags2;
    int64_t rle_Extra[2];
};

// The value a point has when it leaves the pool.
constexpr float kRubberDefaultValue = 30000.0f;
