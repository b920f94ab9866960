#include "playback/TrackSleep.h"

#include "playback/MixBuffer.h"
#include "playback/MixerChannel.h"

#include <algorithm>
#include <cstring>

namespace halmora
{
int32_t CheckTrackOutputSilence(TrackSleepState& s, const float* buffer, int32_t frames, int32_t countMode,
                                int32_t projectLatency, int32_t* silent)
{
    if (!IsBufferSilentEngine(buffer, frames * 2, 0))
    {
        s.silenceCounter = 0;
        return 0;
    }
    if (silent)
        *silent = 1;
    if (s.silenceCounter < 0)
        s.silenceCounter = 0;
    else if (countMode > 0)
        s.silenceCounter += frames;
    else if (countMode < 0)
        s.silenceCounter = 1;
    if (s.silenceCounter >= s.releaseLength + projectLatency)
    {
        if (s.releaseLength < 0)
            s.silenceCounter = 1;
        else
            s.asleep = true;
    }
    return 1;
}

int32_t CheckTrackInputSilence(TrackSleepState& s, float* buffer, int32_t frames, int32_t* filled, bool mono,
                               int32_t* skip, int32_t* asleep)
{
    const int32_t c = mono ? 1 : 2;
    if (!s.asleep && filled && *filled == 0 && buffer)
    {
        std::memset(buffer, 0, sizeof(float) * static_cast<size_t>(frames) * c);
        *filled = frames;
    }
    if (!s.asleep && s.silenceCounter <= 0)
        return 0;
    if (!filled || *filled == 0)
    {
        // A sleeping track without input stays asleep.
        if (s.asleep)
        {
            if (skip)
                *skip = 1;
            if (asleep)
                *asleep = 1;
            return 1;
        }
        return 0;
    }
    const bool quiet = IsBufferSilentEngine(buffer, frames * c, 0);
    if (s.asleep)
    {
        if (!quiet)
        {
            s.asleep = false;
            s.silenceCounter = 0;
            if (skip)
                *skip = 0;
        }
        else
        {
            if (asleep)
                *asleep = 1;
            if (skip)
                *skip = 1;
        }
    }
    else if (quiet)
    {
        if (skip)
            *skip = 1;
    }
    else
    {
        s.silenceCounter = 0;
        if (skip)
            *skip = 0;
    }
    return quiet ? 1 : 0;
}

void DistributeInstrumentOutputs(int32_t slot, const float* const* outputs, int32_t outputCount,
                                 int32_t latency, int32_t frames, InstrumentTarget* targets, int32_t targetCount)
{
    if (!outputs || frames < 1 || !targets)
        return;
    constexpr int32_t kFrameBytes = 2 * sizeof(float); // input buffers hold stereo float frames
    const int32_t pairs = (outputCount + 1) / 2;
    for (int32_t n = 0; n < pairs; ++n)
        for (int32_t t = 0; t < targetCount; ++t)
        {
            InstrumentTarget& target = targets[t];
            RenderBuffer* b = target.input;
            if (!b)
                continue;
            for (int32_t e = 0; e < target.entryCount; ++e)
            {
                const InstrumentInputEntry& entry = target.entries[e];
                if (entry.slotPlusOne != slot + 1 || entry.firstOutput != 2 * n)
                    continue;
                const int32_t delay = std::max(0, target.inputDelay - latency);
                const int32_t needed = delay + frames;
                // An empty input buffer is armed for the block. Its memory comes from the set-up
                // (PrepareChannelRenderBuffer): the render path never allocates.
                if (b->rb_ValidFrames == 0 && (!b->rb_Memory || !RenderBufferEnsure(b, 0)))
                    continue;
                if (b->rb_FrameBytes == 0)
                    b->rb_FrameBytes = kFrameBytes;
                const int64_t room = b->rb_Data ? b->rb_Capacity - (b->rb_Data - b->rb_Memory) : 0;
                if (b->rb_FrameBytes != kFrameBytes || static_cast<int64_t>(needed) * kFrameBytes > room)
                    continue;
                auto* data = reinterpret_cast<float*>(b->rb_Data);
                // Frames the buffer does not hold yet are zeroed first and every write adds: a
                // replacing write of one side would leave the other side stale.
                if (b->rb_ValidFrames < needed)
                {
                    const int32_t from = std::max(b->rb_ValidFrames, 0);
                    std::memset(data + static_cast<int64_t>(from) * 2, 0,
                                static_cast<size_t>(needed - from) * kFrameBytes);
                    b->rb_ValidFrames = needed;
                }
                float* dst = data + static_cast<int64_t>(delay) * 2;
                const bool bothSides = target.mono || (entry.flags & 0x30);
                for (int32_t m = 0; m < 2; ++m)
                {
                    int32_t source = 2 * n + m;
                    if (entry.flags & 0x10)
                        source = 2 * n;
                    else if (entry.flags & 0x20)
                        source = 2 * n + 1;
                    if (source < outputCount && outputs[source])
                        MixSampleBuffer(dst, outputs[source], 0, frames, 0,
                                        MixNoSrcOffset | MixNoDstOffset | MixForceFloat |
                                            (bothSides ? MixMonoToBoth : m == 0 ? MixMonoToLeft : MixMonoToRight),
                                        1.0f);
                    target.receivedSignal = true;
                    if (bothSides)
                        break;
                }
            }
        }
}
} // namespace halmora
