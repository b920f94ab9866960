#include "playback/ProjectBlockRender.h"

#include "playback/ChannelSteps.h"
#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"
#include "playback/RenderWorkers.h"
#include "playback/TrackRenderContext.h"
#include "dsp/BounceState.h"
#include "playback/VolumePanStages.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <time.h>

namespace halmora
{
namespace
{
constexpr uint32_t kMaxBlockItems = 0xffff;

int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void BlockCpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until pred() holds, yielding now and then, for at most the render wait limit.
template <class Pred>
bool BlockWaitUntil(Pred pred)
{
    if (pred())
        return true;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(GetRenderWaitLimitMs());
    for (uint32_t spins = 1;; ++spins)
    {
        if (pred())
            return true;
        if ((spins & 63) == 0)
        {
            if (std::chrono::steady_clock::now() > limit)
                return pred();
            std::this_thread::yield();
        }
        else
            BlockCpuRelax();
    }
}

bool WaitForSource(const EngineProject& p, int32_t source, uint32_t serial)
{
    const EngineTrack& s = *p.tracks[static_cast<size_t>(source)];
    return BlockWaitUntil([&] { return s.doneSerial.load(std::memory_order_acquire) == serial; });
}

// The source's output of this span delayed by `delay`, as a stereo frame pointer.
const float* DelayedOutput(const EngineTrack& s, int32_t delay, int32_t frame)
{
    return s.history + 2 * (static_cast<int64_t>(s.historyFrames - delay) + frame);
}

// What a route reads: a pre-fader send the track's pre-fader tap, every other route its output.
const float* RouteInput(const EngineProject& p, const EngineRoute& r, int32_t frame)
{
    const EngineTrack& s = *p.tracks[static_cast<size_t>(r.source)];
    if (r.sendPoint == SendPointPre && s.preHistory)
        return s.preHistory + 2 * (static_cast<int64_t>(s.historyFrames - r.delay) + frame);
    return DelayedOutput(s, r.delay, frame);
}

// A send runs in a block only when its track's order string reached the send's point (a
// bypassed master holds the sends back); a main output when the track gives output this block.
bool RouteRuns(const EngineProject& p, const EngineRoute& r)
{
    const PlaybackTrack& t = *p.tracks[static_cast<size_t>(r.source)]->track;
    return r.sendPoint == 0 ? t.mainOutput : (t.sendPoints & r.sendPoint) != 0;
}

// Frames [first, first + count) of part c of a block of n frames.
void SumPartRange(int32_t n, int32_t part, int32_t* first, int32_t* count)
{
    const int32_t a = static_cast<int32_t>(static_cast<int64_t>(n) * part / kSumParts);
    const int32_t e = static_cast<int32_t>(static_cast<int64_t>(n) * (part + 1) / kSumParts);
    *first = a;
    *count = e - a;
}

bool WaitForSum(const EngineProject& p, int32_t sum, uint32_t serial)
{
    const EngineSum& s = *p.sums[static_cast<size_t>(sum)];
    return BlockWaitUntil([&] { return s.doneSerial.load(std::memory_order_acquire) == serial; });
}

// Frames [a, a + count) of a sum: the sums of group partials in group order, then the direct
// routes in source order, into dst (replaced).
bool SumTargetInputs(const EngineProject& p, const std::vector<int32_t>& sums, const std::vector<int32_t>& direct,
                     const std::vector<EngineRoute>& routes, uint32_t serial, float* dst, int32_t a, int32_t count)
{
    // The first input writes the sum (as if added to zeros); a sum without inputs is cleared.
    const int32_t values = 2 * count;
    bool first = true;
    bool ok = true;
    for (int32_t k : sums)
    {
        if (!WaitForSum(p, k, serial))
        {
            ok = false;
            break;
        }
        const EngineSum& sum = *p.sums[static_cast<size_t>(k)];
        const float* src = p.partials[static_cast<size_t>(sum.partials.front())].buffer.get() + 2 * static_cast<int64_t>(a);
        if (first)
            MixBufferAddToZero(dst, src, values);
        else
            MixBufferAdd(dst, src, values);
        first = false;
    }
    for (size_t i = 0; ok && i < direct.size(); ++i)
    {
        const EngineRoute& r = routes[static_cast<size_t>(direct[i])];
        if (!WaitForSource(p, r.source, serial))
        {
            ok = false;
            break;
        }
        if (!RouteRuns(p, r))
            continue;
        const float* src = RouteInput(p, r, a);
        if (first)
            MixBufferAddScaledToZero(dst, src, values, r.gain);
        else
            MixBufferAddScaled(dst, src, values, r.gain);
        first = false;
    }
    if (first)
        std::memset(dst, 0, sizeof(float) * static_cast<size_t>(values));
    return ok;
}

bool SumBusInputs(EngineProject& p, EngineTrack& e, uint32_t serial, int32_t a, int32_t count)
{
    return SumTargetInputs(p, e.sumInputs, e.directInputs, p.routes, serial,
                           e.track->trackBuffer + 2 * static_cast<int64_t>(a), a, count);
}

bool RenderBusPart(EngineProject& p, int32_t index, int32_t part, uint32_t serial)
{
    EngineTrack& e = *p.tracks[static_cast<size_t>(index)];
    int32_t a = 0, count = 0;
    SumPartRange(p.block.frames, part, &a, &count);
    const bool ok = count < 1 || SumBusInputs(p, e, serial, a, count);
    e.partsDone.fetch_add(1, std::memory_order_acq_rel);
    return ok;
}

// One frame part of every unit's sum.
bool MixUnitPart(EngineProject& p, int32_t part, uint32_t serial)
{
    const BlockClaimState& b = p.block;
    int32_t a = 0, count = 0;
    SumPartRange(b.frames, part, &a, &count);
    if (count < 1)
        return true;
    for (int32_t u = 0; u < b.unitTargetCount && u < p.unitCount; ++u)
    {
        float* dst = b.unitTargets[u];
        if (dst && !SumTargetInputs(p, p.unitSums[static_cast<size_t>(u)], p.unitDirect[static_cast<size_t>(u)],
                                    p.outputs, serial, dst + 2 * (static_cast<int64_t>(b.offset) + a), a, count))
            return false;
    }
    return true;
}

// A group's partial for the sum is complete. The last of the sum's partials adds them up, in
// group order, into the first one's buffer.
void ArriveAtSum(EngineProject& p, int32_t index, uint32_t serial, int32_t n)
{
    EngineSum& s = *p.sums[static_cast<size_t>(index)];
    const uint64_t tag = static_cast<uint64_t>(serial) << 32;
    uint64_t v = s.arrivals.load(std::memory_order_acquire);
    uint64_t next = 0;
    do
        next = (v & ~uint64_t{0xffffffff}) == tag ? v + 1 : tag | 1;
    while (!s.arrivals.compare_exchange_weak(v, next, std::memory_order_acq_rel, std::memory_order_acquire));
    if (static_cast<uint32_t>(next) < s.partials.size())
        return;
    float* dst = p.partials[static_cast<size_t>(s.partials.front())].buffer.get();
    for (size_t i = 1; i < s.partials.size(); ++i)
        MixBufferAdd(dst, p.partials[static_cast<size_t>(s.partials[i])].buffer.get(), 2 * n);
    s.doneSerial.store(serial, std::memory_order_release);
}

// The tracks of a group, then the group's partial sums of their routes.
bool RenderEngineGroup(EngineProject& p, int32_t index, uint32_t serial)
{
    EngineGroup& g = *p.groups[static_cast<size_t>(index)];
    bool ok = true;
    for (int32_t t : g.tracks)
        ok = RenderTrackBlock(p, t, serial) && ok;
    const int32_t n = p.block.frames;
    for (int32_t k : g.partials)
    {
        EnginePartial& part = p.partials[static_cast<size_t>(k)];
        float* dst = part.buffer.get();
        const std::vector<EngineRoute>& routes = part.toUnit ? p.outputs : p.routes;
        // The first route writes the sum (as if added to zeros); a sum without routes is cleared.
        bool first = true;
        for (int32_t r : part.routes)
        {
            const EngineRoute& route = routes[static_cast<size_t>(r)];
            if (!RouteRuns(p, route))
                continue;
            const float* src = RouteInput(p, route, 0);
            if (first)
                MixBufferAddScaledToZero(dst, src, 2 * n, route.gain);
            else
                MixBufferAddScaled(dst, src, 2 * n, route.gain);
            first = false;
        }
        if (first)
            std::memset(dst, 0, sizeof(float) * 2 * static_cast<size_t>(n));
        ArriveAtSum(p, part.sum, serial, n);
    }
    return ok;
}

bool RenderBlockItem(EngineProject& p, const EngineItem& item, uint32_t serial)
{
    switch (item.kind)
    {
    case ItemTrack:
        return RenderTrackBlock(p, item.track, serial);
    case ItemGroup:
        return RenderEngineGroup(p, item.track, serial);
    case ItemBusPart:
        return RenderBusPart(p, item.track, item.part, serial);
    default:
        return MixUnitPart(p, item.part, serial);
    }
}
} // namespace

bool PullBusInputs(EngineProject& p, int32_t index, uint32_t serial)
{
    EngineTrack& e = *p.tracks[static_cast<size_t>(index)];
    if (!e.chunkedInputs)
        return SumBusInputs(p, e, serial, 0, p.block.frames);
    return BlockWaitUntil([&] { return e.partsDone.load(std::memory_order_acquire) >= kSumParts; });
}

namespace
{
// The front item of a share for its owner, or the last one for a thread that ran out of its own.
bool TakeFromShare(BlockShare& share, uint32_t serial, bool front, uint32_t* item)
{
    uint64_t v = share.word.load(std::memory_order_acquire);
    for (;;)
    {
        if (static_cast<uint32_t>(v >> 32) != serial)
            return false;
        const uint32_t first = static_cast<uint32_t>(v >> 16) & 0xffff;
        const uint32_t end = static_cast<uint32_t>(v) & 0xffff;
        if (first >= end)
            return false;
        const uint64_t next = front ? v + (uint64_t{1} << 16) : v - 1;
        if (share.word.compare_exchange_weak(v, next, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            *item = front ? first : end - 1;
            return true;
        }
    }
}

// Items after the shares, in claim order.
bool TakeNextItem(BlockClaimState& b, uint32_t serial, uint32_t* item)
{
    uint64_t v = b.claim.load(std::memory_order_acquire);
    for (;;)
    {
        if (static_cast<uint32_t>(v >> 32) != serial)
            return false;
        *item = static_cast<uint32_t>(v & 0xffff);
        if (*item >= static_cast<uint32_t>((v >> 16) & 0xffff))
            return false;
        if (b.claim.compare_exchange_weak(v, v + 1, std::memory_order_acq_rel, std::memory_order_acquire))
            return true;
    }
}

// Worker thread: sits out the blocks for a while (the longer, the more often it happened).
void BenchWorker(WorkerPunctuality& w, int64_t now)
{
    const int32_t strikes = w.strikes.load(std::memory_order_relaxed);
    w.strikes.store(std::min(strikes + 1, kWorkerMaxBenchShift + 1), std::memory_order_relaxed);
    w.goodBlocks.store(0, std::memory_order_relaxed);
    w.benchedUntil.store(now + (kWorkerBenchNs << std::min(strikes, kWorkerMaxBenchShift)), std::memory_order_relaxed);
}

// The processor time of the calling thread (ns).
int64_t ThreadCpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Renders an item. A worker that lost its processor while it rendered (the item took much
// longer than the worker ran) shares it with another program: it is benched, takes nothing
// more and gets no share for a while, so that the blocks do not wait for it again. False then.
bool RenderClaimedItem(EngineProject& p, uint32_t item, uint32_t serial, int32_t thread)
{
    BlockClaimState& b = p.block;
    const int64_t wall = thread > 0 ? SteadyNowNs() : 0;
    const int64_t cpu = thread > 0 ? ThreadCpuNs() : 0;
    if (!RenderBlockItem(p, p.items[item], serial))
        b.failed.store(true, std::memory_order_relaxed);
    b.completed.fetch_add(1, std::memory_order_acq_rel);
    if (thread <= 0)
        return true;
    const int64_t now = SteadyNowNs();
    if ((now - wall) - (ThreadCpuNs() - cpu) <= kWorkerPreemptedNs)
        return true;
    BenchWorker(b.punctuality[thread], now);
    return false;
}
} // namespace

int32_t ClaimAndRenderTracks(EngineProject& p, uint32_t serial, int32_t worker)
{
    BlockClaimState& b = p.block;
    int32_t rendered = 0;
    uint32_t item = 0;
    const int32_t thread = std::clamp(worker, 0, kMaxBlockShares - 1);
    if (worker > 0)
    {
        // A worker that comes late, or is still benched, shares its processor with another
        // program: it takes nothing, so that the block never waits for an item it holds while
        // it is not running.
        const int64_t now = SteadyNowNs();
        WorkerPunctuality& w = b.punctuality[thread];
        if (now < w.benchedUntil.load(std::memory_order_relaxed))
            return -1;
        if (now - b.postedAt.load(std::memory_order_acquire) > GetWorkerLateLimitNs())
        {
            BenchWorker(w, now);
            return -1;
        }
        if (w.goodBlocks.fetch_add(1, std::memory_order_relaxed) + 1 >= kWorkerCleanBlocks)
            w.strikes.store(0, std::memory_order_relaxed);
    }
    // A share is only taken from after the serial in its word matched, so a late worker of an
    // earlier block never takes a group of this one.
    const int32_t shares = std::clamp(b.shareCount.load(std::memory_order_relaxed), 0, kMaxBlockShares);
    const int32_t own = b.shareOf[thread].load(std::memory_order_relaxed);
    if (own >= 0 && own < shares)
        while (TakeFromShare(b.shares[own], serial, true, &item))
        {
            ++rendered;
            if (!RenderClaimedItem(p, item, serial, worker))
                return -rendered;
        }
    for (int32_t k = 1; k <= shares; ++k)
    {
        BlockShare& other = b.shares[(std::max(own, 0) + k) % shares];
        while (TakeFromShare(other, serial, false, &item))
        {
            ++rendered;
            if (!RenderClaimedItem(p, item, serial, worker))
                return -rendered;
        }
    }
    // Every group is taken (and being rendered) before anyone starts on the sums that wait for them.
    while (TakeNextItem(b, serial, &item))
    {
        ++rendered;
        if (!RenderClaimedItem(p, item, serial, worker))
            return -rendered;
    }
    return rendered;
}

int32_t RenderProjectBlock(EngineProject& p, const ProjectBlockRequest& r)
{
    BlockClaimState& b = p.block;
    if (r.frames < 1 || r.frames > p.maxFrames || r.offset < 0)
        return 0;
    if (p.stalled)
    {
        // A worker overran the previous block: nothing may touch the tracks until it is done.
        const int32_t items = b.itemCount;
        if (!BlockWaitUntil([&] { return b.completed.load(std::memory_order_acquire) >= items; }))
            return 0;
        p.stalled = false;
    }
    const int32_t trackCount = static_cast<int32_t>(p.tracks.size());
    b.bouncing = GetBounceStateWord() != 0;
    // The block's values every track reads; written before any thread renders.
    TrackBlockEnv& env = p.env;
    env.bouncing = b.bouncing;
    env.silencing.bouncing = b.bouncing;
    env.clockPosition = r.clock;
    env.outputIndex = r.outputIndex;
    env.positionReset = NotePositionReset(&p.positionStamp, r.start);
    // At a reset the objects ask again whether their effects keep sounding after their end.
    env.objects.tailCheck = env.positionReset;
    b.soloTracks.store(0, std::memory_order_relaxed);
    for (int32_t bus : p.chunkedBuses)
        p.tracks[static_cast<size_t>(bus)]->partsDone.store(0, std::memory_order_relaxed);
    const uint32_t items = static_cast<uint32_t>(p.items.size());
    if (items > kMaxBlockItems)
        return 0;
    // The instruments get their events and render before the tracks that take their outputs.
    if (p.rack)
        PrepareInstrumentRack(*p.rack, p.rackTracks, r.start, r.frames, false, true, false);

    uint32_t serial = b.serial + 1;
    if (serial == 0)
        serial = 1;
    b.serial = serial;
    b.itemCount = static_cast<int32_t>(items);
    b.start = r.start;
    b.frames = r.frames;
    b.offset = r.offset;
    b.unitTargets = r.unitTargets;
    b.unitTargetCount = r.unitTargets ? r.unitTargetCount : 0;
    b.completed.store(0, std::memory_order_relaxed);
    b.failed.store(false, std::memory_order_relaxed);

    // A project with one track always renders on the calling thread.
    const int32_t workers = trackCount >= 2 ? std::min(GetPlayWorkerCount(), kMaxBlockShares - 1) : 0;
    // The groups lead the claim order and are shared out, to the block thread and the workers
    // that came in time for their last block; the rest is claimed in order.
    const uint32_t groups = static_cast<uint32_t>(p.groups.size());
    uint32_t shares = 1;
    b.shareOf[0].store(0, std::memory_order_relaxed);
    const int64_t now = workers > 0 ? SteadyNowNs() : 0;
    uint64_t posted = 0;
    for (int32_t w = 1; w <= workers; ++w)
    {
        const bool benched = now < b.punctuality[w].benchedUntil.load(std::memory_order_relaxed);
        b.shareOf[w].store(benched ? -1 : static_cast<int32_t>(shares), std::memory_order_relaxed);
        shares += benched ? 0 : 1;
        posted |= benched ? 0 : uint64_t{1} << (w - 1);
    }
    b.shareCount.store(static_cast<int32_t>(shares), std::memory_order_relaxed);
    for (uint32_t k = 0; k < shares; ++k)
    {
        const uint64_t first = uint64_t{groups} * k / shares;
        const uint64_t end = uint64_t{groups} * (k + 1) / shares;
        b.shares[k].word.store(static_cast<uint64_t>(serial) << 32 | first << 16 | end, std::memory_order_release);
    }
    b.claim.store(static_cast<uint64_t>(serial) << 32 | static_cast<uint64_t>(items) << 16 | groups,
                  std::memory_order_release);

    if (posted != 0)
    {
        b.postedAt.store(now, std::memory_order_release);
        PostPlayWorkerJobs(&p, serial, posted);
    }
    ClaimAndRenderTracks(p, serial, 0);
    if (!BlockWaitUntil([&] { return b.completed.load(std::memory_order_acquire) >= static_cast<int32_t>(items); }))
    {
        p.stalled = true;
        CountRenderWorkerHang();
        return 0;
    }
    p.soloTracks = b.soloTracks.load(std::memory_order_relaxed);
    return b.failed.load(std::memory_order_relaxed) ? 0 : 1;
}

bool NotePositionReset(int64_t* stored, int64_t start)
{
    constexpr int64_t kResetDistance = 44100;
    if (*stored >= 1 && start > *stored && start - *stored < kResetDistance)
        return false;
    *stored = start;
    return true;
}

void ResetRenderJumpLog(RenderJumpLog& log)
{
    log.previousEnd = -1;
    for (RenderJump& j : log.ring)
        j = RenderJump{};
    log.index = 0;
    log.frozen = false;
}

bool NoteRenderedBlock(RenderJumpLog& log, int64_t start, int32_t frames)
{
    bool jump = false;
    if (log.previousEnd != -1 && start != log.previousEnd && !log.frozen)
    {
        log.ring[log.index] = RenderJump{log.previousEnd, start};
        log.index = log.index >= 9 ? 0 : log.index + 1;
        jump = true;
    }
    log.previousEnd = start + frames;
    return jump;
}

void ResetPeakHolds(PeakHolds& holds) { holds = PeakHolds{}; }

double TrackPeakHold(PeakHolds& holds, float leftPeak, float rightPeak, int64_t position)
{
    auto side = [&](float peak, double& db, int64_t& at) {
        const double v = peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak) / 32767.0) : -100.0;
        if (v > db)
        {
            db = v;
            if (position >= 0)
                at = position;
        }
        return v;
    };
    side(leftPeak, holds.leftDb, holds.leftPosition);
    return side(rightPeak, holds.rightDb, holds.rightPosition);
}
} // namespace halmora
