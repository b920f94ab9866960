// A peak position of the playback engine, taken from the peak-position pool of its thread.
#pragma once

#include "model/base/ExecList.h"

#include <cstdint>

struct PeakPositionListEntry
{
    ListNode ppe_Node;
    void* ppe_Reserved;
    int64_t ppe_Position;
    int64_t ppe_Value;
    int32_t ppe_Data[3];
};
