#include "playback/UnitDelayRing.h"

#include "model/base/EngineLocks.h"
#include "playback/EngineFormat.h"
#include "playback/MixBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace halmora
{
namespace
{
constexpr int32_t kUnitLockTries = 999999;

int32_t RingFrameBytes() { return GetEngineSampleFormat() == kEngineFloat ? 8 : 4; }

int32_t NextRingSlot(int32_t index) { return index + 1 >= kUnitRingSlots ? 0 : index + 1; }

// Whether `bytes` from p stay inside the ring.
bool FitsInRing(const UnitDelayRing& ring, const uint8_t* p, int64_t bytes)
{
    return p && (p - ring.ring.get()) + bytes <= ring.ringBytes;
}
} // namespace

std::atomic<int32_t>& UnitRingLockFailures()
{
    static std::atomic<int32_t> failures{0};
    return failures;
}

bool PrepareUnitRing(UnitDelayRing& ring, int32_t maxFrames, int32_t projectLatency)
{
    const int64_t bytes = 4 * (static_cast<int64_t>(std::max(maxFrames, 1)) +
                               std::max(projectLatency, 0)) * 8;
    if (bytes > INT32_MAX)
        return false;
    ring.ring.reset(new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]());
    ring.ringBytes = ring.ring ? static_cast<int32_t>(bytes) : 0;
    for (UnitRingSlot& s : ring.slots)
        s = UnitRingSlot{};
    ring.current = 0;
    ring.read = 0;
    ring.tail = -1;
    ring.outputLatency = -1;
    return ring.ring != nullptr;
}

void AdvanceUnitRing(UnitDelayRing* const* rings, int32_t count, int64_t position, int32_t n,
                     int32_t projectLatency)
{
    const int32_t e = RingFrameBytes();
    const int32_t latency = std::max(projectLatency, 0);
    const int64_t needed = (static_cast<int64_t>(n) + latency) * e;
    for (int32_t u = 0; u < std::max(count, 1) && rings; ++u)
    {
        UnitDelayRing* ring = rings[u];
        if (!ring || !ring->ring || needed > ring->ringBytes)
            continue;
        uint8_t* const start = ring->ring.get();
        UnitRingSlot& w = ring->slots[ring->current];
        int32_t carried = 0;
        if ((w.flags & RING_SLOT_READY) || ring->tail >= 0)
        {
            const int32_t g = NextRingSlot(ring->current);
            UnitRingSlot& next = ring->slots[g];
            uint8_t* data = w.data ? w.data + static_cast<int64_t>(w.frames) * e : start;
            if (!FitsInRing(*ring, data, needed))
                data = start;
            if (g == ring->tail)
            {
                // The carried frames start the new block; those beyond it stay carried.
                carried = next.written;
                if (data != next.data && carried > 0)
                    std::memmove(data, next.data, static_cast<size_t>(carried) * e);
                next.written = std::min(carried, n);
                carried = std::max(carried - n, 0);
            }
            else
                next.written = 0;
            next.data = data;
            ring->current = g;
        }
        UnitRingSlot& block = ring->slots[ring->current];
        if (!FitsInRing(*ring, block.data, needed))
        {
            block.data = start;
            block.written = 0;
        }
        block.flags = RING_SLOT_READY | (block.written > 0 ? RING_SLOT_WRITTEN : 0u);
        block.position = position;
        block.frames = n;
        if (!(ring->slots[ring->read].flags & RING_SLOT_READY))
            ring->read = ring->current;

        ring->tail = -1;
        if (latency > 0)
        {
            ring->tail = NextRingSlot(ring->current);
            UnitRingSlot& t = ring->slots[ring->tail];
            t.data = block.data + static_cast<int64_t>(n) * e;
            t.written = carried;
            t.frames = latency;
            t.position = position + n;
            t.flags = carried > 0 ? RING_SLOT_READY | RING_SLOT_WRITTEN : 0u;
        }
    }
}

