#include "projectio/ZezFormat.h"

ZezHeader ZezHeaderDefaults()
{
    ZezHeader h{};
    h.zh_Length = 44100;
    h.zh_TrackCount = 2;
    h.zh_SampleRate = 44100;
    h.zh_ShowFlag = ZEZ_SHOW_FLAG;
    return h;
}

bool IsVersionedZezHeader(LONG headerFormat)
{
    return headerFormat == 1 || (headerFormat >= 9 && headerFormat <= 131334);
}

void ClampRangeEdge(int64_t value, LONG* copy32, int64_t* copy64)
{
    if (copy32)
        *copy32 = static_cast<LONG>(value <= ZEZ_RANGE_EDGE_LIMIT32 ? value : ZEZ_RANGE_EDGE_LIMIT32);
    if (copy64)
        *copy64 = value;
}

int64_t CombineRangeEdge(LONG copy32, int64_t copy64)
{
    return (copy64 != 0 || copy32 == 0) ? copy64 : copy32;
}
