// The wave overview builder thread.
#include "devices/OverviewBuilder.h"

#include "devices/AsioEngine.h"
#include "devices/DeviceServices.h"
#include "model/projects/ProjektUsers.h"
#include "model/base/ChangeChannel.h"
#include "model/base/EngineLocks.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/SettingsTable.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektLists.h"
#include "model/projects/ProjektMaking.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjectStore.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/store/PagedMemory.h"
#include "model/store/SampleOverview.h"
#include "model/program/ProjectFileLoads.h"
#include "osal/seams/AppServices.h"
#include "platform/kernel/Threads.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace halmora
{
namespace
{
constexpr DWORD kSampleOverviewPending = 0x20;
constexpr DWORD kSampleColourPending = 0x100; // bit 8 of the second state word
constexpr DWORD kSampleHasOverview = 0x2;     // kind bit 2 of si_Flags
constexpr DWORD kProjectOverviewPending = 0x20000000;
constexpr DWORD kDrawLockInside = 0x8;
constexpr DWORD kDrawLockMarked = 0x20;
constexpr DWORD kPathOverviewBlocked = 0x2000;
constexpr int64_t kOverviewChunkBytes = 0x100000;
constexpr int32_t kSettingSubSampleMethod = 199;
constexpr int32_t kOverviewKindFile = 0x1;

struct OverviewBuilderState
{
    std::mutex mutex;
    std::condition_variable wake;
    bool running = false;
    bool work = false;
    bool stop = false;
    std::thread thread;
    std::atomic<std::thread::id> threadId{};
    std::atomic<bool> noRedraw{false};
    // The project the builder is inside, and one it was asked to leave (under `mutex`).
    ProjektInfo* inside = nullptr;
    ProjektInfo* leave = nullptr;
    std::condition_variable left;
    std::atomic<int64_t> bytesDone{0};
};
OverviewBuilderState g_overview;

// Marks are bits of words other threads also change: set and cleared atomically.
void OverviewSetBits(DWORD& word, DWORD bits) { std::atomic_ref<DWORD>(word).fetch_or(bits); }
void OverviewClearBits(DWORD& word, DWORD bits) { std::atomic_ref<DWORD>(word).fetch_and(~bits); }
bool OverviewHas(DWORD& word, DWORD bits) { return (std::atomic_ref<DWORD>(word).load() & bits) != 0; }

bool OverviewDeferred()
{
    return halmora::seams::App().overviewBuildingDeferred() || IsLoadingProjectFile();
}

bool OverviewBlocked(ProjektInfo* p) { return OverviewHas(p->pi_PathFlags, kPathOverviewBlocked); }

std::vector<ProjektInfo*> OverviewOpenProjects()
{
    std::vector<ProjektInfo*> projects;
    if (!g_ProjectStore)
        return projects;
    LockListAccess lock(true, 0);
    for (CountedList* list : {&g_ProjectStore->sb_Projekts, &g_ProjectStore->sb_PLProjekts})
        for (ListNode* p = GetHead(&list->cl_List); p; p = GetSucc(p))
            projects.push_back(static_cast<ProjektInfo*>(p));
    return projects;
}

int64_t OverviewSampleValues(const SampleInfo* s) { return s->si_Length; }

// The project is being deleted: DeleteProjekt marks it before it waits for the builder to
// leave, so a listed project with the mark is never entered again. Read while the project is
// listed or the builder is inside it (its deletion waits for the builder).
bool OverviewIsClosing(ProjektInfo* p) { return OverviewHas(p->pi_DrawLock, PI_DL_DELETING); }

bool OverviewAskedToLeave(ProjektInfo* p)
{
    std::lock_guard<std::mutex> lock(g_overview.mutex);
    return g_overview.leave == p || g_overview.stop || OverviewIsClosing(p);
}

enum class OverviewEntry
{
    Entered,
    Skipped,
    Later, // still being made: its marks wait for a later pass
};

// Enters a project of the copied list: only while it is still listed, complete and not being
// deleted, checked under the list lock (taken first, as the deleting thread may hold it while
// it waits) and the builder's own lock (which WaitForProjectOverview takes). The tracks are
// taken there too; a track deleted while the builder is inside is not freed before it has left
// (the deleting thread waits for it).
OverviewEntry OverviewEnter(ProjektInfo* p, std::vector<SampleInfo*>* tracks)
{
    LockListAccess listLock(true, 0);
    std::lock_guard<std::mutex> lock(g_overview.mutex);
    if (g_overview.stop || !IsProjektOrPLProjekt(p) || g_overview.leave == p || OverviewIsClosing(p))
        return OverviewEntry::Skipped;
    if (halmora::model::IsProjektBeingMade(p))
        return OverviewEntry::Later;
    g_overview.inside = p;
    OverviewSetBits(p->pi_DrawLock, kDrawLockInside);
    tracks->clear();
    for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        tracks->push_back(static_cast<SampleInfo*>(n));
    return OverviewEntry::Entered;
}

void OverviewLeave(ProjektInfo* p)
{
    {
        std::lock_guard<std::mutex> lock(g_overview.mutex);
        OverviewClearBits(p->pi_DrawLock, kDrawLockInside | kDrawLockMarked);
        g_overview.inside = nullptr;
    }
    g_overview.left.notify_all();
}

// Builds the marked data of one project's tracks; false when the builder left it early.
// Inside a project the builder takes no list lock: the views are redrawn once it has left.
bool OverviewProject(ProjektInfo* p, const std::vector<SampleInfo*>& tracks, bool* pending, bool* redrawAll,
                     bool* redrawThis)
{
    for (SampleInfo* t : tracks)
    {
        if (OverviewAskedToLeave(p))
            return false;
        SampleInfo* level1 = t->si_Linked;
        if (OverviewHas(t->si_State, kSampleOverviewPending))
        {
            if (OverviewDeferred())
            {
                *pending = true;
                continue;
            }
            BuildSampleOverview(p, t, OverviewSampleValues(t));
            if (OverviewAskedToLeave(p))
                return false; // the mark stays: the next pass builds it again
            OverviewClearBits(t->si_State, kSampleOverviewPending);
            halmora::seams::App().workProgressStep(g_overview.bytesDone.fetch_add(OverviewSampleValues(t)) + OverviewSampleValues(t));
            if (!g_overview.noRedraw.load())
            {
                *redrawThis = true;
                if (GetFactorSetting(kSettingSubSampleMethod) != 0 && level1 && (level1->si_Flags & kOverviewKindFile))
                    halmora::seams::Arranger().saveOverviewFile(p, t);
            }
        }
        else if (level1 && OverviewHas(level1->si_State, kSampleOverviewPending))
        {
            if (OverviewDeferred())
            {
                *pending = true;
                continue;
            }
            BuildSecondOverviewLevel(t, 0, 0);
            OverviewClearBits(level1->si_State, kSampleOverviewPending);
            *redrawAll = true;
        }
        if (OverviewHas(t->si_State2, kSampleColourPending))
        {
            halmora::seams::Arranger().buildSampleColourData(p, t);
            OverviewClearBits(t->si_State2, kSampleColourPending);
            *redrawAll = true;
        }
    }
    return true;
}

// The views of a project whose overview was built, while it is still listed.
void OverviewRedrawBuilt(ProjektInfo* p)
{
    LockListAccess lock(true, 0);
    if (!IsProjektOrPLProjekt(p) || OverviewIsClosing(p))
        return;
    OverviewClearBits(p->pi_Flags, kProjectOverviewPending);
    halmora::model::PostChange(halmora::model::Change::OfView(p, halmora::model::kViewWindow, nullptr, 0, 1));
    RedrawProjectsUsing(p);
}

void OverviewRun()
{
    bool pending = false;
    bool redrawAll = false;
    std::vector<SampleInfo*> tracks;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(g_overview.mutex);
            g_overview.wake.wait_for(lock, std::chrono::milliseconds(1000),
                                     [] { return g_overview.work || g_overview.stop; });
            if (g_overview.stop || (!g_overview.work && !pending))
            {
                // Ending is decided under the lock that requests take: a request that comes now
                // finds no worker and starts one.
                g_overview.running = false;
                break;
            }
            g_overview.work = false;
        }
        if (OverviewDeferred())
        {
            pending = true;
            continue;
        }
        pending = false;
        g_overview.bytesDone.store(0);
        halmora::seams::App().workProgressBegin("Calculating graphic data", OverviewPendingBytes());
        for (ProjektInfo* p : OverviewOpenProjects())
        {
            const OverviewEntry entry = OverviewEnter(p, &tracks);
            if (entry == OverviewEntry::Later)
                pending = true;
            if (entry != OverviewEntry::Entered)
                continue;
            bool redrawThis = false;
            if (!OverviewBlocked(p) && !OverviewDeferred())
                OverviewProject(p, tracks, &pending, &redrawAll, &redrawThis);
            OverviewLeave(p);
            if (redrawThis && !g_overview.noRedraw.load())
                OverviewRedrawBuilt(p);
        }
        halmora::seams::App().workProgressEnd();
        g_overview.bytesDone.store(0);
    }
    if (redrawAll)
        RedrawProjectsUsing(nullptr);
}
} // namespace