void MixIntoUnitRing(UnitDelayRing& ring, const void* source, int32_t sourceOffset, int32_t count,
                     int32_t ringOffset, uint32_t flags, float gain)
{
    const bool toTail = (flags & kMixToLatencyTail) && ring.tail >= 0;
    UnitRingSlot& slot = ring.slots[toTail ? ring.tail : ring.current];
    const int32_t e = RingFrameBytes();
    if (!slot.data || count < 1 || ringOffset < 0 ||
        !FitsInRing(ring, slot.data, (static_cast<int64_t>(ringOffset) + count) * e))
        return;
    const uint32_t mix = flags & ~kMixToLatencyTail;
    const int32_t m = slot.written;
    if (ringOffset > m)
        std::memset(slot.data + static_cast<int64_t>(m) * e, 0, static_cast<size_t>(ringOffset - m) * e);
    const int32_t overlap = std::clamp(m - ringOffset, 0, count);
    if (overlap > 0 && source)
        MixSampleBuffer(slot.data + static_cast<int64_t>(ringOffset) * e, source, sourceOffset,
                        overlap, 0, mix | MixNoDstOffset, gain);
    const int32_t rest = count - overlap;
    uint8_t* restDst = slot.data + static_cast<int64_t>(ringOffset + overlap) * e;
    if (rest > 0 && source)
        MixSampleBuffer(restDst, static_cast<const uint8_t*>(source) + static_cast<int64_t>(overlap) * e,
                        sourceOffset, rest, 0, mix | MixReplace | MixNoDstOffset, gain);
    else if (rest > 0)
        std::memset(restDst, 0, static_cast<size_t>(rest) * e);
    slot.written = std::max(m, ringOffset + count);
    slot.flags |= RING_SLOT_READY | RING_SLOT_WRITTEN;
    if (!toTail && slot.written > slot.frames && ring.tail >= 0)
    {
        // The excess lies where the latency tail starts: it is that slot's carry now.
        UnitRingSlot& t = ring.slots[ring.tail];
        t.written = std::max(t.written, slot.written - slot.frames);
        t.flags |= RING_SLOT_READY | RING_SLOT_WRITTEN;
        slot.written = slot.frames;
    }
}

