#include "playback/ProjectBlockRender.h"
#include "playback/RenderWorkers.h"
#include "platform/base/Realtime.h"

#include "EngineFormatGuard.h"
#include "OfflineProjectFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include <sched.h>
#include <sys/resource.h>

using namespace halmora;
using halmora::offline::OfflineProject;

namespace
{
std::vector<float> WorkerNoise(int64_t length, uint32_t seed) { return offline::Noise(length, seed, 0.25f); }
} // namespace

TEST(RenderWorkers, OutputIsBitIdenticalWithAnyWorkerCount)
{
    EngineFormatGuard format(kEngineFloat);
    const int32_t hangsBefore = GetRenderWorkerHangs();
    constexpr int64_t kLength = 6000;
    OfflineProject p(256);
    // Three levels of buses with latencies, seventy tracks (rendered in groups of four) with sends
    // into all of them.
    const int32_t b1 = p.AddTrack({}, 17, true);
    const int32_t b2 = p.AddTrack({}, 0, true);
    const int32_t b3 = p.AddTrack({}, 40, true);
    p.RouteToBus(b1, b2, 0.7f);
    p.RouteToBus(b2, b3, 0.9f);
    p.RouteToUnit(b3, 0.8f);
    for (int32_t i = 0; i < 70; ++i)
    {
        const int32_t t = p.AddTrack(WorkerNoise(kLength, 100u + static_cast<uint32_t>(i)), (i * 7) % 50);
        if (i % 3 == 0)
            p.RouteToBus(t, b1, 0.3f);
        else
            p.RouteToUnit(t, 0.2f + 0.01f * static_cast<float>(i));
        p.Send(t, i % 2 ? b2 : b3, 0.05f * static_cast<float>(i % 5 + 1));
    }
    ASSERT_EQ(p.Prepare(kLength, 500, 5000), 1);
    const std::vector<float> single = p.Bounce(30, 256, 0, 0);
    ASSERT_EQ(single.size(), 2u * 30 * 256);
    double energy = 0.0;
    for (float v : single)
        energy += static_cast<double>(v) * v;
    EXPECT_GT(energy, 1.0);
    for (int32_t workers : {1, 3, 7})
    {
        const std::vector<float> shared = p.Bounce(30, 256, workers, 0);
        ASSERT_EQ(shared.size(), single.size()) << workers;
        EXPECT_EQ(std::memcmp(shared.data(), single.data(), sizeof(float) * single.size()), 0)
            << workers << " workers";
    }
    // Blocks taking the job sets in turn.
    const std::vector<float> rotated = p.Bounce(30, 256, 3, 0, kMaxPlayWorkerSets);
    ASSERT_EQ(rotated.size(), single.size());
    EXPECT_EQ(std::memcmp(rotated.data(), single.data(), sizeof(float) * single.size()), 0) << "16 job sets";
    StopPlayMultiCpuThreads();
    EXPECT_EQ(GetPlayWorkerCount(), 0);
    EXPECT_EQ(GetRenderWorkerHangs(), hangsBefore);
}

TEST(RenderWorkers, SoloedTracksAreCountedWhoeverRendersThem)
{
    EngineFormatGuard format(kEngineFloat);
    OfflineProject p(256);
    const int32_t bus = p.AddTrack({}, 0, true);
    p.RouteToUnit(bus, 1.0f);
    for (int32_t i = 0; i < 40; ++i)
    {
        const int32_t t = p.AddTrack(WorkerNoise(2048, 7u + static_cast<uint32_t>(i)));
        p.Send(t, bus, 0.5f);
        if (i % 9 == 4)
            p.tracks[static_cast<size_t>(t)]->track.silence.userFlags |= TrackSolo;
    }
    p.tracks[static_cast<size_t>(bus)]->track.silence.userFlags |= TrackSolo;
    ASSERT_EQ(p.Prepare(2048), 1);
    for (int32_t workers : {0, 3})
    {
        p.engine.soloTracks = 0;
        ASSERT_EQ(p.Bounce(4, 256, workers, 0x8).size(), 2u * 4 * 256);
        EXPECT_EQ(p.engine.soloTracks, 5) << workers << " workers"; // four tracks and the bus
    }
    StopPlayMultiCpuThreads();
}

