// Varispeed, direction and stop of the low-latency render (driver thread), and the pending
// render source that stands in for the playback engine's render state until it is built.
#include "devices/AsioRender.h"

#include "devices/AsioEngine.h"
#include "devices/AsioProcess.h"
#include "devices/DeviceOptions.h"
#include "devices/SyncPorts.h"
#include "platform/base/Pending.h"
#include "devices/EngineClient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace halmora
{
namespace
{
constexpr double kRenderTolerance = 1e-6;

// The render state of the playback engine is not built yet: nothing is ready and nothing is
// rendered.
class PendingAsioRenderSource final : public AsioRenderSource
{
public:
    bool Prepare(int32_t, int32_t, int32_t, int32_t, uint32_t) override
    {
        HALMORA_PENDING("PrepareAsioRender");
        return false;
    }
    void Free() override { HALMORA_PENDING("FreeAsioRenderBuffers"); }
    void SetMonitoringMode(int32_t) override { HALMORA_PENDING("SetAsioMonitoringMode"); }
    bool Ready(int32_t) const override { return false; }
    int32_t RenderLead() const override { return 1; }
    bool Holding() const override { return false; }
    void RenderBlock(ProjektInfo*, int32_t, uint32_t) override { HALMORA_PENDING("RenderAsioBlock"); }
    int32_t RingCount() const override { return 0; }
    int32_t RingBufferFrames() const override { return 0; }
    AsioRingEntry& Ring(int32_t) override { return none_; }
    void CompleteRingBuffer(int32_t) override {}
    bool PairHasData(int32_t) const override { return false; }
    const float* TrackOutput(int32_t) const override { return nullptr; }
    int32_t ReadPair(int32_t, float*, int32_t) override { return 0; }
    void AdvancePair(int32_t, int32_t) override {}
    void FinishPair(int32_t, uint32_t) override { HALMORA_PENDING("FinishAsioOutputPair"); }
    void ApplyPositionReset() override { HALMORA_PENDING("ApplyAsioPositionReset"); }

private:
    AsioRingEntry none_;
};

PendingAsioRenderSource g_pendingRenderSource;
AsioRenderSource* g_renderSource = &g_pendingRenderSource;
AsioRenderValues g_renderValues;
} // namespace

void SetAsioRenderSource(AsioRenderSource* source) { g_renderSource = source ? source : &g_pendingRenderSource; }
AsioRenderSource& GetAsioRenderSource() { return *g_renderSource; }
AsioRenderValues& GetAsioRenderValues() { return g_renderValues; }

void ResetAsioRenderValues()
{
    AsioRenderValues& v = g_renderValues;
    v.state = AsioRenderState{};
    v.fillLevel = 0;
    v.varispeedPosition = -1;
    v.scrubStopPosition.store(-1);
    v.scrubStopReached.store(false);
    v.previousActive = false;
    for (PositionJump& j : v.jumps)
    {
        j.at.store(-1);
        j.to.store(-1);
    }
    v.jumpRead = 0;
    v.jumpsDisabled.store(false);
    v.stopCountdown.store(0);
    v.playPosition.store(0);
    v.positionResetPending.store(false);
    v.previousFactorWasOne = true;
    for (VarispeedState& s : v.pairVarispeed) s = VarispeedState{};
}

double GetAsioPlaySpeed(AsioRenderState& st, double* magnitude, bool active, int32_t blockLength, int32_t* direction)
{
    AsioRenderValues& v = g_renderValues;
    if (!active && !st.ignoreNext)
    {
        st.storedFactor = 1.0;
        *magnitude = 1.0;
        st.storedDirection = 0;
        *direction = 0;
        v.varispeedPosition = -1;
        return 1.0;
    }
    const double f = EngineClient().playFactor();
    *magnitude = std::fabs(f) < 0.01 ? 0.0 : std::fabs(f);
    const int64_t stop = v.scrubStopPosition.load();
    if (v.varispeedPosition >= 0 && stop >= 0)
    {
        const double step = blockLength * *magnitude;
        const bool passes = f >= 0 ? v.varispeedPosition + step > stop : stop > v.varispeedPosition - step;
        if (passes)
        {
            *magnitude = 0.0;
            v.scrubStopReached.store(true);
        }
    }
    *direction = f < 0 ? -1 : 0;
    return f < 0 ? -*magnitude : *magnitude;
}

// The direction state: 3 / -3 settled forwards / backwards; 2 / -2 while the ring still plays
// buffers of the old direction after a change to forwards / backwards.
void UpdateAsioPlayDirection(AsioRenderState& st, double factor, bool active, double* magnitude, int32_t blockLength,
                             int32_t direction, bool* ignore, bool* fadeIn, bool* fadeOut, int32_t* needed)
{
    AsioRenderValues& v = g_renderValues;
    const bool justActivated = active && !v.previousActive;
    v.previousActive = active;
    if (st.fadeInPending)
    {
        *fadeIn = true;
        st.fadeInPending = false;
    }
    const double old = st.storedFactor;
    const double now = *magnitude;
    const bool changed = std::fabs(now - old) >= kRenderTolerance;
    const bool backwardsStored = st.storedDirection < 0;
    const bool flip = !changed && std::fabs(now) >= kRenderTolerance &&
                      ((backwardsStored && factor > 0) || (!backwardsStored && factor < 0));
    if (changed || flip)
    {
        if (old < kRenderTolerance)
            *fadeIn = true;
        else if ((now < kRenderTolerance || flip) && !justActivated)
            *fadeOut = true;
        if (*fadeOut)
        {
            *magnitude = old;
            st.storedFactor = 0.0;
            st.storedDirection = 0;
        }
        else
        {
            st.storedFactor = now;
            st.storedDirection = direction;
        }
    }
    bool varispeed = false;
    if (*magnitude < kRenderTolerance)
    {
        *needed = 0;
        st.varispeedUsed = true;
    }
    else if (std::fabs(*magnitude - 1.0) < kRenderTolerance && !flip)
        varispeed = false;
    else
    {
        varispeed = true;
        st.varispeedUsed = true;
    }
    // Playing against the direction of the buffers: the block that fades out still plays the
    // old direction; afterwards the blocks are ignored until the ring holds the new one.
    const bool against = (st.directionState < 0 && factor > 0) || (st.directionState > 0 && factor < 0);
    if (against && *magnitude >= kRenderTolerance)
    {
        if (std::abs(st.directionState) == 3)
            st.directionState = factor > 0 ? 2 : -2;
        if (!*fadeOut)
            *ignore = true;
    }
    else if (varispeed)
        *needed = static_cast<int32_t>(*needed * *magnitude);
    if (!*ignore)
    {
        if (v.varispeedPosition >= 0)
            v.varispeedPosition += static_cast<int64_t>(blockLength * factor);
    }
    else
    {
        *magnitude = 0.0;
        *needed = v.fillLevel != 0 && v.fillLevel < blockLength ? v.fillLevel : blockLength;
        if (*fadeIn)
        {
            st.fadeInPending = true;
            *fadeIn = false;
        }
    }
    if (st.ignoreNext)
    {
        *ignore = true;
        st.ignoreNext = false;
    }
}

int64_t CheckAsioRenderAmount(AsioRenderState& st, int32_t blockLength, int32_t* needed, double* magnitude,
                              bool* ignore, bool* fadeOut, bool* keepRendering, bool* enough)
{
    AsioRenderValues& v = g_renderValues;
    const int32_t lead = g_renderSource->RenderLead();
    *enough = false;
    if (v.fillLevel < *needed + lead)
        return 0;
    const int32_t countdown = v.stopCountdown.load();
    if (countdown >= 1000)
        *keepRendering = true;
    else if (countdown == 999)
    {
        *fadeOut = true;
        st.ignoreNext = true;
        *keepRendering = *needed + lead < v.fillLevel;
    }
    else if (countdown >= 1)
    {
        *ignore = true;
        *magnitude = 0.0;
        if (blockLength < v.fillLevel)
        {
            *needed = blockLength;
            *keepRendering = true;
        }
        else
            *needed = v.fillLevel;
    }
    *enough = true;
    return (v.varispeedPosition & ~static_cast<int64_t>(0xFF)) | 1;
}

void AfterAsioRenderBlock(AsioRenderState& st, int64_t renderPosition, int32_t blockLength, double factor,
                          double* magnitude, bool* ignore, bool* fadeIn, bool* fadeOut)
{
    AsioRenderValues& v = g_renderValues;
    AsioRenderSource& src = *g_renderSource;
    const AsioRingEntry& current = src.Ring(st.ringIndex);
    if (current.flags & kAsioRingBackwards)
    {
        if ((current.flags & kAsioRingIgnore) || (factor > 0 && !*fadeOut))
            *ignore = true;
        else if (st.directionState >= 0 || st.directionState == -2)
            st.directionState = -3;
    }
    else
    {
        if ((current.flags & kAsioRingIgnore) || (factor < 0 && !*fadeOut))
            *ignore = true;
        else if (st.directionState <= 0 || st.directionState == 2)
            st.directionState = 3;
        else if (*fadeOut && v.varispeedPosition < 0 && renderPosition >= 0)
            v.varispeedPosition = renderPosition;
    }
    if (v.stopCountdown.load() == 999 && !*ignore)
    {
        if (v.fillLevel != 0 || v.varispeedPosition > 0)
        {
            v.stopCountdown.store(998);
            if (st.varispeedUsed)
                *fadeOut = true;
            if (*magnitude >= 1.0)
                v.stopCountdown.store(1);
        }
    }
    if (*ignore)
    {
        *magnitude = 0.0;
        if (*fadeIn)
        {
            st.fadeInPending = true;
            *fadeIn = false;
        }
    }
    else if (renderPosition >= 0 && (std::fabs(*magnitude - 1.0) > kRenderTolerance || v.varispeedPosition >= 0))
    {
        v.varispeedPosition = current.flags & kAsioRingBackwards
                                  ? current.start - st.ringOffset + static_cast<int64_t>(blockLength * factor)
                                  : renderPosition + static_cast<int64_t>(blockLength * factor);
    }
}

int32_t AdvanceAsioRenderRing(AsioRenderState& st, int32_t blockLength, int32_t* samples)
{
    AsioRenderValues& v = g_renderValues;
    AsioRenderSource& src = *g_renderSource;
    *samples = 0;
    const int32_t count = src.RingCount();
    if (src.Holding() || count <= 0)
        return 0;
    *samples = blockLength;
    st.ringOffset += blockLength;
    const bool changing = std::abs(st.directionState) == 2;
    int32_t skip = 1;
    if (changing)
    {
        const bool wantBackwards = st.directionState < 0;
        for (int32_t k = 1; k < count; ++k)
        {
            const AsioRingEntry& e = src.Ring((st.ringIndex + k) % count);
            if (e.start >= 0 && ((e.flags & kAsioRingBackwards) != 0) == wantBackwards)
            {
                skip = k;
                break;
            }
        }
    }
    else if (st.ringOffset < src.RingBufferFrames())
        return 0;
    for (int32_t k = 0; k < skip; ++k)
    {
        if (v.varispeedPosition <= 0 || changing)
            src.Ring(st.ringIndex).start = -1;
        src.CompleteRingBuffer(st.ringIndex);
        st.ringOffset = 0;
        st.ringIndex = (st.ringIndex + 1) % count;
    }
    return 1;
}

int64_t GetAsioRenderPosition(AsioRenderState& st)
{
    const AsioRingEntry& e = g_renderSource->Ring(st.ringIndex);
    return e.start < 0 ? -1 : e.start + st.ringOffset;
}

void ConsumePositionQueue(AsioRenderValues& v, int64_t* playPosition, int32_t blockLength)
{
    if (*playPosition <= 0 || v.jumpsDisabled.load())
        return;
    for (int32_t n = 0; n < kPositionJumpSlots; ++n)
    {
        PositionJump& j = v.jumps[v.jumpRead];
        const int64_t at = j.at.load(std::memory_order_acquire);
        if (at < 0 || at >= *playPosition + blockLength)
            break;
        *playPosition = j.to.load(std::memory_order_relaxed) + (*playPosition - at);
        j.to.store(-1, std::memory_order_relaxed);
        j.at.store(-1, std::memory_order_release);
        v.jumpRead = (v.jumpRead + 1) % kPositionJumpSlots;
    }
}

bool QueuePositionJump(int64_t at, int64_t to)
{
    AsioRenderValues& v = g_renderValues;
    for (PositionJump& j : v.jumps)
        if (j.at.load(std::memory_order_acquire) < 0)
        {
            j.to.store(to, std::memory_order_relaxed);
            j.at.store(at, std::memory_order_release);
            return true;
        }
    return false;
}

void SetAsioScrubStop(int64_t position)
{
    g_renderValues.scrubStopReached.store(false);
    g_renderValues.scrubStopPosition.store(position);
}

void ResetAsioRenderPosition()
{
    g_renderValues.state.ringIndex = 0;
    g_renderValues.state.ringOffset = 0;
}

void SetAsioPlayPosition(int64_t position, int32_t apply, uint32_t blockTime)
{
    AsioRenderValues& v = g_renderValues;
    if (apply == 0)
    {
        v.playPosition.store(position);
        v.positionResetPending.store(true);
    }
    else if (apply == 1 && position == -2)
    {
        v.positionBaseTime = blockTime;
        v.positionResetPending.store(false);
        v.secondPositionCounter = 0;
    }
}

void RunAsioRender(AsioBlockRender& block, ProjektInfo* project, bool active, int32_t blockLength, uint32_t renderFlags)
{
    AsioRenderValues& v = g_renderValues;
    AsioRenderState& st = v.state;
    AsioRenderSource& src = *g_renderSource;
    block = AsioBlockRender{};
    block.active = active;
    block.renderFlags = static_cast<int32_t>(renderFlags);
    st.currentFactor = st.storedFactor;
    block.factor = GetAsioPlaySpeed(st, &block.magnitude, active, blockLength, &block.direction);
    block.needed = blockLength;
    UpdateAsioPlayDirection(st, block.factor, active, &block.magnitude, blockLength, block.direction, &block.ignore,
                            &block.fadeIn, &block.fadeOut, &block.needed);
    bool enough = false;
    CheckAsioRenderAmount(st, blockLength, &block.needed, &block.magnitude, &block.ignore, &block.fadeOut,
                          &block.keepRendering, &enough);
    const int32_t lead = src.RenderLead();
    // At most a ring's worth of blocks: a source that renders nothing must not hold the thread.
    for (int32_t guard = 0; !enough && v.fillLevel < block.needed + lead && guard <= src.RingCount() + 2; ++guard)
    {
        src.RenderBlock(project, blockLength, (active ? 1u : 0u) | (active ? 8u : 0u));
        v.fillLevel += blockLength;
        if (!active)
            continue;
        block.renderPosition = GetAsioRenderPosition(st);
        AfterAsioRenderBlock(st, block.renderPosition, blockLength, block.factor, &block.magnitude, &block.ignore,
                             &block.fadeIn, &block.fadeOut);
        block.dataRendered = true;
        int32_t samples = 0;
        AdvanceAsioRenderRing(st, blockLength, &samples);
        v.playPosition.fetch_add(samples);
        if (OptionBit(kSyncOptionWord, kSyncPositionSync))
            RunAsioPositionSync(nullptr, samples);
    }
    v.fillLevel = std::max(0, v.fillLevel - block.needed);
}

void ApplyAsioRenderFades(float* mix, int32_t blockLength, bool fadeIn, bool fadeOut)
{
    int32_t length = std::min(2 * blockLength, 264);
    if (fadeIn && fadeOut)
        length = std::min(length, blockLength);
    const int32_t frames = std::min(length / 2, blockLength);
    if (frames <= 0)
        return;
    if (fadeOut)
        for (int32_t i = 0; i < frames; ++i)
        {
            const float g = 1.0f - static_cast<float>(i + 1) / frames;
            float* p = mix + 2 * (blockLength - frames + i);
            p[0] *= g;
            p[1] *= g;
        }
    if (fadeIn)
        for (int32_t i = 0; i < frames; ++i)
        {
            const float g = static_cast<float>(i) / frames;
            mix[2 * i] *= g;
            mix[2 * i + 1] *= g;
        }
}

void RenderVarispeedOutput(const AsioBlockRender& block, int32_t pair, float* mix, int32_t blockLength, bool firstPair)
{
    AsioRenderValues& v = g_renderValues;
    AsioRenderSource& src = *g_renderSource;
    if (std::fabs(block.magnitude - 1.0) < kRenderTolerance && !block.ignore)
        return;
    float* in = v.varispeedBuffer;
    const int32_t capacity = AsioRenderValues::kVarispeedFrames;
    if (block.magnitude < kRenderTolerance)
    {
        if (block.ignore)
        {
            const int32_t n = std::min(block.needed, capacity);
            std::fill(in, in + 2 * capacity, 0.0f);
            src.AdvancePair(pair, src.ReadPair(pair, in, n));
        }
        return;
    }
    if (!src.PairHasData(pair) || pair < 0 || pair >= 128)
        return;
    const int32_t want = std::min(static_cast<int32_t>(blockLength * block.magnitude) + 2, capacity);
    const int32_t got = src.ReadPair(pair, in, want);
    std::fill(in + 2 * got, in + 2 * want, 0.0f);
    VarispeedState& vs = v.pairVarispeed[pair];
    vs.source = in;
    vs.target = v.directBuffer;
    VarispeedFloatStereo(&vs, blockLength, static_cast<int32_t>(block.magnitude * 65536.0));
    const int32_t consumed = static_cast<int32_t>(static_cast<const float*>(vs.source) - in) / 2;
    if (block.ignore)
        std::fill(v.directBuffer, v.directBuffer + 2 * blockLength, 0.0f);
    if (firstPair)
        v.fillLevel = std::max(0, v.fillLevel + (block.needed - consumed));
    if (v.previousFactorWasOne && !block.ignore)
    {
        // Leaving factor 1: the resampled output fades in while the direct output fades out.
        const int32_t cross = std::max(1, std::min(blockLength, static_cast<int32_t>(blockLength * block.magnitude)));
        for (int32_t i = 0; i < blockLength; ++i)
        {
            const float g = i < cross ? static_cast<float>(i) / cross : 1.0f;
            for (int32_t c = 0; c < 2; ++c)
                mix[2 * i + c] += v.directBuffer[2 * i + c] * g + (i < got ? in[2 * i + c] * (1.0f - g) : 0.0f);
        }
    }
    else
        for (int32_t i = 0; i < 2 * blockLength; ++i) mix[i] += v.directBuffer[i];
    src.AdvancePair(pair, std::min(consumed, got));
}

void WriteAsioRenderOutput(const AsioBlockRender& block, int32_t pair, float* mix, int32_t blockLength, bool firstPair)
{
    AsioRenderValues& v = g_renderValues;
    AsioRenderSource& src = *g_renderSource;
    const bool unity = std::fabs(block.magnitude - 1.0) < kRenderTolerance && !block.ignore;
    if (unity)
    {
        float* direct = v.directBuffer;
        const int32_t n = src.ReadPair(pair, direct, std::min(blockLength, AsioRenderValues::kVarispeedFrames));
        for (int32_t i = 0; i < 2 * n; ++i) mix[i] += direct[i];
        src.AdvancePair(pair, n);
    }
    else
        RenderVarispeedOutput(block, pair, mix, blockLength, firstPair);
    if (firstPair)
        v.previousFactorWasOne = unity;
    ApplyAsioRenderFades(mix, blockLength, block.fadeIn, block.fadeOut);
}
} // namespace halmora
