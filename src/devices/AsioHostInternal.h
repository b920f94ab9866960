// Between the files of the ASIO host: what only the host's own files share.
#pragma once

#include "devices/AsioConvert.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora
{
void FreeAsioDriverList();
void FreeAsioMixBuffers();
// The dither stage's integers, sized with the mix buffers before the driver starts.
AsioDitherScratch& GetAsioDitherScratch();
// The processing routine's buffers for blocks of `blockLength`: mix, workers, dither, the
// scratch of big-endian conversions. Main thread, before the driver starts.
void PrepareAsioBlockBuffers(int32_t blockLength);
// The scratch for swapped big-endian blocks (8 bytes per sample of the longest block).
uint8_t* GetAsioSwapScratch();
// The thread that loaded the driver (the program's main thread).
DWORD GetAsioMainThread();
void SetAsioMainThread(DWORD thread);
} // namespace halmora