TEST(RenderWorkers, WorkerCountFromSettings)
{
    struct Case
    {
        int32_t enable, maxThreads, processors;
        bool off, bouncing;
        int32_t tracks, expected;
        int32_t hyperThreadingTest = -1;
    };
    const Case cases[] = {
        {-1, 3, 8, false, false, 10, 2},
        {-1, 3, 1, false, false, 10, 0},  // one processor
        {-1, 3, 8, true, false, 10, 0},   // switched off in the options
        {0, 3, 8, false, false, 10, 0},
        {2, 3, 8, false, true, 10, 0},    // off while a bounce runs
        {2, 3, 8, false, false, 10, 2},
        {-1, 64, 64, false, false, 10, 30},
        {-1, 8, 4, false, false, 10, 3},
        {-1, 3, 8, false, false, 2, 0},   // two tracks or fewer
        {-1, 3, 8, false, false, 10, 0, 1}, // the hyper-threading test forbids workers
        {-1, 3, 8, false, false, 10, 2, 0},
    };
    for (const Case& c : cases)
    {
        PlayWorkerSettings s;
        s.enableMultiCpu = c.enable;
        s.maxThreads = c.maxThreads;
        s.processors = c.processors;
        s.multiCpuSwitchedOff = c.off;
        s.bouncing = c.bouncing;
        s.trackCount = c.tracks;
        s.hyperThreadingTest = c.hyperThreadingTest;
        EXPECT_EQ(PlayWorkerCountFor(s), c.expected) << c.enable << " " << c.maxThreads << " " << c.processors;
    }
    EXPECT_EQ(GetWorkerThreadSlot(), 0);
}

