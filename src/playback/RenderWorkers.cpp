#include "playback/RenderWorkers.h"

#include "playback/ProjectBlockRender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

namespace halmora
{
namespace
{
constexpr int32_t kMaxPlayWorkers = 30;
constexpr int32_t kPlayWorkerPollMicros = 200;

struct PlayWorkerJob
{
    EngineProject* project = nullptr;
    uint32_t serial = 0;
};

struct PlayWorker
{
    std::thread thread;
    std::binary_semaphore wake{0};
    std::atomic<int32_t> state{PlayWorkerNotRunning};
    PlayWorkerJob job; // written by the block thread before the state becomes Posted
};

// Ending (the ending flag is set): wakes the worker until it has left its loop, then joins it.
// A polling worker goes to sleep after its poll and is woken then.
void EndPlayWorker(PlayWorker& w)
{
    while (w.thread.joinable() && w.state.load(std::memory_order_acquire) != PlayWorkerNotRunning)
    {
        int32_t sleeping = PlayWorkerSleeping;
        if (w.state.compare_exchange_strong(sleeping, PlayWorkerIdle, std::memory_order_acq_rel))
            w.wake.release();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (w.thread.joinable())
        w.thread.join();
}

struct PlayWorkerTable
{
    PlayWorker workers[kMaxPlayWorkers];
    int32_t created = 0;
    std::atomic<int32_t> active{0};
    std::atomic<bool> ending{false};

    // Workers still running at program end are ended and joined with the table.
    ~PlayWorkerTable()
    {
        ending.store(true, std::memory_order_release);
        for (int32_t i = 0; i < created; ++i)
            EndPlayWorker(workers[i]);
    }
};

PlayWorkerTable& Workers()
{
    static PlayWorkerTable table;
    return table;
}

thread_local int32_t t_PlayWorkerSlot = 0;
std::atomic<int32_t> g_RenderWaitLimitMs{2000};
std::atomic<int32_t> g_RenderWorkerHangs{0};

void RunPlayWorkerJob(PlayWorker& w, int32_t index)
{
    const PlayWorkerJob job = w.job;
    w.state.store(PlayWorkerBusy, std::memory_order_release);
    if (job.project)
        ClaimAndRenderTracks(*job.project, job.serial, index + 1);
    w.state.store(PlayWorkerIdle, std::memory_order_release);
}

inline void PlayWorkerRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// After a job the worker polls its state word for a short while: blocks of a bounce follow each
// other closely, and a job picked up this way costs no wake-up. Then it sleeps on its semaphore.
bool PollForNextJob(PlayWorker& w)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::microseconds(kPlayWorkerPollMicros);
    for (uint32_t spins = 1;; ++spins)
    {
        if (w.state.load(std::memory_order_acquire) == PlayWorkerPosted)
            return true;
        if ((spins & 63) == 0 && std::chrono::steady_clock::now() > limit)
            return false;
        PlayWorkerRelax();
    }
}

void PlayMultiCpuThreadProc(int32_t index)
{
    PlayWorkerTable& table = Workers();
    PlayWorker& w = table.workers[index];
    t_PlayWorkerSlot = index + 1;
    for (;;)
    {
        if (!PollForNextJob(w) && !table.ending.load(std::memory_order_acquire))
        {
            int32_t idle = PlayWorkerIdle;
            // Only a sleeping worker is woken through the semaphore, so its count stays 0 or 1.
            if (w.state.compare_exchange_strong(idle, PlayWorkerSleeping, std::memory_order_acq_rel))
                w.wake.acquire();
        }
        if (table.ending.load(std::memory_order_acquire))
            break;
        if (w.state.load(std::memory_order_acquire) == PlayWorkerPosted)
            RunPlayWorkerJob(w, index);
    }
    w.state.store(PlayWorkerNotRunning, std::memory_order_release);
}
} // namespace

int32_t PlayWorkerCountFor(const PlayWorkerSettings& s)
{
    int32_t v = s.enableMultiCpu;
    if (v < 0)
        v = s.multiCpuSwitchedOff ? 0 : -v;
    if (v == 2 && s.bouncing)
        v = 0;
    if (s.trackCount <= 2)
        v = 0;
    const int32_t n = s.maxThreads - 1;
    if (s.processors <= 1 || v == 0 || n < 1)
        return 0;
    return std::min({n, s.processors - 1, kMaxPlayWorkers});
}

int32_t StartPlayMultiCpuThreads(int32_t count)
{
    PlayWorkerTable& table = Workers();
    count = std::clamp(count, 0, kMaxPlayWorkers);
    table.ending.store(false, std::memory_order_release);
    while (table.created < count)
    {
        PlayWorker& w = table.workers[table.created];
        w.state.store(PlayWorkerIdle, std::memory_order_release);
        try
        {
            w.thread = std::thread(PlayMultiCpuThreadProc, table.created);
        }
        catch (...)
        {
            w.state.store(PlayWorkerNotRunning, std::memory_order_release);
            break;
        }
        ++table.created;
    }
    const int32_t active = std::min(count, table.created);
    table.active.store(active, std::memory_order_release);
    return active;
}

void StopPlayMultiCpuThreads()
{
    PlayWorkerTable& table = Workers();
    table.ending.store(true, std::memory_order_release);
    for (int32_t i = 0; i < table.created; ++i)
        EndPlayWorker(table.workers[i]);
    table.created = 0;
    table.active.store(0, std::memory_order_release);
    table.ending.store(false, std::memory_order_release);
}

int32_t GetPlayWorkerCount() { return Workers().active.load(std::memory_order_acquire); }

int32_t GetWorkerThreadSlot() { return t_PlayWorkerSlot; }

void PostPlayWorkerJobs(EngineProject* project, uint32_t serial)
{
    PlayWorkerTable& table = Workers();
    const int32_t n = table.active.load(std::memory_order_acquire);
    for (int32_t i = 0; i < n; ++i)
    {
        PlayWorker& w = table.workers[i];
        // A worker still busy with an earlier block is left alone: it will find nothing of this
        // block to claim anyway, and the block does not depend on it.
        int32_t state = w.state.load(std::memory_order_acquire);
        if (state != PlayWorkerIdle && state != PlayWorkerSleeping)
            continue;
        w.job = PlayWorkerJob{project, serial};
        if (w.state.compare_exchange_strong(state, PlayWorkerPosted, std::memory_order_acq_rel))
        {
            if (state == PlayWorkerSleeping)
                w.wake.release();
            continue;
        }
        // It went to sleep meanwhile (Idle -> Sleeping): post once more.
        state = PlayWorkerSleeping;
        if (w.state.compare_exchange_strong(state, PlayWorkerPosted, std::memory_order_acq_rel))
            w.wake.release();
    }
}

void SetRenderWaitLimitMs(int32_t ms) { g_RenderWaitLimitMs.store(std::max(ms, 1), std::memory_order_relaxed); }
int32_t GetRenderWaitLimitMs() { return g_RenderWaitLimitMs.load(std::memory_order_relaxed); }
int32_t GetRenderWorkerHangs() { return g_RenderWorkerHangs.load(std::memory_order_relaxed); }
void CountRenderWorkerHang() { g_RenderWorkerHangs.fetch_add(1, std::memory_order_relaxed); }
} // namespace halmora