void RequestOverviewRebuild(ProjektInfo* project, SampleInfo* sample, int32_t secondLevelOnly, int32_t noMarks)
{
    if (!sample || !(sample->si_Flags & kSampleHasOverview))
        return;
    ProjektInfo* p = project ? project : sample->si_Projekt;
    if (!p || OverviewBlocked(p))
        return;
    if (secondLevelOnly)
    {
        if (!sample->si_Linked)
            return;
        if (SampleInfo* level2 = sample->si_Linked->si_Linked)
            OverviewSetBits(level2->si_State, kSampleOverviewPending);
    }
    else
    {
        if (!noMarks)
        {
            OverviewSetBits(p->pi_Flags, kProjectOverviewPending);
            OverviewSetBits(p->pi_DrawLock, kDrawLockMarked);
            OverviewSetBits(sample->si_State, kSampleOverviewPending);
        }
        if (halmora::seams::Arranger().needsSampleColourData(sample))
            OverviewSetBits(sample->si_State2, kSampleColourPending);
    }
    StartOverviewThread();
    halmora::seams::App().workProgressBegin("Calculating graphic data", OverviewPendingBytes());
}

void StartOverviewThread()
{
    std::lock_guard<std::mutex> lock(g_overview.mutex);
    g_overview.work = true;
    if (g_overview.running)
    {
        g_overview.wake.notify_all();
        return;
    }
    if (g_overview.thread.joinable())
        g_overview.thread.join(); // a worker that has decided to end, or has ended
    // A worker still known at exit would end the process through std::terminate: the program's
    // exit ends it first, however the program leaves.
    static const bool stopsAtExit = std::atexit([] { StopOverviewThread(); }) == 0;
    (void)stopsAtExit;
    g_overview.stop = false;
    g_overview.running = true;
    g_overview.thread = std::thread([] {
        g_overview.threadId.store(std::this_thread::get_id());
        halmora::kernel::SetThreadName(GetCurrentThreadId(), "Overview");
        SetThreadPriority(GetCurrentThread(), IsAsioRunning() ? THREAD_PRIORITY_IDLE : THREAD_PRIORITY_LOWEST);
        OverviewRun();
        g_overview.threadId.store(std::thread::id{});
    });
}

