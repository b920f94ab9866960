// The input side of the device layer: multimedia wave-in devices and the wave-in worker. A
// record unit that records from a wave-in device does not hand the device its record buffers:
// the device gets six device buffers of 4096 frames each; the wave-in callback queues every
// finished one for the time-critical worker, which copies its bytes into the unit's record fill
// buffers (devices/RecordFillBuffers.h) and gives the buffer back to the device at once.
// Multichannel wave-in devices are shown as several stereo inputs as wave-out devices are
// (devices/WaveOut.h): one unit (the master) opens the device with all its channels and the
// worker splits each block into the pairs' units. In ASIO mode the units record from the
// driver's input channels instead (the ASIO processing routine fills them).
//
// The worker's queue has a place for every device buffer that can be out (six per unit), so a
// finished buffer is never dropped for want of room; close and reset wait until the worker has
// no buffer of the unit left.
//
// Threads: open, close, start, stop, reset, names and counts on the main thread (under the
// device lock, engine lock 5); the callback on each device's thread (it only queues); the worker
// copies under the device lock.
#pragma once

#include "devices/RecordUnit.h"
#include "devices/WaveOut.h"
#include "platform/audio/WaveApi.h"

#include <cstdint>

namespace halmora
{
constexpr int32_t kMaxWaveInEntries = 256;
constexpr int32_t kDeviceBuffersPerUnit = 6;
constexpr int32_t kDeviceBufferFrames = 4096;
// The handle value of a unit that records through the ASIO driver.
inline HWAVEIN AsioWaveInHandle() { return reinterpret_cast<HWAVEIN>(static_cast<intptr_t>(1)); }

// The multichannel fields of an input device entry (the bits of the output entries).
DevicePortEntry* GetInputPortEntry(int32_t index);
// Start-up (where the output pairs are built): the extra input pair entries.
void InitMultiChannelMMERecord();
int32_t GetWaveInDeviceCount(uint32_t flags);
MMRESULT GetWaveInDeviceName(int32_t index, WAVEINCAPSA* caps, char* name);

MMRESULT OpenWaveInDevice(RecordUnit* unit, HWAVEIN* handle, int32_t index, WAVEFORMATEX* format, DWORD openFlags,
                          int32_t noAsio);
MMRESULT CloseWaveInDevice(RecordUnit* unit);
int32_t StartWaveIn(RecordUnit* unit, int32_t syncStart);
MMRESULT StopWaveIn(RecordUnit* unit);
MMRESULT ResetWaveIn(RecordUnit* unit);
// 0 when the device (or the ASIO driver) can record the format.
int32_t QueryRecordFormat(int32_t device, RecordUnit* unit, WAVEFORMATEX* format);
// The ASIO driver's rate before recording / playback (the rate in effect; 0 when the driver
// does not run); the message asks the user when the driver keeps another rate.
int32_t SetAsioRecordRate(int32_t rate, int32_t showMessage);
int32_t SetAsioPlayRate(int32_t rate, int32_t showMessage);
// The driver position at which an ASIO recording starts (flags as the recording Parts give).
void MarkAsioRecordStart(ProjektInfo* project, uint32_t flags);
int64_t GetAsioRecordStartPosition();
// 1 when recording can start (MME, or the ASIO driver runs).
int32_t EnsureAsioForRecord();

void StartWaveInThread();
void WaveInCallback(HANDLE device, UINT message, DWORD_PTR unit, DWORD_PTR param1, DWORD_PTR param2);
// The unit's six device buffers (made once per buffer length) given to the device; 0 when out of memory.
int32_t PrepareDeviceBuffers(RecordUnit* unit, HWAVEIN device, const WAVEFORMATEX* format);

void ChooseMultiChannelRecordMasters();
void SplitMultiChannelRecordBlock(RecordUnit* unit, WAVEHDR* header);
void CopyPairIntoRecordUnit(RecordUnit* unit, WAVEHDR* header, int32_t firstChannel, int32_t pairs);
void CopyChannelFromMultiChannelFrame(RecordUnit* unit, const uint8_t* source, uint8_t* target, int32_t frames,
                                      int32_t sourceChannel, int32_t targetChannel, int32_t pairs);

// Device buffers given to devices now, and the finished ones waiting for the worker.
int32_t GetOutstandingDeviceBuffers();
int32_t GetQueuedDeviceBuffers();

// Main thread: the MME input layer's part of the device layer's end (stops the worker and the
// overflow keeper). Whether the worker exists.
void ExitWaveInLayer();
bool WaveInWorkerExists();
} // namespace halmora
