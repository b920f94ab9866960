#include "bounce/BounceCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace halmora::bounce
{
namespace
{
struct RangeCase
{
    const char* what;
    int32_t mode;
    bool whole;
    int64_t left, right, content, length, tail;
    uint64_t flags;
    int64_t start, outLength, outTail;
    bool forces44100;
};

// Block 1000 frames, project 100000 frames.
TEST(BounceRange, RangeModesAndTheTail)
{
    const RangeCase cases[] = {
        {"mode 0 ends at the last object plus the tail", 0, false, 0, 0, 50000, 100000, 5000, 0, 0, 55000, 5000, false},
        {"mode 0 without objects is the project", 0, false, 0, 0, 0, 100000, 5000, 0, 0, 100000, 0, false},
        {"the tail never passes the project end", 0, false, 0, 0, 96000, 100000, 5000, 0, 0, 99000, 3000, false},
        {"content at the project end: no tail", 0, false, 0, 0, 100000, 100000, 5000, 0, 0, 100000, 0, false},
        {"mode 1 is the marked range, no tail", 1, false, 10000, 20000, 50000, 100000, 5000, 0, 10000, 10000, 0, false},
        {"mode 1 with bit 15 adds the tail", 1, false, 10000, 20000, 50000, 100000, 5000, kBounceTailInRange, 10000,
         15000, 5000, false},
        {"mode 1 empty range is the whole project", 1, false, 3000, 3000, 50000, 100000, 5000, 0, 0, 100000, 0,
         false},
        {"mode 2 forces 44100", 2, false, 0, 0, 50000, 100000, 5000, 0, 0, 55000, 5000, true},
        {"mode 3 forces 44100", 3, false, 10000, 20000, 50000, 100000, 5000, 0, 10000, 10000, 0, true},
        {"mode 4 without CD tracks is mode 0", 4, false, 0, 0, 50000, 100000, 5000, 0, 0, 55000, 5000, false},
        {"whole project wins over the range", 1, true, 10000, 20000, 50000, 100000, 5000, 0, 0, 100000, 0, false},
    };
    for (const RangeCase& c : cases)
    {
        BounceRangeInput in;
        in.rangeMode = c.mode;
        in.wholeProject = c.whole;
        in.rangeLeft = c.left;
        in.rangeRight = c.right;
        in.contentEnd = c.content;
        in.projectLength = c.length;
        in.block = 1000;
        in.tail = c.tail;
        in.flags = c.flags;
        const BounceRange r = ComputeBounceRange(in);
        EXPECT_EQ(r.start, c.start) << c.what;
        EXPECT_EQ(r.length, c.outLength) << c.what;
        EXPECT_EQ(r.tail, c.outTail) << c.what;
        EXPECT_EQ(r.rangeEnd, r.start + r.length + 1000) << c.what;
        EXPECT_LE(r.rangeEnd, std::max<int64_t>(c.length, r.start + r.length - r.tail + 1000)) << c.what;
        EXPECT_EQ(r.forces44100, c.forces44100) << c.what;
    }
}

TEST(BounceBlocks, MonoModesAndSilence)
{
    const float stereo[] = {0.5f, 0.25f, -0.5f, 0.5f};
    const struct
    {
        int32_t mode;
        float first, second;
    } cases[] = {{1, 0.5f, -0.5f}, {2, 0.25f, 0.5f}, {3, 0.375f, 0.0f}, {6, 0.75f, 0.0f}, {7, 0.125f, -0.5f}};
    for (const auto& c : cases)
    {
        float b[4];
        std::copy(std::begin(stereo), std::end(stereo), b);
        StereoToMonoFloat(b, 2, c.mode);
        EXPECT_FLOAT_EQ(b[0], c.first) << c.mode;
        EXPECT_FLOAT_EQ(b[1], c.second) << c.mode;
    }
    const float quiet[] = {0.0f, 1.0f / 40000.0f, -1.0f / 40000.0f};
    EXPECT_TRUE(IsBlockSilent(quiet, 3));
    const float edge[] = {0.0f, 1.0f / 32768.0f};
    EXPECT_FALSE(IsBlockSilent(edge, 2));
}

// Runs of zero samples over both channels (in frames) and per channel, including the run
// still open at the end; the peak in 16-bit units above full scale.
TEST(BounceStatistics, PeakAndSilenceRuns)
{
    BounceStatistics s;
    // frames: (0,0) (0,0) (0,1) (0,0) | (0.5,0) (0,0) (0,0) (-1.25,0)
    const float a[] = {0, 0, 0, 0, 0, 0.1f, 0, 0};
    const float b[] = {0.5f, 0, 0, 0, 0, 0, -1.25f, 0};
    s.Add(a, 8, 2);
    s.Add(b, 8, 2);
    EXPECT_FLOAT_EQ(s.Peak(), 1.25f * 32768.0f);
    EXPECT_FLOAT_EQ(s.PeakLeft(), 1.25f * 32768.0f);
    EXPECT_FLOAT_EQ(s.PeakRight(), 0.1f * 32768.0f);
    EXPECT_EQ(s.LongestSilence(), 2);     // five zero samples in a row, halved
    EXPECT_EQ(s.LongestSilenceLeft(), 4); // frames 0 to 3
    EXPECT_EQ(s.LongestSilenceRight(), 5); // frames 3 to 7: the open run counts
    const std::string report = FormatPeakReport(s.Peak(), 0);
    EXPECT_EQ(report, "Maximum amplitude is 1.94 dB.\t  (> 0 dB !)");
    EXPECT_EQ(FormatPeakReport(16384.0f, 7), "Maximum amplitude is -6.02 dB.(BounceTest   7)");
    EXPECT_EQ(PeakFilePath("/a/b/mix.wav"), "/a/b/mix_peaks.txt");
    EXPECT_EQ(PeakFilePath("/a/b.c/mix"), "/a/b.c/mix_peaks.txt");
}

TEST(BounceMeasureMap, EntriesResetAndPeaksCopy)
{
    ResetBounceMeasureResults();
    LoudnessBounceMeasureResults& e = GetBounceMeasureResults(0);
    e.peakLeft = 1.0f;
    e.fileNames.push_back("x");
    e.measured.emplace_back();
    GetBounceMeasureResults(2).peakRight = 3.0f;
    GetBounceMeasureResults(200).peakLeft = 9.0f;
    EXPECT_GE(GetBounceMeasureCount(), 3);
    float pairs[kBouncePeakPairs][2] = {};
    CopyBouncePeaksOut(GetBounceMeasureMap(), pairs);
    EXPECT_EQ(pairs[0][0], 1.0f);
    EXPECT_EQ(pairs[2][1], 3.0f);
    pairs[2][1] = 5.0f;
    CopyBouncePeaksIn(GetBounceMeasureMap(), pairs);
    EXPECT_EQ(GetBounceMeasureResults(2).peakRight, 5.0f);
    EXPECT_EQ(GetBounceMeasureResults(200).peakLeft, 9.0f); // keys of 128 and more are left alone
    const int32_t count = GetBounceMeasureCount();
    ResetBounceMeasureResults();
    EXPECT_EQ(GetBounceMeasureCount(), count); // entries stay
    EXPECT_TRUE(GetBounceMeasureResults(0).measured.empty());
    EXPECT_TRUE(GetBounceMeasureResults(0).fileNames.empty());
    EXPECT_EQ(GetBounceMeasureResults(0).peakLeft, 0.0f);
}

TEST(BouncePlaceholders, PublishedResultsAsText)
{
    PublishBounceResults({16384.0f, 10, 20, 30});
    std::string t;
    ASSERT_TRUE(BouncePlaceholderText("maxpeak", &t));
    EXPECT_EQ(t, "-6.02");
    ASSERT_TRUE(BouncePlaceholderText("maxlensilenceright", &t));
    EXPECT_EQ(t, "30");
    EXPECT_FALSE(BouncePlaceholderText("other", &t));
}
} // namespace
} // namespace halmora::bounce
