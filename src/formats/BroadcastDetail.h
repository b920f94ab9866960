// Helpers the broadcast chunk files share.
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

struct ProjektInfo;
struct SiExtension;

namespace broadcast_detail
{
// The history bytes a bext chunk carries: the smaller of capacity and text length + 1.
DWORD HistoryChunkBytes(const SiExtension* ext);
// The TimeReference the project's first time-stamped range gives, 0 without one.
int64_t ProjectTimeStamp(ProjektInfo* projekt);
// A history buffer of at least `capacity` bytes, its text kept; false (and the old history
// kept) when there is no memory.
bool GrowHistory(SiExtension* ext, DWORD capacity);
void ReleaseHistory(SiExtension* ext);
} // namespace broadcast_detail
