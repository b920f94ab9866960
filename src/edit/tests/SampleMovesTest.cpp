// Moving values between samples: the format conversions, clamping of counts, one channel of a
// stereo pair, the saturating mix, moves that overlap, and Escape during a long copy.
#include "WaveEditTestSupport.h"
#include "osal/seams/AppServices.h"

using namespace halmora::edit;

namespace edittest
{
namespace
{
class SampleMovesTest : public WaveEditFixture
{
protected:
    SampleInfo* Track(int32_t bits, int64_t frames, bool stereo = false)
    {
        ProjektInfo* p = MakeWave({"Moves", bits, 1, stereo, false}, frames, ("Moves" + std::to_string(made_++)).c_str());
        return p ? Tracks(p)[0] : nullptr;
    }
    int made_ = 0;
};

TEST_F(SampleMovesTest, ConversionsGoThroughTheSixteenBitScale)
{
    struct Case
    {
        int32_t fromBits;
        float value;
        int32_t toBits;
        float expected;
    } const cases[] = {
        {8, -128.0f, 16, -32768.0f}, {16, 32767.0f, 8, 127.0f}, {32, 1.0f, 16, 32767.0f},
        {32, -1.5f, 16, -32768.0f},  {16, -32768.0f, 32, -1.0f}, {16, 255.0f, 8, 0.0f},
        {16, -255.0f, 8, 0.0f},      {8, 127.0f, 32, 127.0f / 128.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.fromBits) + " -> " + std::to_string(c.toBits) + ": " + std::to_string(c.value));
        SampleInfo* from = Track(c.fromBits, 4);
        SampleInfo* to = Track(c.toBits, 4);
        ASSERT_TRUE(from && to);
        WriteTrack(from, {0.0f, c.value, 0.0f, 0.0f});
        ASSERT_EQ(CopySampleData(from, to, 1, 2, 1, 21303, 0), 1);
        EXPECT_EQ(ReadTrack(to)[2], c.expected);
        EXPECT_EQ(ConvertValue(c.value, FormatOfBits(c.fromBits), FormatOfBits(c.toBits)), c.expected);
    }
}

TEST_F(SampleMovesTest, CountsAreCutToBothSamplesAndOneChannelIsCleared)
{
    SampleInfo* from = Track(16, 10);
    SampleInfo* to = Track(16, 6);
    WriteTrack(from, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    WriteTrack(to, {0, 0, 0, 0, 0, 0});
    ASSERT_EQ(CopySampleData(from, to, 7, 2, 100, 21303, 0), 1);
    EXPECT_EQ(ReadTrack(to), (std::vector<float>{0, 0, 8, 9, 10, 0}));

    SampleInfo* stereo = Track(16, 4, true);
    WriteTrack(stereo, {1, 2, 3, 4, 5, 6, 7, 8});
    WriteSilence(stereo, 2, 4, 0, 1, 1);
    EXPECT_EQ(ReadTrack(stereo), (std::vector<float>{1, 2, 3, 0, 5, 0, 7, 8}));
    WriteSilence(stereo, 0, 8, 0, 1, 2);
    EXPECT_EQ(ReadTrack(stereo), (std::vector<float>{0, 2, 0, 0, 0, 0, 0, 8}));
}

TEST_F(SampleMovesTest, MixSaturatesIntegersAndAddsFloats)
{
    SampleInfo* a = Track(16, 3);
    SampleInfo* b = Track(16, 3);
    WriteTrack(a, {30000, -30000, 100});
    WriteTrack(b, {30000, -30000, -50});
    ASSERT_EQ(MixSampleData(b, a, 0, 0, 3, 21323, 0), 1);
    EXPECT_EQ(ReadTrack(a), (std::vector<float>{32767, -32768, 50}));
    SampleInfo* f = Track(32, 2);
    SampleInfo* g = Track(32, 2);
    WriteTrack(f, {0.75f, -0.75f});
    WriteTrack(g, {0.75f, -0.75f});
    ASSERT_EQ(MixSampleData(g, f, 0, 0, 2, 21323, 0), 1);
    EXPECT_EQ(ReadTrack(f), (std::vector<float>{1.5f, -1.5f}));
}

TEST_F(SampleMovesTest, OverlappingMovesInBothDirectionsAcrossBlocks)
{
    constexpr int64_t kValues = 400000; // several blocks of the store
    SampleInfo* s = Track(16, kValues);
    ASSERT_NE(s, nullptr);
    std::vector<float> values(kValues);
    for (int64_t i = 0; i < kValues; ++i)
        values[static_cast<size_t>(i)] = static_cast<float>(i % 30011 - 15000);
    WriteTrack(s, values);
    ASSERT_EQ(MoveSampleDataBackward(s, s, 1000, 71000, 300000, 21303, 0), 1);
    std::vector<float> expected = values;
    std::copy(values.begin() + 1000, values.begin() + 301000, expected.begin() + 71000);
    ASSERT_EQ(ReadTrack(s), expected);
    ASSERT_EQ(CopySampleData(s, s, 71000, 5, 300000, 21303, 0), 1);
    std::copy(expected.begin() + 71000, expected.begin() + 371000, expected.begin() + 5);
    EXPECT_EQ(ReadTrack(s), expected);
}

int g_movesEscapeCalls = 0;
bool MovesEscapeOnSecondTest() { return ++g_movesEscapeCalls == 2; }

TEST_F(SampleMovesTest, EscapeStopsALongCopyAndClearsTheNotCancelledFlag)
{
    SampleInfo* from = Track(16, 600000);
    SampleInfo* to = Track(16, 600000);
    ASSERT_TRUE(from && to);
    g_movesEscapeCalls = 0;
    halmora::seams::ReplaceSlot(&halmora::seams::AppServices::escapePressed, &MovesEscapeOnSecondTest);
    EXPECT_EQ(CopySampleData(from, to, 0, 0, 600000, 21303, 1), 0);
    EXPECT_FALSE(SampleContinueFlag());
    // Not cancellable: the key is not looked at.
    SetEditNotCancelled(true);
    g_movesEscapeCalls = 0;
    EXPECT_EQ(CopySampleData(from, to, 0, 0, 600000, 21303, 0), 1);
    EXPECT_EQ(g_movesEscapeCalls, 0);
}
} // namespace
} // namespace edittest
