#include "playback/MixerChannel.h"
#include "playback/InstrumentRender.h"
#include "playback/TrackSleep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace halmora;

TEST(TrackSleep, SilentTrackSleepsAndWakesOnSignal)
{
    TrackSleepState s;
    std::vector<float> quiet(2 * 1000, 0.0f), loud(2 * 1000, 0.25f);
    int32_t silent = 0;
    // 32000 + latency 1000 frames of silence: asleep after the 33rd block.
    for (int block = 0; block < 32; ++block)
        EXPECT_EQ(CheckTrackOutputSilence(s, quiet.data(), 1000, 1, 1000, &silent), 1);
    EXPECT_FALSE(s.asleep);
    CheckTrackOutputSilence(s, quiet.data(), 1000, 1, 1000, &silent);
    EXPECT_TRUE(s.asleep);

    int32_t filled = 1000, skip = -1, asleep = 0;
    EXPECT_EQ(CheckTrackInputSilence(s, quiet.data(), 1000, &filled, false, &skip, &asleep), 1);
    EXPECT_EQ(skip, 1);
    EXPECT_EQ(asleep, 1);
    EXPECT_EQ(CheckTrackInputSilence(s, loud.data(), 1000, &filled, false, &skip, &asleep), 0);
    EXPECT_FALSE(s.asleep);
    EXPECT_EQ(skip, 0);
    EXPECT_EQ(s.silenceCounter, 0);

    // A signal restarts the count; a release of -1 keeps the counter at 1 and never sleeps.
    TrackSleepState never;
    never.releaseLength = -1;
    CheckTrackOutputSilence(never, quiet.data(), 1000, 1, 0, &silent);
    EXPECT_EQ(never.silenceCounter, 1);
    EXPECT_FALSE(never.asleep);
    EXPECT_EQ(CheckTrackOutputSilence(never, loud.data(), 1000, 1, 0, &silent), 0);
    EXPECT_EQ(never.silenceCounter, 0);
}

TEST(InstrumentDistribution, DelaysPairsAndSideSelection)
{
    std::vector<float> left(64, 1.0f), right(64, 2.0f);
    const float* outputs[2] = {left.data(), right.data()};
    // Render buffers with stale memory: the distribution arms them and never reads the stale part.
    RenderBuffer bufferA, bufferB;
    for (RenderBuffer* buffer : {&bufferA, &bufferB})
    {
        ASSERT_TRUE(RenderBufferAlloc(buffer, 512 * 8));
        buffer->rb_Capacity = 512 * 8;
        std::fill_n(reinterpret_cast<float*>(buffer->rb_Memory), 2 * 512, 9.0f);
    }
    const auto* a = reinterpret_cast<const float*>(bufferA.rb_Memory);
    const auto* b = reinterpret_cast<const float*>(bufferB.rb_Memory);
    const InstrumentInputEntry plain{4, 0, 0};     // slot 3, pair 0
    const InstrumentInputEntry rightBoth{4, 0, 0x20};
    InstrumentTarget targets[2];
    targets[0].input = &bufferA;
    targets[0].entries = &plain;
    targets[0].entryCount = 1;
    targets[0].inputDelay = 356; // latency 256: delay 100
    targets[1].input = &bufferB;
    targets[1].entries = &rightBoth;
    targets[1].entryCount = 1;
    targets[1].inputDelay = 100; // below the latency: delay 0
    DistributeInstrumentOutputs(3, outputs, 2, 256, 64, targets, 2);
    EXPECT_EQ(bufferA.rb_ValidFrames, 164);
    EXPECT_EQ(a[0], 0.0f);          // the delay is zeroed, not stale
    EXPECT_EQ(a[2 * 100], 1.0f);
    EXPECT_EQ(a[2 * 100 + 1], 2.0f);
    EXPECT_EQ(bufferB.rb_ValidFrames, 64);
    EXPECT_EQ(b[0], 2.0f);
    EXPECT_EQ(b[1], 2.0f);
    EXPECT_TRUE(targets[0].receivedSignal && targets[1].receivedSignal);

    // A second instrument block adds into what is there; another slot is not taken.
    DistributeInstrumentOutputs(3, outputs, 2, 256, 64, targets, 1);
    EXPECT_EQ(a[2 * 100], 2.0f);
    DistributeInstrumentOutputs(5, outputs, 2, 256, 64, targets, 1);
    EXPECT_EQ(a[2 * 100], 2.0f);

    // A channel's own slot buffer gets its memory in the set-up, never on the render path.
    MixerChannel channel;
    InitMixerChannel(&channel);
    targets[0].input = GetChannelRenderBuffer(&channel, 0);
    targets[0].receivedSignal = false;
    DistributeInstrumentOutputs(3, outputs, 2, 256, 64, targets, 1);
    EXPECT_EQ(channel.mc_RenderBuffers[0].rb_Memory, nullptr);
    EXPECT_FALSE(targets[0].receivedSignal);
    ASSERT_EQ(PrepareChannelRenderBuffer(&channel, 0, 1024), 1);
    DistributeInstrumentOutputs(3, outputs, 2, 256, 64, targets, 1);
    ASSERT_NE(channel.mc_RenderBuffers[0].rb_Memory, nullptr);
    EXPECT_EQ(channel.mc_RenderBuffers[0].rb_ValidFrames, 164);
    EXPECT_EQ(reinterpret_cast<const float*>(channel.mc_RenderBuffers[0].rb_Data)[2 * 163 + 1], 2.0f);
    EXPECT_EQ(GetChannelRenderBuffer(&channel, kChannelRenderBuffers), nullptr);
    // A copy of the record takes the settings, never the source's buffers (no double owner).
    MixerChannel copy;
    InitMixerChannel(&copy);
    CopyMixerChannel(&copy, &channel);
    EXPECT_EQ(copy.mc_RenderBuffers[0].rb_Memory, nullptr);
    EXPECT_EQ(copy.mc_Volume, channel.mc_Volume);
    FreeChannelRenderBuffers(&channel);
    EXPECT_EQ(channel.mc_RenderBuffers[0].rb_Memory, nullptr);
}

