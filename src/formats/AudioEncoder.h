// The small encoder interface of the writers that hand their samples to a codec library.
// One thread at a time (the writer's).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

class CAudioEncoder
{
public:
    virtual ~CAudioEncoder() = default;
    // Non-zero when the file was created and the codec started. `options` must be present;
    // `settings` is the writer's settings record, `format` the samples Encode receives.
    virtual int32_t BeginEncoding(const char* path, const void* options, const void* settings,
                                  const WAVEFORMATEX* format) = 0;
    // Finishes the file; non-zero when everything reached it.
    virtual int32_t EndEncoding() = 0;
    // `count` samples of all channels in the source format; non-zero on success.
    virtual int32_t Encode(const void* samples, int32_t count) = 0;
};
