// The part of an automation curve record that the data model touches when it gives the
// curve's points back to the curve-point pool. The curve code owns the record (192 bytes,
// from common pool 44) and gives the other fields their meaning.
#pragma once

#include "model/base/ExecList.h"
#include "model/records/RubberListEntry.h"

#include <cstdint>

struct AutomationCurve
{
    ListHeader ac_Points; // RubberListEntry records
    int32_t ac_PointCount;
    int32_t ac_LinkCount; // 1 for a curve of its own, more while it is shared
    uint32_t ac_Flags;
    RubberListEntry* ac_EvalPoints[3]; // kept by the curve evaluation

    // Automation follow and capture during playback.
    int32_t ac_Id;                 // 0 volume, 1 pan, 0x104B0001..4, plug-in parameter ids
    int32_t ac_CapturedValue;      // kNoCapturedValue when none
    int64_t ac_CapturedPosition;   // -1 none
    int64_t ac_LastCapturePosition;
};

constexpr uint32_t kCurveKeepPoints = 0x800;
constexpr uint32_t kCurveActive = 0x2;
constexpr uint32_t kCurveFaderLaw = 0x80;
constexpr uint32_t kCurveChanged = 0x40000;      // changed since the last redraw
constexpr uint32_t kCurveCaptureA = 0x200000;
constexpr uint32_t kCurveCaptureB = 0x2000000;
constexpr uint32_t kCurveCapturedNow = 0x1000000; // value captured in this pass
constexpr int32_t kNoCapturedValue = -131072;
constexpr int32_t kCurveIdVolume = 0;
constexpr int32_t kCurveIdPan = 1;
constexpr uint32_t kCurvePointFlagsCleared = 0x1000 | 0x2000;