namespace
{
class ChunkInstrument : public InstrumentBlockHost
{
public:
    bool IsRenderable() override { return renderable; }
    int32_t PrepareBlockSize(int32_t) override { return hostBlock; }
    int32_t MaximumBlockSize() override { return 4096; }
    int32_t MidiEventLimit() override { return eventLimit; }
    void DeliverMidi(int32_t chunkStart, int32_t, int32_t) override { midiStarts.push_back(chunkStart); }
    int32_t FillOutputBuffers(int32_t offset, int32_t frames) override
    {
        chunks.push_back(frames);
        for (int32_t i = 0; i < frames; ++i)
            left[offset + i] = right[offset + i] = 1.0f;
        return static_cast<int32_t>(chunks.size()) != failChunk;
    }
    uint32_t& Flags() override { return flags; }
    const float* const* Outputs() override { return outputs; }
    int32_t OutputCount() override { return 2; }
    int32_t Latency() override { return 0; }

    bool renderable = true;
    int32_t hostBlock = 512;
    int32_t eventLimit = 0;
    int32_t failChunk = -1;
    uint32_t flags = 0;
    std::vector<int32_t> chunks, midiStarts;
    std::vector<float> left = std::vector<float>(1024), right = std::vector<float>(1024);
    const float* outputs[2] = {left.data(), right.data()};
};
} // namespace

TEST(InstrumentBlock, ChunksEventLimitsAndFailedChunks)
{
    RenderBuffer input;
    const InstrumentInputEntry entry{1, 0, 0};
    InstrumentTarget target;
    target.input = &input;
    target.entries = &entry;
    target.entryCount = 1;

    ASSERT_TRUE(RenderBufferAlloc(&input, 1024 * 8));
    ChunkInstrument plain;
    ASSERT_EQ(RenderInstrumentBlock(plain, 0, 100, 1000, 1, &target, 1), 1);
    EXPECT_EQ(plain.chunks, (std::vector<int32_t>{512, 488}));
    EXPECT_EQ(plain.midiStarts, (std::vector<int32_t>{100, 612}));
    EXPECT_EQ(plain.flags, 0u);
    EXPECT_EQ(input.rb_ValidFrames, 1000);

    // An event limit caps chunks at "VSTAutoBufferSize" and marks the instrument.
    ChunkInstrument limited;
    limited.eventLimit = 16;
    RenderInstrumentBlock(limited, 0, 0, 600, 1, &target, 1, 256);
    EXPECT_EQ(limited.chunks, (std::vector<int32_t>{256, 256, 88}));
    EXPECT_EQ(limited.flags, kInstrumentEventLimitedBlock);

    // One failed chunk: nothing of the block is delivered.
    RenderBuffer empty;
    ASSERT_TRUE(RenderBufferAlloc(&empty, 1024 * 8));
    target.input = &empty;
    target.receivedSignal = false;
    ChunkInstrument failing;
    failing.failChunk = 1;
    EXPECT_EQ(RenderInstrumentBlock(failing, 0, 0, 1000, 1, &target, 1), 0);
    EXPECT_EQ(failing.chunks.size(), 2u);
    EXPECT_EQ(empty.rb_ValidFrames, 0);
    EXPECT_FALSE(target.receivedSignal);

    ChunkInstrument disabled;
    disabled.renderable = false;
    EXPECT_EQ(RenderInstrumentBlock(disabled, 0, 0, 100, 1, &target, 1), 0);
    EXPECT_TRUE(disabled.chunks.empty());
}
