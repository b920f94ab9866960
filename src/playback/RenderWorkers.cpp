#include "playback/RenderWorkers.h"

#include "model/base/ModelHooks.h"
#include "platform/base/Pending.h"
#include "platform/base/Realtime.h"
#include "platform/kernel/Threads.h"
#include "playback/EngineProject.h"
#include "playback/ProjectBlockRender.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <semaphore>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace halmora
{
namespace
{
constexpr int32_t kMaxPlayWorkers = 30;
constexpr int32_t kPlayWorkerTableSize = kMaxPlayWorkers * kMaxPlayWorkerSets;
constexpr int32_t kPlayWorkerPollMicros = 200;
// "Highest" above the normal threads of the process, as a nice value.
constexpr int32_t kPlayWorkerRaisedNice = -5;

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
    std::atomic<int32_t> tid{0}; // the system's id of the thread, for its priority
    PlayWorkerJob job; // written by the block thread before the state becomes Posted
    char name[16] = {};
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

// Worker w of set s is entry s * kMaxPlayWorkers + w.
struct PlayWorkerTable
{
    PlayWorker workers[kPlayWorkerTableSize];
    std::atomic<int32_t> active{0};    // per set
    std::atomic<int32_t> activeSets{1};
    int32_t currentSet = 0;            // block thread
    std::atomic<bool> ending{false};
    std::atomic<bool> priorityRefused{false};

    // Workers still running at program end are ended and joined with the table.
    ~PlayWorkerTable()
    {
        ending.store(true, std::memory_order_release);
        for (PlayWorker& w : workers)
            EndPlayWorker(w);
    }
};

PlayWorkerTable& Workers()
{
    static PlayWorkerTable table;
    return table;
}

thread_local int32_t t_PlayWorkerSlot = 0;
std::atomic<int32_t> g_RenderWaitLimitMs{2000};
std::atomic<int64_t> g_WorkerLateLimitNs{kWorkerLateNs};
std::atomic<int32_t> g_RenderWorkerHangs{0};

// Returns false when the worker sits out blocks (its processor is taken): it then sleeps at
// once instead of polling for the next job on that processor.
bool RunPlayWorkerJob(PlayWorker& w, int32_t index)
{
    const PlayWorkerJob job = w.job;
    w.state.store(PlayWorkerBusy, std::memory_order_release);
    int32_t rendered = 0;
    if (job.project)
    {
        const rt::RealtimeSection section;
        rendered = ClaimAndRenderTracks(*job.project, job.serial, index % kMaxPlayWorkers + 1);
    }
    w.state.store(PlayWorkerIdle, std::memory_order_release);
    return rendered >= 0;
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

// Pins the calling worker to its processor: the k-th of those the process may run on. Where
// the system refuses, the worker runs wherever the scheduler puts it.
void PinPlayWorker(int32_t w)
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    const int32_t k = PlayWorkerProcessor(w, static_cast<int32_t>(info.dwNumberOfProcessors));
    uint64_t mask = info.dwActiveProcessorMask;
    for (int32_t i = 0; i < k && mask != 0; ++i)
        mask &= mask - 1;
    if (k >= 0 && mask != 0)
        SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask & (~mask + 1)));
}

void PlayMultiCpuThreadProc(int32_t index)
{
    PlayWorkerTable& table = Workers();
    PlayWorker& w = table.workers[index];
    t_PlayWorkerSlot = index % kMaxPlayWorkers + 1;
    PinPlayWorker(index % kMaxPlayWorkers);
    w.tid.store(static_cast<int32_t>(syscall(SYS_gettid)), std::memory_order_release);
    if (w.name[0])
        pthread_setname_np(pthread_self(), w.name);
    bool poll = true;
    for (;;)
    {
        if ((!poll || !PollForNextJob(w)) && !table.ending.load(std::memory_order_acquire))
        {
            int32_t idle = PlayWorkerIdle;
            // Only a sleeping worker is woken through the semaphore, so its count stays 0 or 1.
            if (w.state.compare_exchange_strong(idle, PlayWorkerSleeping, std::memory_order_acq_rel))
                w.wake.acquire();
        }
        if (table.ending.load(std::memory_order_acquire))
            break;
        if (w.state.load(std::memory_order_acquire) == PlayWorkerPosted)
            poll = RunPlayWorkerJob(w, index);
    }
    w.state.store(PlayWorkerNotRunning, std::memory_order_release);
}

