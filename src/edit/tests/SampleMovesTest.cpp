// Moving values between samples: the format conversions, clamping of counts, one channel of a
// stereo pair, the saturating mix, moves that overlap, exchanges split over two threads, and
// Escape during a long copy.
#include "WaveEditTestSupport.h"
#include "model/projects/WaveUndo.h"
#include "platform/msg/WindowTable.h"
#include "model/store/SampleOverview.h"
#include "model/store/SampleStoreSeams.h"

#include <cstring>
#include <functional>

using namespace halmora::edit;
using namespace halmora::model;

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

// All values of a sample, a block at a time (the value-by-value reading is slow on long samples
// in the sanitizer builds).
std::vector<float> ReadValues(SampleInfo* si)
{
    std::vector<float> out(static_cast<size_t>(si->si_Length));
    VPointer* vp = CreateSamplePointer(si, 0, VP_READ, __FILE__, __LINE__, 0);
    if (!vp)
        return {};
    float* to = out.data();
    int64_t done = 0;
    while (done < si->si_Length)
    {
        const int64_t n = std::min<int64_t>((vp->vp_Limit - vp->vp_Current) / vp->vp_Format, si->si_Length - done);
        const BYTE* at = vp->vp_Current;
        if (vp->vp_Format == 1)
            for (int64_t i = 0; i < n; ++i)
                to[done + i] = static_cast<float>(static_cast<int8_t>(at[i]));
        else if (vp->vp_Format == 2)
            for (int64_t i = 0; i < n; ++i)
            {
                int16_t v;
                std::memcpy(&v, at + 2 * i, 2);
                to[done + i] = v;
            }
        else
            std::memcpy(to + done, at, static_cast<size_t>(n) * 4);
        vp->vp_Current += n * vp->vp_Format;
        done += n;
        if (done < si->si_Length && !NextPage(vp))
            break;
    }
    if (vp->vp_Current >= vp->vp_Limit)
        vp->vp_Current -= vp->vp_Format;
    FreeVPointer(vp, __FILE__, __LINE__);
    return out;
}

