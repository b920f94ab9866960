// The render workers of the block renderer: threads that live until the program ends (or a test
// stops them), each idle on its own semaphore until the block thread posts it a job, then
// claiming tracks of the block with the block thread until none is left.
//
// Workers come in job sets of equal size. A block goes to the set of the previous block while
// all of that set's workers are idle (they are then still polling and take it without a
// wake-up), else to the next set, so a worker that still finishes the previous block never
// holds back the next one. Worker w of every set is pinned to the same processor, so the
// groups of tracks it renders keep their memory in that processor's caches from block to block.
// Each worker has a name for debuggers ("PlayMCPU%02d-%02d": its number and its set; the system
// allows 15 characters) and runs at a raised priority outside a bounce when the process may
// raise it.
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
    int32_t hyperThreadingTest = -1;  // the start-up test's result (-1 not run); 1 forbids workers
    bool bouncing = false;
    int32_t trackCount = 0;       // 2 or fewer: no workers
};

// Main thread. The number of workers per job set a playback uses under these settings (0 to 30).
int32_t PlayWorkerCountFor(const PlayWorkerSettings& settings);
// Job sets under these settings: 1 with "EnablePlaybackMultiCPU" 4, else 16.
int32_t PlayWorkerSetsFor(const PlayWorkerSettings& settings);
constexpr int32_t kMaxPlayWorkerSets = 16;
// Main thread. Creates the missing workers so that `count` per set exist in `sets` sets (at
// most 30 and 16) and makes them the active ones; returns the active count per set (fewer when
// a thread could not be created: every set then has the workers the last set could get).
// count 0 leaves the workers idle. Active workers get the raised priority unless `bouncing`.
int32_t StartPlayMultiCpuThreads(int32_t count, int32_t sets = 1, bool bouncing = false);
int32_t GetPlayWorkerSetCount();
// The processor worker w (0-based within its set) is pinned to when the process may run on
// `processors` processors: an index among those processors (processor 0 stays with the "Play"
// thread), or -1 for none.
int32_t PlayWorkerProcessor(int32_t w, int32_t processors);
// The name worker `index` (0-based over all sets) of a table with `perSet` workers per set gets.
void FormatPlayWorkerName(char* name, int32_t size, int32_t index, int32_t perSet);
// 1 after a priority change was refused (logged once), else 0.
int32_t PlayWorkerPriorityRefused();
// Main thread, while no block renders: ends and joins every worker.
void StopPlayMultiCpuThreads();
// Active workers per set.
int32_t GetPlayWorkerCount();
// 1-based number of the calling thread within its job set, 0 for any other thread.
int32_t GetWorkerThreadSlot();

// Block thread. Posts the project's current block to the active workers of the next job set
// whose bit is set in `workers` (bit w - 1 for worker w: benched workers are left asleep).
void PostPlayWorkerJobs(EngineProject* project, uint32_t serial, uint64_t workers = ~uint64_t{0});

// Any thread but a worker's, once no more blocks of `project` will be rendered: returns when no
// worker still holds a job of it. A worker posted for a block can still be on its way in after
// the block completed without it (it then finds nothing to claim), so an engine project may only
// be freed after this.
void WaitForPlayWorkersToLeave(const EngineProject* project);

// Bounded waits of the block thread (milliseconds); blocks that run over it are given up and
// counted. Settable for tests.
void SetRenderWaitLimitMs(int32_t ms);
int32_t GetRenderWaitLimitMs();
// How late (ns after the block was posted) a worker may start on a block before it sits out
// (kWorkerLateNs of EngineProject.h). Settable for tests that need the workers to take part.
void SetWorkerLateLimitNs(int64_t ns);
int64_t GetWorkerLateLimitNs();
// Display-only counters: waits given up.
int32_t GetRenderWorkerHangs();
void CountRenderWorkerHang();

// The render workers of the ASIO path. The ASIO block render that would give them jobs is not
// built, so no worker is started: these are marked stand-ins that answer "no workers".
// StartAsioMultiCpuThreads: mode < 0 resets the table, else starts the missing workers and
// stores their number in *count.
void StartAsioMultiCpuThreads(int32_t* count, int32_t mode);
void StopAsioRenderWorkers();
int32_t GetAsioWorkerCount(); // any thread
} // namespace halmora