// Raises a worker's priority, or sets it back to normal. Raised is the "Play" thread's fixed
// level: the block thread spins while it waits for a worker, and a worker of normal priority
// loses its processor to any busy program (the block then waits for a whole time slice).
// Where fixed priorities are refused, a higher nice value; where that is refused too, normal
// priority, which is logged once.
void SetPlayWorkerPriority(PlayWorkerTable& table, PlayWorker& w, bool raised)
{
    const int32_t tid = w.tid.load(std::memory_order_acquire);
    if (tid <= 0)
        return;
    sched_param param{};
    if (raised)
    {
        param.sched_priority = rt::kRenderWorkerPriority;
        if (sched_setscheduler(static_cast<pid_t>(tid), SCHED_FIFO, &param) == 0)
            return;
    }
    else
    {
        param.sched_priority = 0;
        sched_setscheduler(static_cast<pid_t>(tid), SCHED_OTHER, &param);
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(tid), raised ? kPlayWorkerRaisedNice : 0) == 0 || !raised)
        return;
    if (!table.priorityRefused.exchange(true, std::memory_order_acq_rel))
        model::Hooks().writeLog("Render workers run at normal priority: raising it was refused.", 0);
}
} // namespace

int32_t PlayWorkerProcessor(int32_t w, int32_t processors)
{
    if (w < 0 || processors <= 1)
        return -1;
    if (processors == 2)
        return 1;
    if (processors == 3)
        return w == 1 ? 1 : 2;
    // Masks 8, 4, 2, then 8 << (w - 2): processors 3, 2, 1, 4, 5, ...
    const int32_t k = w == 0 ? 3 : w == 1 ? 2 : w == 2 ? 1 : w + 1;
    return k < processors ? k : -1;
}

void FormatPlayWorkerName(char* name, int32_t size, int32_t index, int32_t perSet)
{
    if (!name || size < 1)
        return;
    const int32_t n = std::max(perSet, 1);
    std::snprintf(name, static_cast<size_t>(size), "PlayMCPU%02d-%02d", index + 1, index / n + 1);
}

int32_t PlayWorkerPriorityRefused() { return Workers().priorityRefused.load(std::memory_order_acquire) ? 1 : 0; }

int32_t GetPlayWorkerSetCount() { return Workers().activeSets.load(std::memory_order_acquire); }

int32_t PlayWorkerSetsFor(const PlayWorkerSettings& s) { return s.enableMultiCpu == 4 ? 1 : kMaxPlayWorkerSets; }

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
    if (s.processors <= 1 || v == 0 || n < 1 || s.hyperThreadingTest == 1)
        return 0;
    return std::min({n, s.processors - 1, kMaxPlayWorkers});
}

