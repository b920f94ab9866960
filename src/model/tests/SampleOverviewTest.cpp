#include "PagedSampleFixture.h"

#include "model/records/ModelTypes.h"
#include "model/store/SampleOverview.h"
#include "model/tracks/SampleLife.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace halmora::model::test;

namespace
{
class SampleOverviewTest : public PagedSampleFixture
{
protected:
    SampleInfo* Memory(int64_t length, int32_t bits, DWORD extra = 0)
    {
        NewSample request{};
        request.ns_Length = length;
        request.ns_Bits = bits;
        request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM | extra;
        SampleInfo* si = CreateSample(nullptr, &request, nullptr, 0);
        memory_.push_back(si);
        return si;
    }
    // Audio with a zeroed level 1 of `levelValues` values (per channel).
    SampleInfo* WithLevel(SampleInfo* audio, int64_t levelValues, int32_t levelBits, bool stereoLevel = false)
    {
        SampleInfo* level = Memory(levelValues, levelBits, stereoLevel ? SI_STEREO : 0);
        VPointer* w = CreateSamplePointer(level, 0, VP_WRITE, __FILE__, __LINE__, 0);
        for (int64_t i = 0; i < level->si_Length; ++i)
            WriteSampleRaw(w, 0.0f);
        FreeVPointer(w, __FILE__, __LINE__);
        audio->si_Linked = level;
        return level;
    }
    static std::vector<float> Values(SampleInfo* si, int64_t from, int64_t n)
    {
        std::vector<float> out;
        VPointer* r = CreateSamplePointer(si, from, VP_READ, __FILE__, __LINE__, 0);
        for (int64_t i = 0; i < n; ++i)
            out.push_back(ReadSampleRaw(r));
        FreeVPointer(r, __FILE__, __LINE__);
        return out;
    }
    void TearDown() override
    {
        for (SampleInfo* si : memory_)
        {
            si->si_Linked = nullptr;
            DeleteSample(nullptr, si, 0);
        }
        PagedSampleFixture::TearDown();
    }
    std::vector<SampleInfo*> memory_;
};
} // namespace

