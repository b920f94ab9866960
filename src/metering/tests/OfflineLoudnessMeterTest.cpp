#include "LoudnessSignals.h"
#include "LoudnessWaveFile.h"
#include "metering/OfflineLoudnessMeter.h"

#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>

namespace halmora
{
namespace
{
using loudnesstest::SineSequence;

TEST(OfflineLoudnessMeter, ChannelWeightsByLayout)
{
    constexpr double S = 1.41;
    struct Case
    {
        int32_t channels;
        int32_t type;
        bool has;
        std::vector<double> weights;
    };
    const std::vector<Case> cases = {
        {2, 0, false, {}},
        {4, 3, true, {1, 1, S, S}},
        {5, 0, true, {1, 1, 1, S, S}},
        {6, 2, true, {1, 1, 1, 0, S, S}},
        {7, 1, true, {1, 1, 1, S, S, 0, 0}},
        {7, 2, true, {0, 0, 0, 0, 0, 1, 1}},
        {7, 3, true, {0, 0, 1, 1, 1, S, S}},
        {8, 0, true, {1, 1, 1, 0, S, S, 0, 0}},
        {8, 2, true, {0, 0, 0, 0, 0, 0, 1, 1}},
        {8, 3, true, {0, 0, 1, 1, 1, 0, S, S}},
        {8, 4, true, {1, 1, 0, 0, 0, 0, 0, 0}},
        {8, 5, false, {}},
        {8, -1, false, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<double> w;
        EXPECT_EQ(LoudnessChannelWeights(c.channels, c.type, &w), c.has) << c.channels << "/" << c.type;
        if (c.has)
            EXPECT_EQ(w, c.weights) << c.channels << "/" << c.type;
    }
}

TEST(OfflineLoudnessMeter, WeightsDecideWhichChannelsCount)
{
    const int32_t rate = 48000;
    // A tone only on the fourth channel of 5.1 (the LFE) is not measured.
    {
        const LoudnessResults r =
            loudnesstest::MeasureFrames(SineSequence(rate, {{5, -20}}, {-200, -200, -200, 0, -200, -200}), rate, 6);
        EXPECT_LT(PowerToLufs(r.integrated), -70.0);
    }
    // Eight channels of type 2 measure only the last pair: a tone elsewhere does not count.
    {
        const LoudnessResults r =
            loudnesstest::MeasureFrames(SineSequence(rate, {{5, -23}}, {0, 0, 0, 0, 0, 0, 0, 0}), rate, 8, 2);
        EXPECT_NEAR(PowerToLufs(r.integrated), -23.0, 0.1);
    }
}

TEST(OfflineLoudnessMeter, PreparesNamesAndFeedsBlocks)
{
    OfflineLoudnessMeter idle;
    idle.PushInterleaved(std::vector<float>(100).data(), 50); // unprepared: ignored
    EXPECT_EQ(idle.Results().framesMeasured, 0);
    EXPECT_FALSE(idle.MeasureAtRate(48000, -1, 0));
    EXPECT_FALSE(idle.MeasureAtRate(5, 2, 0)); // a block length of 0

    OfflineLoudnessMeter meter;
    EXPECT_FALSE(meter.Measure(nullptr, 2, 0)); // prepared, but without a project
    EXPECT_EQ(meter.ChannelCount(), 2);
    EXPECT_EQ(meter.BlockLength(), 4800);
    ASSERT_EQ(meter.Results().channels.size(), 2u);
    EXPECT_EQ(meter.Results().channels[0].name, "L");
    EXPECT_EQ(meter.Results().channels[1].name, "R");
    EXPECT_TRUE(meter.Params().keepBlockList);

    // Ten seconds in planar form: the same as interleaved, and 100 blocks 100 ms apart.
    const std::vector<float> frames = loudnesstest::Programme(48000, 2, 10.0, 11);
    std::vector<float> left, right;
    for (size_t i = 0; i < frames.size(); i += 2)
    {
        left.push_back(frames[i]);
        right.push_back(frames[i + 1]);
    }
    meter.PushChannels({left.data(), right.data()}, static_cast<int32_t>(left.size()), 1);
    meter.Flush();
    const LoudnessResults interleaved = loudnesstest::MeasureFrames(frames, 48000, 2);
    EXPECT_EQ(meter.Results().framesMeasured, 48000 * 10);
    EXPECT_FLOAT_EQ(meter.Results().integrated, interleaved.integrated);
    EXPECT_FLOAT_EQ(meter.Results().truePeakMax, interleaved.truePeakMax);
    const auto& blocks = meter.Results().blocks;
    ASSERT_EQ(blocks.size(), 100u);
    for (size_t i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(blocks[i].position, static_cast<int64_t>(i + 1) * 4800);
    EXPECT_GT(blocks.back().shortTerm, 0.0);
    EXPECT_GT(blocks.back().oneSecond, 0.0);
}

BroadcastRecord BextWith(int16_t i, int16_t lra, int16_t tp, int16_t m, int16_t s)
{
    BroadcastRecord b{};
    b.Version = 2;
    b.LoudnessValue = i;
    b.LoudnessRange = lra;
    b.MaxTruePeakLevel = tp;
    b.MaxMomentaryLoudness = m;
    b.MaxShortTermLoudness = s;
    return b;
}

TEST(OfflineLoudnessMeter, BextFieldsRoundAndClamp)
{
    LoudnessResults r;
    r.integrated = static_cast<float>(LufsToPower(-23.456));
    r.range = static_cast<float>(std::pow(10.0, 7.25 / 20.0));
    r.truePeakMax = 0.0f; // silence
    r.momentaryMax = static_cast<float>(LufsToPower(-18.0));
    r.shortTermMax = static_cast<float>(LufsToPower(150.0)); // beyond the field
    BroadcastRecord b{};
    StoreBextLoudness(&b, r);
    EXPECT_EQ(b.LoudnessValue, -2346);
    EXPECT_EQ(b.LoudnessRange, 725);
    EXPECT_EQ(b.MaxTruePeakLevel, -9999);
    EXPECT_EQ(b.MaxMomentaryLoudness, -1800);
    EXPECT_EQ(b.MaxShortTermLoudness, 9999);

    LoudnessResults back;
    ASSERT_TRUE(LoadBextLoudness(b, &back));
    EXPECT_NEAR(PowerToLufs(back.integrated), -23.46, 1e-4);
    EXPECT_NEAR(AmplitudeToDb(back.range), 7.25, 1e-4);
    EXPECT_NEAR(AmplitudeToDb(back.truePeakMax), -99.99, 1e-3);
    EXPECT_FALSE(LoadBextLoudness(BroadcastRecord{}, &back));

    std::string text;
    FormatBextLoudnessText(&text, BextWith(-2349, 725, -105, -1800, -2012), false);
    EXPECT_EQ(text, "I: -23.5 LUFS,\tLRA: 7.3 LU,\tTPmax: -1.1 dBTP,\tMmax: -18.0 LUFS,\tSmax: -20.1 LUFS");
    FormatBextLoudnessText(&text, BextWith(-2349, 725, -105, -1800, -2012), true);
    EXPECT_EQ(text, "I: -23.5 LUFS, LRA: 7.3 LU, \r\nTPmax: -1.1 dBTP, Mmax: -18.0 LUFS, Smax: -20.1 LUFS");
}

std::string MediaInfoField(const std::string& path, const char* field)
{
    const std::string command = "mediainfo --Full '" + path + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    std::smatch m;
    if (!std::regex_search(out, m, std::regex(std::string(field) + R"(\s*:\s*(\S+))")))
        return "(missing)";
    return m[1].str();
}

TEST(OfflineLoudnessMeter, BextFieldsReadByMediainfo)
{
    const int32_t rate = 48000;
    const std::vector<float> frames = loudnesstest::Programme(rate, 2, 8.0, 5);
    const LoudnessResults r = loudnesstest::MeasureFrames(frames, rate, 2);
    BroadcastRecord b{};
    b.Version = 2;
    StoreBextLoudness(&b, r);
    const std::string path = testing::TempDir() + "/loudness_bext_" + std::to_string(::getpid()) + ".wav";
    ASSERT_TRUE(loudnesstest::WriteFloatWave(path, frames, rate, 2, &b));
    const auto hundredths = [](SHORT v)
    {
        char s[32];
        std::snprintf(s, sizeof s, "%.2f", v / 100.0);
        return std::string(s);
    };
    EXPECT_EQ(MediaInfoField(path, "LoudnessValue"), hundredths(b.LoudnessValue));
    EXPECT_EQ(MediaInfoField(path, "LoudnessRange"), hundredths(b.LoudnessRange));
    EXPECT_EQ(MediaInfoField(path, "MaxTruePeakLevel"), hundredths(b.MaxTruePeakLevel));
    EXPECT_EQ(MediaInfoField(path, "MaxMomentaryLoudness"), hundredths(b.MaxMomentaryLoudness));
    EXPECT_EQ(MediaInfoField(path, "MaxShortTermLoudness"), hundredths(b.MaxShortTermLoudness));
    std::remove(path.c_str());
}
} // namespace
} // namespace halmora