int32_t StartPlayMultiCpuThreads(int32_t count, int32_t sets, bool bouncing)
{
    PlayWorkerTable& table = Workers();
    count = std::clamp(count, 0, kMaxPlayWorkers);
    sets = std::clamp(sets, 1, kMaxPlayWorkerSets);
    table.ending.store(false, std::memory_order_release);
    int32_t perSet = count;
    for (int32_t s = 0; s < sets && count > 0; ++s)
    {
        int32_t ready = 0;
        for (int32_t w = 0; w < count; ++w)
        {
            const int32_t index = s * kMaxPlayWorkers + w;
            PlayWorker& worker = table.workers[index];
            if (!worker.thread.joinable())
            {
                FormatPlayWorkerName(worker.name, sizeof(worker.name), s * count + w, count);
                worker.state.store(PlayWorkerIdle, std::memory_order_release);
                try
                {
                    worker.thread = std::thread(PlayMultiCpuThreadProc, index);
                }
                catch (...)
                {
                    worker.state.store(PlayWorkerNotRunning, std::memory_order_release);
                    break;
                }
            }
            ++ready;
        }
        perSet = std::min(perSet, ready);
    }
    table.active.store(perSet, std::memory_order_release);
    table.activeSets.store(sets, std::memory_order_release);
    table.currentSet = 0;
    if (perSet > 0)
    {
        // The new threads publish their ids first.
        for (int32_t s = 0; s < sets; ++s)
            for (int32_t w = 0; w < perSet; ++w)
            {
                PlayWorker& worker = table.workers[s * kMaxPlayWorkers + w];
                for (int32_t i = 0; i < 100 && worker.tid.load(std::memory_order_acquire) == 0; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                SetPlayWorkerPriority(table, worker, !bouncing);
            }
    }
    return perSet;
}

void StopPlayMultiCpuThreads()
{
    PlayWorkerTable& table = Workers();
    table.ending.store(true, std::memory_order_release);
    for (PlayWorker& w : table.workers)
    {
        EndPlayWorker(w);
        w.tid.store(0, std::memory_order_release);
    }
    table.active.store(0, std::memory_order_release);
    table.activeSets.store(1, std::memory_order_release);
    table.ending.store(false, std::memory_order_release);
}

int32_t GetPlayWorkerCount() { return Workers().active.load(std::memory_order_acquire); }

int32_t GetWorkerThreadSlot() { return t_PlayWorkerSlot; }

void PostPlayWorkerJobs(EngineProject* project, uint32_t serial, uint64_t workers)
{
    PlayWorkerTable& table = Workers();
    const int32_t n = table.active.load(std::memory_order_acquire);
    const int32_t sets = std::max(table.activeSets.load(std::memory_order_acquire), 1);
    int32_t set = table.currentSet % sets;
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t state = table.workers[set * kMaxPlayWorkers + i].state.load(std::memory_order_acquire);
        if (state != PlayWorkerIdle && state != PlayWorkerSleeping)
        {
            set = (set + 1) % sets;
            break;
        }
    }
    table.currentSet = set;
    for (int32_t i = 0; i < n; ++i)
    {
        if (!(workers >> i & 1))
            continue;
        PlayWorker& w = table.workers[set * kMaxPlayWorkers + i];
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

void WaitForPlayWorkersToLeave(const EngineProject* project)
{
    if (!project || t_PlayWorkerSlot != 0)
        return;
    PlayWorkerTable& table = Workers();
    // The job record is the block thread's: only the state words are read here. A worker seen
    // free once has left every earlier job, and no job of this project is posted any more.
    bool left[kPlayWorkerTableSize] = {};
    for (;;)
    {
        bool busy = false;
        for (int32_t i = 0; i < kPlayWorkerTableSize; ++i)
        {
            if (left[i])
                continue;
            const int32_t state = table.workers[i].state.load(std::memory_order_acquire);
            if (state == PlayWorkerPosted || state == PlayWorkerBusy)
                busy = true;
            else
                left[i] = true;
        }
        if (!busy)
            return;
        std::this_thread::yield();
    }
}

void SetWorkerLateLimitNs(int64_t ns) { g_WorkerLateLimitNs.store(std::max<int64_t>(ns, 0), std::memory_order_relaxed); }
int64_t GetWorkerLateLimitNs() { return g_WorkerLateLimitNs.load(std::memory_order_relaxed); }

void SetRenderWaitLimitMs(int32_t ms) { g_RenderWaitLimitMs.store(std::max(ms, 1), std::memory_order_relaxed); }
int32_t GetRenderWaitLimitMs() { return g_RenderWaitLimitMs.load(std::memory_order_relaxed); }
int32_t GetRenderWorkerHangs() { return g_RenderWorkerHangs.load(std::memory_order_relaxed); }
void CountRenderWorkerHang() { g_RenderWorkerHangs.fetch_add(1, std::memory_order_relaxed); }

void StartAsioMultiCpuThreads(int32_t* count, int32_t mode)
{
    if (mode < 0)
        return;
    HALMORA_PENDING("StartAsioMultiCpuThreads");
    if (count)
        *count = 0;
}

void StopAsioRenderWorkers() { HALMORA_PENDING("StopAsioRenderWorkers"); }

int32_t GetAsioWorkerCount()
{
    // Asked on the driver's thread every block.
    HALMORA_PENDING_RT("GetAsioWorkerCount");
    return 0;
}
} // namespace halmora