namespace
{
// An insert that stalls its thread while `slow` is set.
class StallingInsert : public ChannelInsert
{
public:
    std::atomic<bool> slow{true};
    int32_t Process(float*, int32_t, int32_t, uint64_t) override
    {
        if (slow.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return 1;
    }
};
} // namespace

TEST(RenderWorkers, OverrunBlockIsGivenUpAndTheNextWaitsForTheStraggler)
{
    EngineFormatGuard format(kEngineFloat);
    OfflineProject p(256);
    const int32_t t = p.AddTrack(WorkerNoise(4096, 3));
    const int32_t bus = p.AddTrack({}, 0, true);
    StallingInsert stall;
    MixerChannel& ch = p.tracks[static_cast<size_t>(t)]->channel;
    ch.mc_Plugins = &stall;
    ch.mc_Flags |= MC_F_INSERTS_ON;
    p.RouteToBus(t, bus);
    p.RouteToUnit(bus, 1.0f);
    ASSERT_EQ(p.Prepare(4096), 1);
    std::vector<float> out(2 * 256);
    float* targets[1] = {out.data()};
    ProjectBlockRequest r;
    r.frames = 256;
    r.unitTargets = targets;
    r.unitTargetCount = 1;

    const int32_t hangs = GetRenderWorkerHangs();
    SetRenderWaitLimitMs(20);
    // The worker must take part however long it takes to wake (a loaded machine).
    SetWorkerLateLimitNs(int64_t{1} << 40);
    StartPlayMultiCpuThreads(1);
    // Whichever thread renders the slow track, the other gives up waiting for it: no result.
    EXPECT_EQ(RenderProjectBlock(p.engine, r), 0);
    stall.slow = false;
    // The next blocks wait (bounded) for a straggler before touching any track.
    int32_t result = 0;
    for (int32_t i = 0; i < 50 && result == 0; ++i)
    {
        r.start += 256;
        result = RenderProjectBlock(p.engine, r);
    }
    EXPECT_EQ(result, 1);
    EXPECT_GE(GetRenderWorkerHangs(), hangs);
    StopPlayMultiCpuThreads();
    SetRenderWaitLimitMs(2000);
    SetWorkerLateLimitNs(kWorkerLateNs);
}

TEST(RenderWorkers, WorkersArePinnedAwayFromTheFirstProcessor)
{
    struct Case
    {
        int32_t w, processors, expected;
    };
    const Case cases[] = {
        {0, 1, -1}, {0, 2, 1}, {4, 2, 1},              // one or two processors
        {0, 3, 2},  {1, 3, 1}, {2, 3, 2},              // three: masks 4, 2, 4
        {0, 4, 3},  {1, 4, 2}, {2, 4, 1}, {3, 4, -1},  // masks 8, 4, 2, then 8 << (w - 2)
        {3, 8, 4},  {6, 8, 7}, {7, 8, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlayWorkerProcessor(c.w, c.processors), c.expected) << c.w << " of " << c.processors;
}

TEST(RenderWorkers, JobSetsNamesAndPriority)
{
    PlayWorkerSettings s;
    EXPECT_EQ(PlayWorkerSetsFor(s), 16);
    s.enableMultiCpu = 4;
    EXPECT_EQ(PlayWorkerSetsFor(s), 1);
    char name[16];
    FormatPlayWorkerName(name, sizeof(name), 0, 3);
    EXPECT_STREQ(name, "PlayMCPU01-01");
    FormatPlayWorkerName(name, sizeof(name), 7, 3);
    EXPECT_STREQ(name, "PlayMCPU08-03");
    FormatPlayWorkerName(name, sizeof(name), 479, 30);
    EXPECT_STREQ(name, "PlayMCPU480-16");

    StopPlayMultiCpuThreads();
    ASSERT_EQ(StartPlayMultiCpuThreads(2, 3), 2);
    EXPECT_EQ(GetPlayWorkerCount(), 2);
    EXPECT_EQ(GetPlayWorkerSetCount(), 3);
    // Every worker carries its name; with the right to fixed priorities they run at the "Play"
    // thread's level, else at a raised nice value, and where that is refused too the refusal
    // is noted and they run normally.
    std::map<std::string, int32_t> named;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
    {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n.rfind("PlayMCPU", 0) == 0)
            named[n] = std::stoi(task.path().filename().string());
    }
    ASSERT_EQ(named.size(), 6u);
    EXPECT_TRUE(named.count("PlayMCPU01-01") && named.count("PlayMCPU06-03"));
    for (const auto& [n, tid] : named)
    {
        sched_param param{};
        if (sched_getscheduler(tid) == SCHED_FIFO && sched_getparam(tid, &param) == 0)
        {
            EXPECT_EQ(param.sched_priority, rt::kRenderWorkerPriority) << n;
            continue;
        }
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        EXPECT_EQ(nice, PlayWorkerPriorityRefused() ? 0 : -5) << n;
    }
    // Worker w of every set runs on the processor given for w, counted among those the process
    // may run on.
    cpu_set_t allowed;
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    const int32_t processors = CPU_COUNT(&allowed);
    for (const auto& [n, tid] : named)
    {
        const int32_t k = PlayWorkerProcessor((std::stoi(n.substr(8, 2)) - 1) % 2, processors);
        cpu_set_t pinned;
        ASSERT_EQ(sched_getaffinity(tid, sizeof(pinned), &pinned), 0);
        if (k < 0)
        {
            EXPECT_EQ(CPU_COUNT(&pinned), processors) << n;
            continue;
        }
        int32_t cpu = -1;
        for (int32_t i = 0, seen = 0; i < CPU_SETSIZE && cpu < 0; ++i)
            if (CPU_ISSET(i, &allowed) && seen++ == k)
                cpu = i;
        EXPECT_EQ(CPU_COUNT(&pinned), 1) << n;
        EXPECT_TRUE(CPU_ISSET(cpu, &pinned)) << n << " on processor " << cpu;
    }
    // During a bounce they run at normal priority.
    StartPlayMultiCpuThreads(2, 3, true);
    for (const auto& [n, tid] : named)
    {
        EXPECT_EQ(sched_getscheduler(tid), SCHED_OTHER) << n;
        EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(tid)), 0) << n;
    }
    StopPlayMultiCpuThreads();
    EXPECT_EQ(GetPlayWorkerCount(), 0);
    EXPECT_EQ(GetPlayWorkerSetCount(), 1);
}

