// The render workers of the block renderer: threads that live until the program ends (or a test
// stops them), each idle on its own semaphore until the block thread posts it a job, then
// claiming tracks of the block with the block thread until none is left.
//
// Mended against the original design: workers do not suspend themselves (a thread suspended
// from outside can hold a lock); the job is published through the worker's state word with
// release/acquire ordering; and every wait of the block thread is bounded in time.
#pragma once

#include <cstdint>

namespace halmora
{
struct EngineProject;

// Worker state words.
enum : int32_t
{
    PlayWorkerNotRunning = 0,
    PlayWorkerIdle = 1,
    PlayWorkerBusy = 2,
    PlayWorkerPosted = 3,
    PlayWorkerSleeping = 4, // idle and waiting on its semaphore
};

// What decides the number of workers (settings "EnablePlaybackMultiCPU" and
// "MultiCpuMaxNumberForEconomyEngine", the processor count, the playback).
struct PlayWorkerSettings
{
    int32_t enableMultiCpu = -1;  // 0 off; negative: its magnitude; 2: off while a bounce runs
    int32_t maxThreads = 3;       // threads per set including the block thread
    int32_t processors = 1;
    bool multiCpuSwitchedOff = false; // the program options forbid it
    bool bouncing = false;
    int32_t trackCount = 0;       // 2 or fewer: no workers
};

// Main thread. The number of workers a playback uses under these settings (0 to 30).
int32_t PlayWorkerCountFor(const PlayWorkerSettings& settings);
// Main thread. Creates the missing workers so that `count` exist (at most 30) and makes the
// first `count` the active ones; returns the active count (fewer when a thread could not be
// created). count 0 leaves the workers idle.
int32_t StartPlayMultiCpuThreads(int32_t count);
// Main thread, while no block renders: ends and joins every worker.
void StopPlayMultiCpuThreads();
int32_t GetPlayWorkerCount();
// 1-based number of the calling thread among the workers, 0 for any other thread.
int32_t GetWorkerThreadSlot();

// Block thread. Posts the project's current block to every active worker.
void PostPlayWorkerJobs(EngineProject* project, uint32_t serial);

// Bounded waits of the block thread (milliseconds); blocks that run over it are given up and
// counted. Settable for tests.
void SetRenderWaitLimitMs(int32_t ms);
int32_t GetRenderWaitLimitMs();
// Display-only counters: waits given up.
int32_t GetRenderWorkerHangs();
void CountRenderWorkerHang();
} // namespace halmora
