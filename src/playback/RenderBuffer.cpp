#include "playback/RenderBuffer.h"

#include "model/base/EngineLocks.h"
#include "playback/GainKernels.h"
#include "playback/MixBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace halmora
{
namespace
{
constexpr int32_t kRenderBufferLockTries = 999999;
constexpr uint32_t kRenderBufferOwnFlags =
    RB_MIX_RESERVE | RB_MIX_CONSUME | RB_MIX_NO_LOCK | RB_MIX_SET_FORMAT;

// Only the bits MixSampleBuffer knows reach it.
uint32_t SampleMixFlags(uint32_t flags) { return flags & ~kRenderBufferOwnFlags; }

class RenderBufferLock
{
public:
    RenderBufferLock(RenderBuffer* buffer, uint32_t flags) : buffer_(buffer)
    {
        if (!(buffer->rb_Flags & RB_F_WORKERS) || (flags & RB_MIX_NO_LOCK))
            return;
        const uint32_t mode = (buffer->rb_Flags & RB_F_BOUNCE) ? kCountedSleepEvery : 0u;
        locked_ = TryEnterCounted(&buffer->rb_Lock, kRenderBufferLockTries, mode) != 0;
        failed_ = !locked_;
    }
    ~RenderBufferLock()
    {
        if (locked_)
            LeaveCounted(&buffer_->rb_Lock);
    }
    RenderBufferLock(const RenderBufferLock&) = delete;
    RenderBufferLock& operator=(const RenderBufferLock&) = delete;
    bool Failed() const { return failed_; }

private:
    RenderBuffer* buffer_;
    bool locked_ = false;
    bool failed_ = false;
};

// Reads n held frames from `skip` on, in at most two parts across the end of a ring
// allocation, handing each part to `part(pointer, frames, framesBefore)`.
template <typename Part>
void ForEachHeldPart(const RenderBuffer* buffer, int32_t skip, int32_t n, Part part)
{
    const int32_t f = buffer->rb_FrameBytes;
    if (!(buffer->rb_Flags & RB_F_RING) || buffer->rb_Capacity < f)
    {
        part(buffer->rb_Data + static_cast<int64_t>(skip) * f, n, 0);
        return;
    }
    int64_t start = (buffer->rb_Data - buffer->rb_Memory) + static_cast<int64_t>(skip) * f;
    if (start >= buffer->rb_Capacity)
        start -= buffer->rb_Capacity;
    const int32_t room = static_cast<int32_t>((buffer->rb_Capacity - start) / f);
    if (n <= room)
    {
        part(buffer->rb_Memory + start, n, 0);
        return;
    }
    part(buffer->rb_Memory + start, room, 0);
    part(buffer->rb_Memory, n - room, room);
}
} // namespace

RenderBufferStats& GetRenderBufferStats()
{
    static RenderBufferStats stats;
    return stats;
}

RenderBuffer::~RenderBuffer() { RenderBufferFree(this); }

bool RenderBufferAlloc(RenderBuffer* buffer, int32_t bytes)
{
    if (!buffer)
        return false;
    buffer->rb_Memory = bytes > 0 ? static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(bytes)))
                                  : nullptr;
    buffer->rb_Data = buffer->rb_Memory;
    buffer->rb_Capacity = buffer->rb_Memory ? bytes : 0;
    return buffer->rb_Memory != nullptr;
}

void RenderBufferReserve(RenderBuffer* buffer, int32_t bytes, bool keep)
{
    if (!buffer)
        return;
    if (keep)
    {
        if (buffer->rb_Data)
            return;
    }
    else
    {
        if (bytes <= buffer->rb_Capacity)
            return;
        RenderBufferFree(buffer);
    }
    const int64_t wanted = (static_cast<int64_t>(std::max(bytes, 0)) + 1000 + 7) & ~int64_t{7};
    buffer->rb_Capacity = static_cast<int32_t>(std::min<int64_t>(wanted, INT32_MAX & ~7));
    buffer->rb_ValidFrames = 0;
}

