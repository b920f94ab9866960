// An automation curve ("rubber band"): a time-ordered list of points driving one parameter of a
// track or an object. The record comes from common pool 44 and lives in a CurveList (a track's
// si_CurvePoints, an object's ple_Curves, the project's shared undo list, or a transient list);
// model/records/CurveRecords.h holds the operations on it.
#pragma once

#include "model/base/ExecList.h"
#include "model/records/RubberListEntry.h"

#include <cstdint>

struct AutomationCurve
{
    ListNode ac_Node;              // in the owning CurveList
    int32_t ac_FileSlot;           // plug-in slot word of the project file, kept as read
    int32_t ac_FileParameter;      // parameter word of the project file, kept as read
    ListHeader ac_Points;          // RubberListEntry records, positions non-decreasing
    int64_t ac_Reserved1;
    int32_t ac_PointCount;
    uint32_t ac_Flags;             // kCurve*
    char ac_Name[32];              // with kCurveSharedIndex: the shared entry's index ("%5d")
    int32_t ac_Id;                 // curve identifier; -1 for a shared entry before its id is set
    float ac_Minimum;
    float ac_Maximum;
    int32_t ac_FileSubIndex;       // bus, send or channel word of the project file, kept as read
    RubberListEntry* ac_LeftCursor; // neighbours of the last evaluated segment
    RubberListEntry* ac_RightCursor;
    int32_t ac_LinkCount;          // holders while shared; 1 on creation
    AutomationCurve* ac_Shared;    // kCurveKeepPoints: the curve this one stands for; in a
                                   // playback snapshot the track curve it was taken from
    int32_t ac_LastSentValue;      // kNoCapturedValue: none
    int64_t ac_LastEventPosition;  // last controller event written
    uint32_t ac_Colour;            // kCurveDefaultColour: the id's default colour
    int32_t ac_ConstantValue;      // kCurveConstantUnset: not set
    uint32_t ac_PluginId;          // object plug-in curve: the plug-in it was recorded for
    uint32_t ac_Reserved2;         // object curves: the file's 16-bit setting word
    int32_t ac_TouchedValue;       // value a control set while writing; kNoCapturedValue: none
    int32_t ac_LastWrittenValue;   // last point written by automation recording
    int64_t ac_LastWrittenPosition; // its position; the follow pass keeps -1 while none is held
};

// Curve flags.
constexpr uint32_t kCurveShown = 0x1;
constexpr uint32_t kCurveActive = 0x2;
constexpr uint32_t kCurveConstant = 0x20;
constexpr uint32_t kCurveHoldEnds = 0x40;
constexpr uint32_t kCurveFaderLaw = 0x80;          // values are fader positions
constexpr uint32_t kCurveSharedIndex = 0x400;      // the name holds a shared-list index
constexpr uint32_t kCurveKeepPoints = 0x800;       // a reference to ac_Shared; no points of its own
constexpr uint32_t kCurvePointFlagsCleared = 0x1000 | 0x2000;
constexpr uint32_t kCurveChanged = 0x40000;        // changed since the last redraw
constexpr uint32_t kCurveAltPluginId = 0x80000;    // effect id stored with bit 30 in files
constexpr uint32_t kCurveTouchedThisPass = 0x100000;
constexpr uint32_t kCurveCaptureA = 0x200000;
constexpr uint32_t kCurveCapturedNow = 0x1000000;  // value captured in this pass
constexpr uint32_t kCurveCaptureB = 0x2000000;
constexpr uint32_t kCurveWrittenThisTake = 0x4000000;
constexpr uint32_t kCurveHiddenFromMenu = 0x8000000;
constexpr uint32_t kCurveEditFlagged = 0x10000000;

constexpr int32_t kNoCapturedValue = -131072;
constexpr int32_t kCurveConstantUnset = -65536;
constexpr uint32_t kCurveDefaultColour = 0xFFFFFFFFu;
constexpr int32_t kCurveIdVolume = 0;
constexpr int32_t kCurveIdPan = 1;
constexpr int32_t kCurveIdTempo = 21;
constexpr int32_t kCurveIdTemp = 4095; // point reuse pool of a playback snapshot

// Point flags.
constexpr uint32_t kPointSelected = 0x1;
constexpr uint32_t kPointHidden = 0x10000;
constexpr uint32_t kPointMarkedForRemoval = 0x200000;
constexpr uint32_t kPointMovesWithSelection = 0x400000;

// A counted list of curves (the track's si_CurvePoints and the object's ple_Curves have the same
// two fields).
struct CurveList
{
    ListHeader cl_List;
    int64_t cl_Reserved;
    int32_t cl_Count;
};