int32_t MixTrackIntoUnit(UnitDelayRing& ring, void* unitBlock, const void* source,
                         int32_t sourceOffset, int32_t count, uint32_t flags, float gain,
                         int32_t trackLatency, int32_t projectLatency)
{
    if (!source || count < 1)
        return 1;
    if (!TryEnterCounted(&ring.counterLock, kUnitLockTries, kCountedSleepEvery))
    {
        UnitRingLockFailures().fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    const int32_t e = RingFrameBytes();
    const int32_t delay = std::max(ring.outputLatency - trackLatency, 0);
    const int32_t l = std::clamp(delay, 0, std::max(projectLatency, 0));
    const uint32_t mix = flags & ~kMixToLatencyTail;
    if (unitBlock)
    {
        const int32_t direct = count - l;
        if (direct > 0)
            MixSampleBuffer(static_cast<uint8_t*>(unitBlock) + static_cast<int64_t>(l) * e, source,
                            sourceOffset, direct, 0, mix | MixNoDstOffset, gain);
        const int32_t delayed = std::min(l, count);
        if (delayed > 0)
            MixIntoUnitRing(ring,
                            static_cast<const uint8_t*>(source) + static_cast<int64_t>(std::max(direct, 0)) * e,
                            sourceOffset, delayed, std::max(l - count, 0), mix | kMixToLatencyTail, gain);
    }
    else
        MixIntoUnitRing(ring, source, sourceOffset, count, l, mix, gain);
    LeaveCounted(&ring.counterLock);
    return 1;
}

int32_t ServeUnitFromRing(UnitDelayRing& ring, void** destination, int32_t* needed,
                          int64_t* position)
{
    if (!destination || !*destination || !needed)
        return 0;
    const int32_t e = RingFrameBytes();
    while (*needed > 0)
    {
        UnitRingSlot& slot = ring.slots[ring.read];
        if (!slot.data || !(slot.flags & RING_SLOT_READY))
            return 0;
        const int32_t available = slot.frames;
        const int32_t taken = std::min(available, *needed);
        const int32_t copied = std::clamp(std::min(slot.written, taken), 0, taken);
        auto* dst = static_cast<uint8_t*>(*destination);
        if (copied > 0)
            MixSampleBuffer(dst, slot.data, 0, copied, 0, MixReplace | MixNoSrcOffset | MixNoDstOffset, 1.0f);
        // Frames nobody wrote are silence, not what the destination held before.
        if (taken > copied)
            std::memset(dst + static_cast<int64_t>(copied) * e, 0, static_cast<size_t>(taken - copied) * e);
        *destination = dst + static_cast<int64_t>(taken) * e;
        *needed -= taken;
        if (position)
            *position += taken;
        if (taken >= available)
        {
            const bool last = (slot.flags & RING_SLOT_LAST) != 0;
            slot.flags &= ~(RING_SLOT_READY | RING_SLOT_WRITTEN | RING_SLOT_LAST);
            slot.written = 0;
            const int32_t next = NextRingSlot(ring.read);
            if (ring.slots[next].data && (ring.slots[next].flags & RING_SLOT_READY))
                ring.read = next;
            if (last || next != ring.read)
                return *needed <= 0 ? 1 : 0;
        }
        else
        {
            slot.frames -= taken;
            slot.written -= copied;
            slot.data += static_cast<int64_t>(taken) * e;
            slot.position += taken;
        }
    }
    return 1;
}

void MoveBlockFrames(void* buffer, int32_t count, int32_t from, int32_t to)
{
    if (!buffer || count < 1 || from == to)
        return;
    const int32_t e = RingFrameBytes();
    auto* b = static_cast<uint8_t*>(buffer);
    std::memmove(b + static_cast<int64_t>(to) * e, b + static_cast<int64_t>(from) * e,
                 static_cast<size_t>(count) * e);
}
namespace
{
constexpr int32_t kDeviceFadeFrames = 1024;

// Gain of fade frame i of d, rising: 0 at the first frame, 16383/16384 at the last.
double FadeGain(int32_t i, int32_t d)
{
    const double top = 16383.0 / 16384.0;
    return d > 1 ? top * i / (d - 1) : top;
}

template <typename Apply>
void ForFadeFrames(int32_t first, int32_t d, bool rising, Apply apply)
{
    for (int32_t i = 0; i < d; ++i)
        apply(first + i, FadeGain(rising ? i : d - 1 - i, d));
}
} // namespace

void FadeDeviceBuffer(uint32_t* fadeFlags, int32_t sampleType, void* buffer, int32_t frames)
{
    if (!fadeFlags || !buffer || frames < 1)
        return;
    const bool out = (*fadeFlags & (UNIT_FADING_OUT | UNIT_STOP_REQUESTED)) != 0;
    const bool in = !out && (*fadeFlags & UNIT_FADE_IN_NEXT);
    if (out || in)
    {
        const int32_t d = std::min(frames, kDeviceFadeFrames);
        const int32_t first = out ? frames - d : 0;
        switch (sampleType)
        {
        case kDeviceFloat:
        {
            auto* v = static_cast<float*>(buffer);
            ForFadeFrames(first, d, in, [v](int32_t f, double g) {
                v[2 * f] = static_cast<float>(v[2 * f] * g);
                v[2 * f + 1] = static_cast<float>(v[2 * f + 1] * g);
            });
            break;
        }
        case kDeviceInt16:
        {
            auto* v = static_cast<int16_t*>(buffer);
            ForFadeFrames(first, d, in, [v](int32_t f, double g) {
                v[2 * f] = static_cast<int16_t>(v[2 * f] * g);
                v[2 * f + 1] = static_cast<int16_t>(v[2 * f + 1] * g);
            });
            break;
        }
        case kDeviceInt32:
        {
            auto* v = static_cast<int32_t*>(buffer);
            ForFadeFrames(first, d, in, [v](int32_t f, double g) {
                v[2 * f] = static_cast<int32_t>(v[2 * f] * g);
                v[2 * f + 1] = static_cast<int32_t>(v[2 * f + 1] * g);
            });
            break;
        }
        case kDevicePacked24:
        {
            auto* b = static_cast<uint8_t*>(buffer);
            ForFadeFrames(first, d, in, [b](int32_t f, double g) {
                for (int32_t side = 0; side < 2; ++side)
                {
                    uint8_t* p = b + (static_cast<int64_t>(f) * 2 + side) * 3;
                    int32_t s = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                                     static_cast<uint32_t>(p[1]) << 16 |
                                                     static_cast<uint32_t>(p[2]) << 24) >> 8;
                    s = static_cast<int32_t>(s * g);
                    p[0] = static_cast<uint8_t>(s);
                    p[1] = static_cast<uint8_t>(s >> 8);
                    p[2] = static_cast<uint8_t>(s >> 16);
                }
            });
            break;
        }
        default:
            break;
        }
    }
    if (out)
        *fadeFlags |= UNIT_FADE_IN_NEXT;
    else
        *fadeFlags &= ~UNIT_FADE_IN_NEXT;
    *fadeFlags &= ~(UNIT_FADING_OUT | UNIT_STOP_REQUESTED);
}
} // namespace halmora
