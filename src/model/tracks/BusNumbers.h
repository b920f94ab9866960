// The number an aux bus track shows in its default name ("AUX 2"): one more than the aux buses
// of its project before and after it, not counting itself. Main thread.
#pragma once

#include <cstdint>

struct ProjektInfo;
struct SampleInfo;

namespace halmora::model
{
int32_t GetAuxBusNumber(ProjektInfo* projekt, SampleInfo* track);
} // namespace halmora::model
