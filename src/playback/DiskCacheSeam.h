// The disk streaming cache's part of the render. The device layer owns the cache
// (devices/DiskCache.h) and installs these at start-up; until then they are pending stand-ins
// (no read is served, the position goes nowhere).
//
// Threads: installed before anything renders; called on the threads that render.
#pragma once

#include <cstdint>

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

namespace halmora
{
struct DiskCacheSeam
{
    // `values` interleaved values of the object's source from source frame sourcePos as floats
    // into dst; 1 when the cache served them, 0 when the object's reader must read them.
    int32_t (*read)(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, int64_t sourcePos, int32_t values,
                    float* dst);
    // The play position after a rendered block.
    void (*updatePosition)(ProjektInfo* project, int64_t position);
};
const DiskCacheSeam& GetDiskCacheSeam();
// Null members keep what is installed; returns what was installed.
DiskCacheSeam InstallDiskCacheSeam(const DiskCacheSeam& seam);
} // namespace halmora
