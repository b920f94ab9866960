// Two small services of the processing routine: the latency ping, which measures the delay
// through an external effect (a burst to an output pair, looked for on an input, block by
// block), and the load statistics of the callback and the render workers for the CPU-load
// displays.
//
// Threads: the ping and the sums are written by the driver's thread and the workers and read
// by the main thread; all words are atomics (a torn read shows one wrong display value at most).
#pragma once

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace halmora
{
constexpr int32_t kLoadSlots = 64; // 0 the callback, 1 and up the render workers
constexpr UINT kLatencyPingMessage = 2194;

// Main thread: starts a measurement reported to `dialog` (nothing without one); input is the
// record input of the return; target the output pair to ping, -1 to try pairs 0, 1, 2 ... 10.
void StartLatencyPing(HWND dialog, int32_t input, int32_t targetOutput);
// Driver thread, per output pair in the matrix path: true when the pair belongs to the ping
// (its mix then holds only the burst or silence).
bool ProcessLatencyPing(int32_t pair, float* mix, int32_t blockLength, int32_t half, void* scratch);
bool IsLatencyPingRunning();
// Driver thread: the state of a running ping, for tests and the dialog.
int32_t GetLatencyPingStage();
float GetLatencyPingNoiseLevel();
float GetLatencyPingThreshold();

void SetBlockDuration(int32_t microseconds);
void AddAsioLoadSample(int32_t microseconds, int32_t slot);
float GetLoadPeak(int32_t slot);
int32_t TakeLoadTime(int32_t slot);
int32_t GetWorkerLoadPercent(uint32_t nowMs);
void HoldLoadPeak(int32_t loadPercent, uint32_t nowMs);
void ResetLoadStatistics(bool keepSums);
} // namespace halmora