bool IsOverviewThread() { return g_overview.threadId.load() == std::this_thread::get_id(); }

int32_t WaitForProjectOverview(ProjektInfo* project)
{
    if (!project || IsOverviewThread())
        return 0;
    std::unique_lock<std::mutex> lock(g_overview.mutex);
    if (g_overview.inside != project)
        return 0;
    g_overview.noRedraw.store(true);
    g_overview.leave = project;
    // The builder checks between its steps; the project changes only once it is out.
    g_overview.left.wait(lock, [project] { return g_overview.inside != project; });
    g_overview.leave = nullptr;
    g_overview.noRedraw.store(false);
    g_overview.work = true; // what it left undone is done in the next pass
    g_overview.wake.notify_all();
    return 1;
}

int64_t OverviewPendingBytes()
{
    int64_t total = g_overview.bytesDone.load();
    if (!g_ProjectStore)
        return total;
    // The listed projects and their tracks stay while the list lock is held: a project or
    // track leaves its list before it is freed.
    LockListAccess lock(true, 0);
    for (ProjektInfo* p : OverviewOpenProjects())
    {
        if (OverviewBlocked(p) || halmora::model::IsProjektBeingMade(p))
            continue;
        for (ListNode* n = GetHead(&p->pi_Tracks); n; n = GetSucc(n))
        {
            auto* t = static_cast<SampleInfo*>(n);
            if (OverviewHas(t->si_State, kSampleOverviewPending) || OverviewHas(t->si_State2, kSampleColourPending))
                total += OverviewSampleValues(t);
        }
    }
    return total;
}

