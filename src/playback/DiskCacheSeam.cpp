#include "playback/DiskCacheSeam.h"

#include "platform/base/Pending.h"

namespace halmora
{
namespace
{
// The render threads reach these: they only note their names (reported from the main thread).
int32_t PendingDiskCacheRead(ProjektInfo*, SampleInfo*, PlayListEntry*, int64_t, int32_t, float*)
{
    HALMORA_PENDING_RT("ReadFromDiskCache");
    return 0;
}
void PendingDiskCachePosition(ProjektInfo*, int64_t) { HALMORA_PENDING_RT("UpdateCachePosition"); }

DiskCacheSeam g_diskCacheSeam{&PendingDiskCacheRead, &PendingDiskCachePosition};
} // namespace

const DiskCacheSeam& GetDiskCacheSeam() { return g_diskCacheSeam; }

DiskCacheSeam InstallDiskCacheSeam(const DiskCacheSeam& seam)
{
    const DiskCacheSeam previous = g_diskCacheSeam;
    if (seam.read)
        g_diskCacheSeam.read = seam.read;
    if (seam.updatePosition)
        g_diskCacheSeam.updatePosition = seam.updatePosition;
    return previous;
}
} // namespace halmora