int32_t RenderBufferEnsure(RenderBuffer* buffer, int32_t bytes)
{
    if (!buffer)
        return 0;
    if (bytes > 0)
        RenderBufferReserve(buffer, bytes, false);
    if (buffer->rb_ValidFrames != 0)
        return 1;
    if (!buffer->rb_Memory && buffer->rb_Capacity > 0)
        RenderBufferAlloc(buffer, buffer->rb_Capacity);
    buffer->rb_ValidFrames = 0;
    buffer->rb_Mark = 0;
    buffer->rb_Data = buffer->rb_Memory;
    return buffer->rb_Memory ? 2 : 0;
}

void RenderBufferFree(RenderBuffer* buffer)
{
    if (!buffer || !buffer->rb_Memory)
        return;
    buffer->rb_Data = nullptr;
    if (buffer->rb_Capacity != 0)
    {
        std::free(buffer->rb_Memory);
        buffer->rb_Memory = nullptr;
        buffer->rb_Capacity = 0;
        buffer->rb_ValidFrames = 0;
    }
}

int32_t RenderBufferMix(RenderBuffer* buffer, int32_t position, const void* source,
                        int32_t sourceOffset, int32_t count, uint32_t flags, RenderGain* gain)
{
    if (!buffer || position < 0)
        return 0;
    RenderBufferLock lock(buffer, flags);
    if (lock.Failed())
    {
        // Writing unlocked would race the other producers of this buffer: the block is dropped.
        GetRenderBufferStats().lockFailures.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    if (buffer->rb_FrameBytes == 0)
    {
        buffer->rb_FrameBytes = (flags & MixValueCount) ? 4 : 8;
        GetRenderBufferStats().frameSizeGuessed.store(true, std::memory_order_relaxed);
    }
    const int32_t f = buffer->rb_FrameBytes;
    const int32_t sourceFrame = (flags & MixMonoToBoth) ? f / 2 : f;
    if ((flags & RB_MIX_RESERVE) || (gain && gain->reserveFrames != 0))
        RenderBufferEnsure(buffer, f * (gain ? gain->reserveFrames : 0));
    if (!buffer->rb_Data)
        return 0;
    if ((static_cast<int64_t>(position) + count) * f > buffer->rb_Capacity)
        return 0;
    if (!source || count < 1)
        return 1;
    const float g = gain ? gain->gain : 1.0f;
    const uint32_t mixFlags = SampleMixFlags(flags);
    const auto* src = static_cast<const uint8_t*>(source);

    // At most two segments: in ring mode a write past the end of the allocation continues at
    // its start.
    struct Segment
    {
        uint8_t* base;
        int32_t start;
        int32_t frames;
        int32_t framesBefore; // frames of the held span that lie before base
    };
    Segment segments[2];
    int32_t segmentCount = 1;
    segments[0] = {buffer->rb_Data, position, count, 0};
    if (buffer->rb_Flags & RB_F_RING)
    {
        const int32_t roomFrames =
            static_cast<int32_t>((buffer->rb_Capacity - (buffer->rb_Data - buffer->rb_Memory)) / f);
        if (position >= roomFrames)
        {
            segments[0] = {buffer->rb_Data, roomFrames, 0, 0};
            segments[1] = {buffer->rb_Memory, position - roomFrames, count, roomFrames};
            segmentCount = 2;
        }
        else if (position + count > roomFrames)
        {
            segments[0] = {buffer->rb_Data, position, roomFrames - position, 0};
            segments[1] = {buffer->rb_Memory, 0, count - (roomFrames - position), roomFrames};
            segmentCount = 2;
        }
    }

    int32_t written = 0;
    for (int32_t i = 0; i < segmentCount; ++i)
    {
        const Segment& s = segments[i];
        const int32_t t = s.start;
        const int32_t r = s.frames;
        const int32_t h = buffer->rb_ValidFrames - s.framesBefore;
        const uint8_t* segmentSource = src + static_cast<int64_t>(written) * sourceFrame;
        int32_t u = 0;
        if (t > h)
        {
            const int32_t from = std::max(h, 0);
            std::memset(s.base + static_cast<int64_t>(from) * f, 0, static_cast<size_t>(t - from) * f);
        }
        else
        {
            u = std::min(r, h - t);
            MixSampleBuffer(s.base + static_cast<int64_t>(t) * f, segmentSource, sourceOffset, u, 0,
                            mixFlags | MixNoDstOffset, g);
        }
        if (r - u > 0)
        {
            uint8_t* dst = s.base + static_cast<int64_t>(t + u) * f;
            const uint8_t* from = segmentSource + static_cast<int64_t>(u) * sourceFrame;
            const bool ramp = gain && gain->previousGain >= 0.0f &&
                              std::abs(gain->previousGain - g) >= 1e-6f && f == 8 && u == 0 &&
                              !(flags & MixMonoToBoth);
            if (ramp)
            {
                const float p = gain->previousGain;
                float w = g;
                if (segmentCount == 2 && i == 0 && count > 0)
                    w = p + (g - p) * static_cast<float>(r) / static_cast<float>(count);
                RampStereoGains(reinterpret_cast<const float*>(from) + static_cast<int64_t>(sourceOffset) * 2,
                                reinterpret_cast<float*>(dst), r - u, p * 32768.0f, w * 32768.0f,
                                p * 32768.0f, w * 32768.0f, 1);
                gain->previousGain = w;
            }
            else
            {
                MixSampleBuffer(dst, from, sourceOffset, r - u, 0, mixFlags | MixReplace | MixNoDstOffset, g);
                if (gain)
                    gain->previousGain = g;
            }
        }
        if (t + r > h)
            buffer->rb_ValidFrames = s.framesBefore + t + r;
        written += r;
    }
    return 1;
}

void RenderBufferRead(RenderBuffer* buffer, void* destination, int32_t count, uint32_t flags,
                      const RenderGain* gain, int32_t skip)
{
    if (!buffer || !buffer->rb_Data)
        return;
    skip = std::max(skip, 0);
    const int32_t n = std::min(count, buffer->rb_ValidFrames - skip);
    if (n > 0 && destination)
    {
        const float g = gain ? gain->gain : 1.0f;
        const int32_t f = buffer->rb_FrameBytes;
        auto* dst = static_cast<uint8_t*>(destination);
        ForEachHeldPart(buffer, skip, n, [&](const uint8_t* part, int32_t frames, int32_t before) {
            MixSampleBuffer(dst + static_cast<int64_t>(before) * f, part, 0, frames, 0,
                            SampleMixFlags(flags), g);
        });
    }
    if (flags & RB_MIX_CONSUME)
        RenderBufferConsume(buffer, n);
}

void RenderBufferMixFrom(RenderBuffer* source, RenderBuffer* destination, int32_t position,
                         int32_t count, uint32_t flags, RenderGain* gain, int32_t skip)
{
    if (!source || !source->rb_Data || !destination)
        return;
    skip = std::max(skip, 0);
    const int32_t n = std::min(count, source->rb_ValidFrames - skip);
    if (n > 0)
    {
        if ((flags & RB_MIX_SET_FORMAT) && (flags & MixForceFloat))
        {
            if (flags & MixValueCount)
                destination->rb_FrameBytes = 4;
            else
            {
                destination->rb_FrameBytes = 8;
                destination->rb_Flags |= RB_F_RING;
            }
        }
        ForEachHeldPart(source, skip, n, [&](const uint8_t* part, int32_t frames, int32_t before) {
            RenderBufferMix(destination, position + before, part, 0, frames, flags, gain);
        });
    }
    if (flags & RB_MIX_CONSUME)
        RenderBufferConsume(source, n);
}

void RenderBufferConsume(RenderBuffer* buffer, int32_t frames)
{
    if (!buffer)
        return;
    const int32_t remaining = buffer->rb_ValidFrames - frames;
    if (remaining <= 0)
    {
        buffer->rb_ValidFrames = 0;
        return;
    }
    if (buffer->rb_Data && frames > 0)
    {
        const int64_t f = buffer->rb_FrameBytes;
        if (buffer->rb_Flags & RB_F_RING)
        {
            int64_t offset = (buffer->rb_Data - buffer->rb_Memory) + frames * f;
            if (offset >= buffer->rb_Capacity)
                offset -= buffer->rb_Capacity;
            buffer->rb_Data = buffer->rb_Memory + offset;
        }
        else
            std::memmove(buffer->rb_Data, buffer->rb_Data + frames * f, static_cast<size_t>(remaining * f));
    }
    buffer->rb_ValidFrames = remaining;
}
} // namespace halmora
