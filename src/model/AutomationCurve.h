// The part of an automation curve record that the data model touches when it gives the
// curve's points back to the curve-point pool. The curve code owns the record (192 bytes,
// from common pool 44) and gives the other fields their meaning.
#pragma once

#include "model/ExecList.h"
#include "model/RubberListEntry.h"

#include <cstdint>

struct AutomationCurve
{
    ListHeader ac_Points; // RubberListEntry records
    int32_t ac_PointCount;
    int32_t ac_LinkCount; // 1 for a curve of its own, more while it is shared
    uint32_t ac_Flags;
    RubberListEntry* ac_EvalPoints[3]; // kept by the curve evaluation
};

constexpr uint32_t kCurveKeepPoints = 0x800;
constexpr uint32_t kCurvePointFlagsCleared = 0x1000 | 0x2000;
