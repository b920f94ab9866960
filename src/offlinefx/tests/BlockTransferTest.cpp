#include "offlinefx/BlockTransfer.h"

#include "offlinefx/tests/OfflineTrackFixture.h"

#include "model/store/SampleCancel.h"
#include "model/records/SampleInfo.h"
#include "model/store/VPointer.h"
#include "model/base/ExecListOps.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjectStore.h"
#include "model/records/StorePools.h"
#include "model/store/SampleRecords.h"
#include "model/tracks/SampleLife.h"

#include <gtest/gtest.h>

#include <vector>

namespace halmora
{
namespace
{
class BlockTransferTest : public testing::OfflineTrackFixture
{
protected:
    // A memory track of `frames` frames (interleaved when stereo) holding 1, 2, 3 ...
    SampleInfo* Track(int32_t bits, int64_t frames, bool stereo)
    {
        SampleInfo* s = EmptyTrack(bits, frames, stereo);
        if (!s)
            return nullptr;
        std::vector<float> values(static_cast<size_t>(s->si_Length));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float>(i + 1) * (bits == 32 ? 1.0f / 32768.0f : 1.0f);
        Fill(s, values);
        return s;
    }
};

// A negative position gives silence first; frames beyond the source end stay zero; float
// samples come in the 16-bit scale with the scale flag. With a memory block (16-bit output in
// track mode) the lead-in is silence too instead of a read past the source's end.
TEST_F(BlockTransferTest, ReadsLeadInTailAndScale)
{
    SampleInfo* left = Track(32, 50, false);
    SampleInfo* right = Track(32, 50, false);
    ASSERT_TRUE(left && right);
    for (void* memory : {static_cast<void*>(nullptr), static_cast<void*>(this)})
    {
        std::vector<float> block(2 * 200, -1.0f);
        DspBlockTransfer t;
        t.left = left;
        t.right = right;
        t.sampleLength = 50;
        t.memory = memory;
        t.endFrame = 200;
        t.samplePosition = -100;
        t.scaleFlag = 1;
        GetDspBlock(block.data(), t);
        for (int32_t i = 0; i < 100; ++i)
            ASSERT_EQ(block[2 * static_cast<size_t>(i)], 0.0f) << i;
        EXPECT_FLOAT_EQ(block[200], 1.0f);
        EXPECT_FLOAT_EQ(block[201], 1.0f);
        EXPECT_FLOAT_EQ(block[2 * 149], 50.0f);
        for (int32_t i = 150; i < 200; ++i)
            ASSERT_EQ(block[2 * static_cast<size_t>(i)], 0.0f) << i; // beyond the source end
    }
}

TEST_F(BlockTransferTest, InterleavedAndMonoReads)
{
    SampleInfo* stereo = Track(16, 10, true);
    std::vector<float> block(20, -1.0f);
    DspBlockTransfer t;
    t.left = stereo;
    t.sampleLength = 10;
    t.endFrame = 3;
    t.samplePosition = 2;
    GetDspBlock(block.data(), t);
    EXPECT_EQ(block[0], 5.0f);
    EXPECT_EQ(block[1], 6.0f);
    EXPECT_EQ(block[5], 10.0f);
    SampleInfo* mono = Track(16, 10, false);
    t.left = mono;
    t.mono = 1;
    t.samplePosition = 0;
    GetDspBlock(block.data(), t);
    EXPECT_EQ(block[0], 1.0f);
    EXPECT_EQ(block[2], 3.0f);
}

// Written blocks in the 16-bit scale come back equal; positions before the write start and
// past the length are left alone.
TEST_F(BlockTransferTest, WritesRespectTheStartTheEndAndTheScale)
{
    SampleInfo* target = Track(32, 20, false);
    std::vector<float> block(2 * 30);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(1000 + i);
    DspBlockTransfer t;
    t.left = target;
    t.sampleLength = 20;
    t.endFrame = 30;
    t.samplePosition = -5;
    t.writeStart = 0;
    t.skipMark = -1;
    t.mono = 1;
    t.scaleFlag = 1;
    PutDspBlock(block.data(), t);
    const std::vector<float> written = Values(target);
    EXPECT_FLOAT_EQ(written[0] * 32768.0f, 1005.0f);
    EXPECT_FLOAT_EQ(written[19] * 32768.0f, 1024.0f);

    std::vector<float> back(30, 0.0f);
    t.samplePosition = 0;
    t.endFrame = 20;
    GetDspBlock(back.data(), t);
    EXPECT_FLOAT_EQ(back[0], 1005.0f);
    EXPECT_FLOAT_EQ(back[19], 1024.0f);
}

TEST_F(BlockTransferTest, MemoryBlocksClipAt32767)
{
    const float source[4] = {40000.0f, -40000.0f, 123.9f, -123.9f};
    int16_t memory[4] = {};
    DspBlockTransfer t;
    t.memory = memory;
    t.memoryMode = 1;
    t.endFrame = 2;
    PutDspBlock(source, t);
    EXPECT_EQ(memory[0], 32767);
    EXPECT_EQ(memory[1], -32767);
    EXPECT_EQ(memory[2], 123);
    EXPECT_EQ(memory[3], -123);
    float read[4] = {};
    GetDspBlock(read, t);
    EXPECT_EQ(read[0], 32767.0f);
    EXPECT_EQ(read[3], -123.0f);
}
} // namespace
} // namespace halmora