// The first overview level as summarised from the audio's values, value by value: one entry per
// 128 frames and channel (a peak, or a maximum and a minimum), each bucket starting from 0 but
// mono 16-bit ones, which keep their true extremes.
std::vector<float> ExpectedFirstLevel(SampleInfo* audio)
{
    SampleInfo* level = audio->si_Linked;
    const std::vector<float> values = ReadValues(audio);
    const int32_t channels = level->si_Channels == 2 ? 2 : 1;
    const bool pairs = (audio->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    const int32_t size = audio->si_ValueSize;
    const bool trueExtremes = channels == 1 && size == 2;
    const auto cap = static_cast<float>(audio->si_MaxValue);
    std::vector<float> entries;
    const size_t whole = 128u * static_cast<size_t>(channels);
    for (size_t b = 0; b < values.size(); b += whole)
        for (int32_t c = 0; c < channels; ++c)
        {
            float mx = trueExtremes ? -32768.0f : 0.0f;
            float mn = trueExtremes ? 32767.0f : 0.0f;
            // Plain comparisons on the array: this runs over every value in the sanitizer build.
            const float* v = values.data();
            const size_t end = std::min(values.size(), b + whole);
            for (size_t i = b + static_cast<size_t>(c); i < end; i += static_cast<size_t>(channels))
            {
                mx = mx < v[i] ? v[i] : mx;
                mn = v[i] < mn ? v[i] : mn;
            }
            if (pairs)
            {
                entries.push_back(mx);
                entries.push_back(mn);
            }
            else if (channels == 2)
                entries.push_back(std::max(mx, std::min(-mn, cap)));
            else if (size == 1)
                entries.push_back(std::max(mx, -std::max(mn, -127.0f)));
            else if (size == 2)
                entries.push_back(mn == -32768.0f ? 32767.0f : std::max(mx, -mn));
            else
                entries.push_back(std::max(mx, -mn));
        }
    const bool toShort = size == 4 && level->si_ValueSize == 2;
    for (float& e : entries)
        if (toShort)
            e = std::clamp(std::trunc(e * 32767.0f), -32768.0f, 32767.0f);
    entries.resize(static_cast<size_t>(level->si_Length));
    return entries;
}

// The second level from the first: per 128 entries the largest value (the smallest for minima).
std::vector<float> ExpectedSecondLevel(SampleInfo* audio)
{
    SampleInfo* one = audio->si_Linked;
    SampleInfo* two = one->si_Linked;
    const std::vector<float> first = ReadTrack(one);
    const bool pairs = (audio->si_ProcFlags & SIP_MINMAX_PAIRS) != 0;
    const size_t entry = (one->si_Channels == 2 ? 2u : 1u) * (pairs ? 2u : 1u);
    std::vector<float> entries;
    for (size_t b = 0; b + entry <= first.size(); b += 128 * entry)
        for (size_t k = 0; k < entry; ++k)
        {
            float v = first[b + k];
            for (size_t i = b + entry + k; i < std::min(first.size(), b + 128 * entry); i += entry)
                v = pairs && (k & 1) ? std::min(v, first[i]) : std::max(v, first[i]);
            entries.push_back(v);
        }
    entries.resize(static_cast<size_t>(two->si_Length));
    return entries;
}

// Random values over a format's whole range, its ends included; floats with zeros of both signs
// and values that are not numbers, which the overview passes over.
void FillRandomWithOverview(SampleInfo* si, uint32_t seed)
{
    std::vector<float> values(static_cast<size_t>(si->si_Length));
    uint32_t x = seed * 2654435761u + 7;
    for (size_t i = 0; i < values.size(); ++i)
    {
        x = x * 1664525u + 1013904223u;
        const int32_t r = static_cast<int32_t>(x >> 16) - 32768;
        const uint32_t pick = (x >> 8) & 255;
        if (si->si_ValueSize == 1)
            values[i] = pick == 0 ? -128.0f : pick == 1 ? 127.0f : static_cast<float>(r >> 8) * ((i / 5000) % 3 == 0 ? 0.1f : 1.0f);
        else if (si->si_ValueSize == 2)
            values[i] = pick == 0 ? -32768.0f : pick == 1 ? 32767.0f : static_cast<float>(r / (1 + static_cast<int32_t>((i / 7000) % 5)));
        else
            values[i] = pick == 0 ? -0.0f : pick == 1 ? std::nanf("") : pick == 2 ? 0.0f : static_cast<float>(r) / 21000.0f;
        // Some runs of one value, so that whole buckets end up equal.
        if ((i / 300) % 17 == 3)
            values[i] = si->si_ValueSize == 4 ? -0.0f : 0.0f;
    }
    // Written through a pointer with derived access, so both levels start out right.
    VPointer* vp = CreateSamplePointer(si, 0, VP_WRITE | VP_DERIVED, __FILE__, __LINE__, 0);
    ASSERT_NE(vp, nullptr);
    size_t done = 0;
    while (done < values.size())
    {
        const auto n = std::min<size_t>(static_cast<size_t>((vp->vp_Limit - vp->vp_Current) / vp->vp_Format),
                                        values.size() - done);
        for (size_t i = 0; i < n; ++i)
        {
            const float v = values[done + i];
            if (vp->vp_Format == 1)
                vp->vp_Current[i] = static_cast<BYTE>(static_cast<int8_t>(v));
            else if (vp->vp_Format == 2)
            {
                const auto w = static_cast<int16_t>(v);
                std::memcpy(vp->vp_Current + 2 * i, &w, 2);
            }
            else
                std::memcpy(vp->vp_Current + 4 * i, &v, 4);
        }
        vp->vp_Current += n * static_cast<size_t>(vp->vp_Format);
        done += n;
        if (done < values.size() && !NextPage(vp))
            break;
    }
    if (vp->vp_Current >= vp->vp_Limit)
        vp->vp_Current -= vp->vp_Format;
    FreeVPointer(vp, __FILE__, __LINE__);
    BuildSecondOverviewLevel(si, 0, 0);
}

::testing::AssertionResult SameLevel(const std::vector<float>& expected, const std::vector<float>& actual)
{
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << actual.size() << " entries, expected " << expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::memcmp(&expected[i], &actual[i], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "entry " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult OverviewFollowsAudio(SampleInfo* si)
{
    if (!si->si_Linked || !si->si_Linked->si_Linked)
        return ::testing::AssertionFailure() << "no overview levels";
    if (auto one = SameLevel(ExpectedFirstLevel(si), ReadValues(si->si_Linked)); !one)
        return one << " (first level)";
    if (auto two = SameLevel(ExpectedSecondLevel(si), ReadTrack(si->si_Linked->si_Linked)); !two)
        return two << " (second level)";
    return ::testing::AssertionSuccess();
}

// Copies, tail moves and exchanges keep both overview levels equal to a summary of the audio
// they leave, on whole blocks (summarised as the values pass) and on the partial blocks at
// the edges of a span (summarised at the block change), for every format and channel layout,
// in memory and on disk.
// Every exchange of two memory samples goes over two threads while it lives.
struct SplitEveryExchange
{
    SplitEveryExchange() { SetSplitExchangeThresholdForTesting(1); }
    ~SplitEveryExchange() { SetSplitExchangeThresholdForTesting(0); }
};

// Level-1 entries that say nothing about the audio (an overview left behind by other data).
void StaleFirstLevel(SampleInfo* si)
{
    SampleInfo* level = si->si_Linked;
    VPointer* vp = CreateSamplePointer(level, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(vp, nullptr);
    for (int64_t i = 0; i < level->si_Length; ++i)
        WriteSampleRaw(vp, static_cast<float>(i % 3 == 0 ? 5 : 99));
    FreeVPointer(vp, __FILE__, __LINE__);
}

// One case per format and channel layout, so that a sharded run spreads them.
struct OverviewLayout
{
    int32_t bits;
    bool stereo;
    bool disk;
    bool peaks;   // one peak per bucket instead of a maximum and a minimum
    bool protect; // the left channel is put back from the file as the pointers leave a block
};

class SampleMoveLevels : public SampleMovesTest, public ::testing::WithParamInterface<OverviewLayout>
{
};

TEST_P(SampleMoveLevels, OverviewLevelsFollowEveryMove)
{
    static bool peaks = false;
    using Setting = decltype(halmora::model::Seams().getSetting);
    static Setting fallbackSetting = nullptr;
    struct Restore
    {
        Setting previous = halmora::model::Seams().getSetting;
        ~Restore() { halmora::model::Seams().getSetting = previous; }
    } const restore;
    fallbackSetting = restore.previous;
    halmora::model::Seams().getSetting = [](const char* key, int32_t fallback) {
        return std::strcmp(key, "DisableAsymmetricWaveform") == 0 ? (peaks ? 1 : 0) : fallbackSetting(key, fallback);
    };
    {
        const OverviewLayout& layout = GetParam();
        // Two and a quarter blocks of the store, whole buckets of 128 frames.
        const int64_t perBlock = PAGE_SIZE / FormatOfBits(layout.bits) / (layout.stereo ? 2 : 1);
        const int64_t kFrames = perBlock * 9 / 4;
        SCOPED_TRACE(std::to_string(layout.bits) + (layout.stereo ? " stereo" : " mono") + (layout.disk ? " disk" : "")
                     + (layout.peaks ? " peaks" : "") + (layout.protect ? " protected" : ""));
        peaks = layout.peaks;
        auto track = [&](const char* name) {
            ProjektInfo* p = MakeWave({"Levels", layout.bits, 1, layout.stereo, layout.disk}, kFrames,
                                      (name + std::to_string(made_++)).c_str());
            return p ? Tracks(p)[0] : nullptr;
        };
        SampleInfo* a = track("LevelsA");
        SampleInfo* b = track("LevelsB");
        ASSERT_TRUE(a && b);
        // Each step moves what the one before left.
        FillRandomWithOverview(a, 1);
        FillRandomWithOverview(b, 2);
        if (layout.protect)
        {
            WriteAllPagesForSI(nullptr, a, 0);
            WriteAllPagesForSI(nullptr, b, 0);
            a->si_ProcFlags |= SIP_PROTECT_LEFT;
            b->si_ProcFlags |= SIP_PROTECT_LEFT;
        }
        ASSERT_TRUE(OverviewFollowsAudio(a));
        const int64_t values = a->si_Length;
        const int64_t frame = layout.stereo ? 2 : 1;

        struct Step
        {
            const char* what;
            std::function<int32_t()> run;
        } const steps[] = {
            {"copy of everything", [&] { return CopySampleData(a, b, 0, 0, values, 21303, 0); }},
            {"copy at other offsets", [&] { return CopySampleData(a, b, 1000 * frame, 37 * frame, values, 21303, 0); }},
            {"tail move within a sample", [&] { return MoveSampleDataBackward(a, a, 0, perBlock / 3 * frame, values, 21374, 0); }},
            {"move to lower positions", [&] { return CopySampleData(a, a, perBlock / 3 * frame, 5 * frame, values, 21303, 0); }},
            {"tail move between samples", [&] { return MoveSampleDataBackward(b, a, 3 * frame, 0, values, 21374, 0); }},
            {"exchange of everything", [&] { return SwapSampleData(a, b, 0, 0, values); }},
            {"exchange at other offsets", [&] { return SwapSampleData(a, b, 1234 * frame, 77 * frame, values); }},
            {"exchange within a sample", [&] { return SwapSampleData(a, a, 0, values / 2, values / 2); }},
            // Split over two threads (memory samples; the others take the pointers). Off the grid
            // each thread sees whole blocks; on whole vectors values are summarised as they pass.
            {"split exchange off the grid", [&] {
                 const SplitEveryExchange split;
                 return SwapSampleData(a, b, 1234 * frame, 0, values);
             }},
            {"split exchange off the grid on whole vectors", [&] {
                 const SplitEveryExchange split;
                 return SwapSampleData(a, b, 1232 * frame, 16 * frame, values);
             }},
            // A pointer on a sample keeps the block memory where it is: the values move instead.
            {"split exchange of everything beside a pointer", [&] {
                 const SplitEveryExchange split;
                 VPointer* reader = CreateSamplePointer(b, values - 1, VP_READ, __FILE__, __LINE__, 0);
                 const int32_t done = SwapSampleData(a, b, 0, 0, values);
                 FreeVPointer(reader, __FILE__, __LINE__);
                 return done;
             }},
            // The old entries are never taken over: every entry is made from the values.
            {"split exchange of everything over stale entries", [&] {
                 StaleFirstLevel(a);
                 StaleFirstLevel(b);
                 const SplitEveryExchange split;
                 return SwapSampleData(a, b, 0, 0, values);
             }},
        };
        for (const Step& step : steps)
        {
            SCOPED_TRACE(step.what);
            const std::vector<float> beforeA = ReadValues(a);
            const std::vector<float> beforeB = ReadValues(b);
            ASSERT_EQ(step.run(), 1);
            const std::string what = step.what;
            if ((what == "exchange of everything" || what == "split exchange of everything over stale entries"
                 || what == "split exchange of everything beside a pointer")
                && !layout.protect)
            {
                // Memory samples exchange whole blocks by their memory: the values must follow.
                EXPECT_TRUE(SameLevel(beforeB, ReadValues(a)));
                EXPECT_TRUE(SameLevel(beforeA, ReadValues(b)));
            }
            EXPECT_TRUE(OverviewFollowsAudio(a));
            EXPECT_TRUE(OverviewFollowsAudio(b));
        }
        EXPECT_EQ((a->si_ProcFlags & SIP_MINMAX_PAIRS) == 0, layout.peaks);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SampleMoveLevels,
                         ::testing::Values(OverviewLayout{8, false, false, false, false},
                                           OverviewLayout{8, true, false, false, false},
                                           OverviewLayout{16, false, false, false, false},
                                           OverviewLayout{16, true, false, false, false},
                                           OverviewLayout{32, false, false, false, false},
                                           OverviewLayout{32, true, false, false, false},
                                           OverviewLayout{16, true, true, false, false},
                                           OverviewLayout{16, true, true, false, true},
                                           OverviewLayout{8, false, false, true, false},
                                           OverviewLayout{16, false, false, true, false},
                                           OverviewLayout{32, false, false, true, false},
                                           OverviewLayout{16, true, false, true, false}),
                         [](const ::testing::TestParamInfo<OverviewLayout>& info) {
                             const OverviewLayout& l = info.param;
                             return "Bits" + std::to_string(l.bits) + (l.stereo ? "Stereo" : "Mono")
                                    + (l.disk ? "Disk" : "") + (l.peaks ? "Peaks" : "") + (l.protect ? "Protected" : "");
                         });

// The undo and redo of an effect on most of a long memory project, off the block grid: the
// exchange runs on two threads, and the project and its undo project keep both levels.
TEST_F(SampleMovesTest, UndoAndRedoOfALongEffectExchangeOnTwoThreads)
{
    constexpr int64_t kFrames = 400000;
    constexpr int64_t kStart = 1000;
    constexpr int64_t kEnd = kStart + 128 * 3040; // whole buckets in the undo project
    ProjektInfo* p = MakeWave({"Split", 16, 1, true, false}, kFrames, "Split");
    ASSERT_NE(p, nullptr);
    SampleInfo* track = Tracks(p)[0];
    FillRandomWithOverview(track, 7);
    const std::vector<float> before = ReadValues(track);
    ProjektInfo* undo = CreateUndoStep(p, kStart, kEnd, kStart, kEnd, kUndoKindEffect, 15, 0);
    ASSERT_NE(undo, nullptr);
    FillRandomWithOverview(track, 8);
    const std::vector<float> after = ReadValues(track);
    std::vector<float> undone = after;
    std::copy(before.begin() + 2 * kStart, before.begin() + 2 * kEnd, undone.begin() + 2 * kStart);

    const SplitEveryExchange split;
    ASSERT_EQ(UndoLastStep(p, 1), 1);
    EXPECT_TRUE(SameLevel(undone, ReadValues(track)));
    EXPECT_TRUE(OverviewFollowsAudio(track));
    EXPECT_TRUE(OverviewFollowsAudio(Tracks(undo)[0]));
    ASSERT_EQ(RedoLastStep(p, 1), 1);
    EXPECT_TRUE(SameLevel(after, ReadValues(track)));
    EXPECT_TRUE(OverviewFollowsAudio(track));
    EXPECT_TRUE(OverviewFollowsAudio(Tracks(undo)[0]));
}

int g_movesEscapeCalls = 0;
// Escape as the window layer reports it: down at the second look.
SHORT MovesEscapeOnSecondTest(int vk)
{
    return vk == 0x1B && ++g_movesEscapeCalls == 2 ? static_cast<SHORT>(0x8000) : 0;
}

TEST_F(SampleMovesTest, EscapeStopsALongCopyAndClearsTheNotCancelledFlag)
{
    SampleInfo* from = Track(16, 600000);
    SampleInfo* to = Track(16, 600000);
    ASSERT_TRUE(from && to);
    FillRandomWithOverview(from, 5);
    FillRandomWithOverview(to, 6);
    g_movesEscapeCalls = 0;
    const halmora::msg::WindowLayerHooks previousKeys = halmora::msg::WindowLayer();
    halmora::msg::WindowLayerHooks keys = previousKeys;
    keys.asyncKeyState = MovesEscapeOnSecondTest;
    halmora::msg::SetWindowLayerHooks(keys);
    EXPECT_EQ(CopySampleData(from, to, 0, 0, 600000, 21303, 1), 0);
    EXPECT_FALSE(SampleContinueFlag());
    // The block the copy was in when it stopped is summarised as it was left.
    EXPECT_TRUE(OverviewFollowsAudio(to));
    // Not cancellable: the key is not looked at.
    SetEditNotCancelled(true);
    g_movesEscapeCalls = 0;
    EXPECT_EQ(CopySampleData(from, to, 0, 0, 600000, 21303, 0), 1);
    EXPECT_EQ(g_movesEscapeCalls, 0);
    halmora::msg::SetWindowLayerHooks(previousKeys);
}
} // namespace
} // namespace edittest
