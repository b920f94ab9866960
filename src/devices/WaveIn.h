// Wave-in devices, the wave-in worker and the record fill buffers: what the other device
// Parts call of them. Not built yet: the bodies are pending stand-ins (devices/pending.cpp).
#pragma once

#include <cstdint>

namespace halmora
{
// Driver thread: the next record fill buffer of a record unit and its size in bytes (null
// when none is free); handing it back with the bytes written.
uint8_t* IO_GetRecordFillBuffer(void* unit, int32_t* bytes);
void IO_ReturnRecordFillBuffer(void* unit, uint8_t* buffer, int32_t bytesWritten);
// Main thread: the MME input layer's part of the device layer's end (stops the worker,
// stops and closes the record units that hold wave-in handles). Whether the worker exists.
void ExitWaveInLayer();
bool WaveInWorkerExists();
} // namespace halmora