TEST_F(SampleOverviewTest, BucketPeaksAndExtremes)
{
    const int8_t bytes[] = {-128, 5};
    int32_t mx = 0, mn = 0;
    EXPECT_EQ(PeakOfBytes(bytes, 2, &mx, &mn), 127);
    EXPECT_EQ(mx, 5);
    EXPECT_EQ(mn, -128);

    struct Case
    {
        int32_t bits;
        bool pairs;
        std::vector<float> level;
    } cases[] = {
        {8, true, {20, 0}},     // extremes start at 0
        {16, true, {20, 10}},   // true extremes of the bucket
        {16, false, {20}},
        {32, true, {20, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bits);
        SampleInfo* audio = Memory(11, c.bits);
        if (c.pairs)
            audio->si_ProcFlags |= SIP_MINMAX_PAIRS;
        SampleInfo* level = WithLevel(audio, 2, c.bits == 32 ? 32 : c.bits);
        std::vector<int8_t> b;
        std::vector<int16_t> s;
        std::vector<float> f;
        for (int v = 10; v <= 20; ++v)
        {
            b.push_back(static_cast<int8_t>(v));
            s.push_back(static_cast<int16_t>(v));
            f.push_back(static_cast<float>(v));
        }
        const void* data = c.bits == 8 ? static_cast<const void*>(b.data())
                                       : c.bits == 16 ? static_cast<const void*>(s.data()) : f.data();
        EXPECT_EQ(BuildSubSampleForData(audio, 0, 11, data), 1);
        EXPECT_EQ(Values(level, 0, static_cast<int64_t>(c.level.size())), c.level);
    }
}

TEST_F(SampleOverviewTest, FloatStereoToAShortLevel)
{
    SampleInfo* audio = Memory(128, 32, SI_STEREO);
    SampleInfo* level = WithLevel(audio, 1, 16, true);
    std::vector<float> data;
    for (int i = 0; i < 128; ++i)
    {
        data.push_back(i == 3 ? -0.5f : 0.25f);
        data.push_back(i == 7 ? 1.0f : 0.0f);
    }
    BuildSubSampleForData(audio, 0, 256, data.data());
    EXPECT_EQ(Values(level, 0, 2), (std::vector<float>{16383, 32767}));
}

TEST_F(SampleOverviewTest, LevelFollowsThePointerBlockByBlock)
{
    SampleInfo* audio = Memory(300000, 8);
    SampleInfo* level = WithLevel(audio, (300000 + 127) / 128, 8);
    VPointer* w = CreateSamplePointer(audio, 0, VP_WRITE | VP_DERIVED, __FILE__, __LINE__, 0);
    for (int64_t i = 0; i < 300000; ++i)
        WriteSampleRaw(w, static_cast<float>((i / 128) % 100));
    FreeVPointer(w, __FILE__, __LINE__);
    const std::vector<float> got = Values(level, 0, level->si_Length);
    ASSERT_EQ(got.size(), 2344u);
    for (size_t k = 0; k < got.size(); ++k)
        ASSERT_EQ(got[k], static_cast<float>(k % 100)) << k;

    // A block of 100,000 values ends with a bucket of 32 values.
    SampleInfo* shorter = Memory(100000, 16);
    SampleInfo* small = WithLevel(shorter, 782, 16);
    std::vector<int16_t> data(100000, 1);
    data[99999] = -300;
    BuildSubSampleForData(shorter, 0, 100000, data.data());
    EXPECT_EQ(Values(small, 780, 2), (std::vector<float>{1, 300}));

    // A level that has no entry for the partial bucket at the end (its length rounded down, as
    // sizing a sample makes it) keeps its last whole bucket's entry.
    for (const bool pairs : {false, true})
    {
        SCOPED_TRACE(pairs ? "pairs" : "peaks");
        SampleInfo* tail = Memory(300, 16);
        if (pairs)
            tail->si_ProcFlags |= SIP_MINMAX_PAIRS;
        SampleInfo* rounded = WithLevel(tail, pairs ? 4 : 2, 16);
        std::vector<int16_t> steps(300, 1);
        std::fill(steps.begin() + 128, steps.end(), 2);
        std::fill(steps.begin() + 256, steps.end(), -50);
        BuildSubSampleForData(tail, 0, 300, steps.data());
        EXPECT_EQ(Values(rounded, 0, rounded->si_Length),
                  pairs ? (std::vector<float>{1, 1, 2, 2}) : (std::vector<float>{1, 2}));
    }

    // Audio without a level writes nothing.
    SampleInfo* bare = Memory(10, 16);
    EXPECT_EQ(BuildSubSampleForData(bare, 0, 10, data.data()), 1);
    EXPECT_EQ(BuildSubSampleForPage(nullptr, 0), 0);
}

// Level 2 summarises 128 entries of level 1 in the same form; a range rebuild touches only
// the level-2 entries that cover it.
TEST_F(SampleOverviewTest, SecondLevelSummarisesLevelOne)
{
    struct Case
    {
        bool pairs;
        std::vector<float> whole;
        std::vector<float> afterRange;
    } cases[] = {
        {false, {1000, 3000}, {0, 3000}},
        {true, {1000, 7, 7, -3000}, {0, 0, 7, -3000}},
    };
    for (const Case& c : cases)
    {
        const int64_t width = c.pairs ? 2 : 1;
        SampleInfo* audio = Memory(2 * 128 * 128, 16);
        if (c.pairs)
            audio->si_ProcFlags |= SIP_MINMAX_PAIRS;
        SampleInfo* one = WithLevel(audio, 2 * 128 * width, 16);
        SampleInfo* two = WithLevel(one, 2 * width, 16);
        audio->si_Linked = one;
        VPointer* w = CreateSamplePointer(audio, 0, VP_WRITE | VP_DERIVED, __FILE__, __LINE__, 0);
        for (int64_t i = 0; i < audio->si_Length; ++i)
            WriteSampleRaw(w, i == 5000 ? 1000.0f : i == 20000 ? -3000.0f : 7.0f);
        FreeVPointer(w, __FILE__, __LINE__);

        EXPECT_EQ(BuildSecondOverviewLevel(audio, 0, 0), 1);
        EXPECT_EQ(Values(two, 0, two->si_Length), c.whole) << c.pairs;

        VPointer* clear = CreateSamplePointer(two, 0, VP_WRITE, __FILE__, __LINE__, 0);
        for (int64_t i = 0; i < two->si_Length; ++i)
            WriteSampleRaw(clear, 0.0f);
        FreeVPointer(clear, __FILE__, __LINE__);
        EXPECT_EQ(BuildSecondOverviewLevel(audio, 20000, 20001), 1);
        EXPECT_EQ(Values(two, 0, two->si_Length), c.afterRange) << c.pairs;
    }
    EXPECT_EQ(BuildSecondOverviewLevel(Memory(1000, 16), 0, 0), 0) << "no second level";
}

// The summaries on 16-byte and on wider vectors agree value for value, for every format, both
// channel layouts, peaks and pairs, with a partial bucket at the end.
TEST_F(SampleOverviewTest, VectorWidthsAgree)
{
    for (int32_t bits : {8, 16, 32})
        for (bool stereo : {false, true})
            for (bool pairs : {false, true})
            {
                SCOPED_TRACE(std::to_string(bits) + (stereo ? " stereo" : " mono") + (pairs ? " pairs" : " peaks"));
                const int64_t count = 256 * 37 + 100;
                SampleInfo* audio = Memory(count, bits, stereo ? SI_STEREO : 0);
                if (pairs)
                    audio->si_ProcFlags |= SIP_MINMAX_PAIRS;
                const int64_t entries = (count + 127) / 128 * (pairs ? 2 : 1);
                SampleInfo* level = WithLevel(audio, stereo ? entries / 2 + 2 : entries, bits, stereo);
                std::vector<int8_t> b(static_cast<size_t>(count));
                std::vector<int16_t> s(static_cast<size_t>(count));
                std::vector<float> f(static_cast<size_t>(count));
                uint32_t x = 12345;
                for (size_t i = 0; i < f.size(); ++i)
                {
                    x = x * 1664525u + 1013904223u;
                    const auto r = static_cast<int16_t>(x >> 16);
                    s[i] = (i / 700) % 4 == 1 ? static_cast<int16_t>(r / 97) : r;
                    b[i] = static_cast<int8_t>(s[i] >> 8);
                    f[i] = (i / 300) % 5 == 2 ? -0.0f : static_cast<float>(s[i]) / 30000.0f;
                }
                const void* data = bits == 8 ? static_cast<const void*>(b.data())
                                   : bits == 16 ? static_cast<const void*>(s.data()) : f.data();
                AllowWideOverviewVectorsForTesting(false);
                BuildSubSampleForData(audio, 0, count, data);
                const std::vector<float> narrow = Values(level, 0, level->si_Length);
                VPointer* clear = CreateSamplePointer(level, 0, VP_WRITE, __FILE__, __LINE__, 0);
                for (int64_t i = 0; i < level->si_Length; ++i)
                    WriteSampleRaw(clear, 0.0f);
                FreeVPointer(clear, __FILE__, __LINE__);
                AllowWideOverviewVectorsForTesting(true);
                BuildSubSampleForData(audio, 0, count, data);
                EXPECT_EQ(Values(level, 0, level->si_Length), narrow);
                EXPECT_NE(narrow, std::vector<float>(narrow.size(), 0.0f));
            }
}