// A worker whose processor another program holds comes late to a block: it takes nothing of it,
// and the next blocks give it no share until its bench time is over; the output stays the same.
// The bench's end is set by the test where the blocks are shared out: on a loaded machine the
// real 50 ms may be over before the next block comes.
TEST(RenderWorkers, WorkerThatComesLateTakesNothingAndSitsOut)
{
    EngineFormatGuard format(kEngineFloat);
    OfflineProject p(256);
    for (int32_t i = 0; i < 40; ++i)
        p.RouteToUnit(p.AddTrack(WorkerNoise(4096, 50u + static_cast<uint32_t>(i))), 0.1f);
    ASSERT_EQ(p.Prepare(4096), 1);
    const std::vector<float> single = p.RenderBlock(0, 256);
    BlockClaimState& b = p.engine.block;
    const uint32_t serial = b.serial;
    b.postedAt.store(b.postedAt.load() - 10 * kWorkerLateNs);
    const int32_t completed = b.completed.load();
    const auto steadyNs = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const int64_t before = steadyNs();
    EXPECT_LT(ClaimAndRenderTracks(p.engine, serial, 2), 0);
    const int64_t after = steadyNs();
    EXPECT_EQ(b.completed.load(), completed) << "a late worker claims nothing";
    EXPECT_GE(b.punctuality[2].benchedUntil.load(), before + kWorkerBenchNs) << "benched from when it came";
    EXPECT_LE(b.punctuality[2].benchedUntil.load(), after + kWorkerBenchNs);

    StartPlayMultiCpuThreads(3);
    b.punctuality[2].benchedUntil.store(std::numeric_limits<int64_t>::max()); // still benched
    const std::vector<float> shared = p.RenderBlock(0, 256);
    EXPECT_EQ(b.shareOf[2].load(), -1) << "the benched worker has no share";
    EXPECT_GE(b.shareOf[1].load(), 0);
    EXPECT_EQ(b.shareCount.load(), 3);
    ASSERT_EQ(shared.size(), single.size());
    EXPECT_EQ(std::memcmp(shared.data(), single.data(), sizeof(float) * single.size()), 0);
    // Its bench is over: the next block gives it a share again.
    b.punctuality[2].benchedUntil.store(0);
    const std::vector<float> again = p.RenderBlock(0, 256);
    EXPECT_GE(b.shareOf[2].load(), 0) << "back once its bench time is over";
    ASSERT_EQ(again.size(), single.size());
    EXPECT_EQ(std::memcmp(again.data(), single.data(), sizeof(float) * single.size()), 0);
    b.punctuality[2].benchedUntil.store(0);
    StopPlayMultiCpuThreads();
}

// A worker posted for a block may still be on its way in when the block has completed without
// it: the engine project waits for it before it goes (the sanitizer sees any later access).
TEST(RenderWorkers, ProjectFreedRightAfterItsBlockWaitsForPostedWorkers)
{
    EngineFormatGuard format(kEngineFloat);
    // Other tests stall workers on purpose; only this test's hangs count.
    const int32_t hangsBefore = GetRenderWorkerHangs();
    StartPlayMultiCpuThreads(3);
    for (int32_t round = 0; round < 120; ++round)
    {
        auto p = std::make_unique<OfflineProject>(64);
        for (int32_t i = 0; i < 6; ++i)
            p->RouteToUnit(p->AddTrack(WorkerNoise(256, 7u + static_cast<uint32_t>(i))), 0.1f);
        ASSERT_EQ(p->Prepare(256), 1);
        ASSERT_FALSE(p->RenderBlock(0, 64).empty());
        // Posted once more after the block: nothing is left to claim, but the workers come in.
        PostPlayWorkerJobs(&p->engine, p->engine.block.serial);
        p.reset();
    }
    StopPlayMultiCpuThreads();
    EXPECT_EQ(GetRenderWorkerHangs(), hangsBefore);
}