void RedrawProjectsUsing(ProjektInfo* project)
{
    LockListAccess lock(true, 0);
    for (ProjektInfo* p : OverviewOpenProjects())
    {
        if (halmora::model::IsProjektBeingMade(p))
            continue; // its objects are still being made; its views are drawn once it is complete
        if (!project || p == project
            || (p->pi_Kind == PI_KIND_ZEZ && IsSampleUsedInProjekt(p, project)))
            halmora::model::PostChange(
                halmora::model::Change::OfView(p, halmora::model::kViewWindow, nullptr, 0, 1));
    }
}

void BuildSampleOverview(ProjektInfo* project, SampleInfo* channel, int64_t length)
{
    (void)project;
    if (!channel || !channel->si_Linked || !channel->si_Extension || (channel->si_Flags & SI_MEM_RAM) || length <= 0)
        return;
    const int64_t valueBytes = std::max<LONG>(channel->si_FileValueSize, 1);
    const int64_t values = std::min(length, channel->si_Length);
    const int64_t chunkValues = kOverviewChunkBytes / valueBytes / kOverviewBucket * kOverviewBucket;
    std::vector<uint8_t> buffer(static_cast<size_t>(chunkValues * valueBytes));
    // A packed 24-bit file holds 3-byte values while the overview is made from the sample's
    // floats: they are widened as the sample store widens them.
    const bool packed = valueBytes == 3 && channel->si_ValueSize == 4;
    std::vector<float> widened(packed ? static_cast<size_t>(chunkValues) : 0);
    for (int64_t first = 0; first < values; first += chunkValues)
    {
        if (IsOverviewThread() && OverviewAskedToLeave(channel->si_Projekt))
            return;
        const int64_t count = std::min(chunkValues, values - first);
        ReadSampleBytes(channel, buffer.data(), count * valueBytes, first * valueBytes);
        if (packed)
            for (int64_t i = 0; i < count; ++i)
            {
                const uint8_t* b = buffer.data() + 3 * i;
                const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 8 | static_cast<uint32_t>(b[1]) << 16 |
                                                       static_cast<uint32_t>(b[2]) << 24) >>
                                  8;
                widened[static_cast<size_t>(i)] = static_cast<float>(v) / 8388608.0f;
            }
        BuildSubSampleForData(channel, first, count, packed ? static_cast<const void*>(widened.data()) : buffer.data());
    }
    BuildSecondOverviewLevel(channel, 0, 0);
}

void StopOverviewThread()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(g_overview.mutex);
        g_overview.stop = true;
        g_overview.wake.notify_all();
        t = std::move(g_overview.thread);
    }
    if (t.joinable())
        t.join();
    std::lock_guard<std::mutex> lock(g_overview.mutex);
    g_overview.stop = false;
    g_overview.running = false;
}

bool OverviewThreadRuns()
{
    std::lock_guard<std::mutex> lock(g_overview.mutex);
    return g_overview.running;
}
} // namespace halmora
