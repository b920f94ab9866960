// Agreement with two outside loudness meters on programme-like stereo and 5.1 material:
// libebur128 (the same modes: integrated, range, true peak) and ffmpeg's ebur128 filter.
#include "LoudnessSignals.h"
#include "LoudnessWaveFile.h"

#include <unistd.h>
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

namespace halmora
{
namespace
{
struct Reference
{
    double lufs = 0.0;
    double lra = 0.0;
    double truePeakDb = -1000.0;
};

Reference MeasureWithLibebur128(const std::vector<float>& frames, int32_t rate, int32_t channels)
{
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> st(
        ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    if (channels == 6)
    {
        // L R C LFE Ls Rs
        ebur128_set_channel(st.get(), 3, EBUR128_UNUSED);
        ebur128_set_channel(st.get(), 4, EBUR128_LEFT_SURROUND);
        ebur128_set_channel(st.get(), 5, EBUR128_RIGHT_SURROUND);
    }
    ebur128_add_frames_float(st.get(), frames.data(), frames.size() / static_cast<size_t>(channels));
    Reference r;
    ebur128_loudness_global(st.get(), &r.lufs);
    ebur128_loudness_range(st.get(), &r.lra);
    for (int32_t c = 0; c < channels; ++c)
    {
        double peak = 0.0;
        ebur128_true_peak(st.get(), static_cast<unsigned>(c), &peak);
        r.truePeakDb = std::max(r.truePeakDb, AmplitudeToDb(peak));
    }
    return r;
}

TEST(LoudnessReference, AgreesWithLibebur128OnProgrammeMaterial)
{
    struct Case
    {
        int32_t rate;
        int32_t channels;
        uint32_t seed;
    };
    for (const Case c : {Case{48000, 2, 1}, Case{44100, 2, 2}, Case{48000, 6, 3}})
    {
        SCOPED_TRACE(c.channels);
        SCOPED_TRACE(c.rate);
        const std::vector<float> frames = loudnesstest::Programme(c.rate, c.channels, 20.0, c.seed);
        const Reference ref = MeasureWithLibebur128(frames, c.rate, c.channels);
        const LoudnessResults ours = loudnesstest::MeasureFrames(frames, c.rate, c.channels);
        EXPECT_NEAR(PowerToLufs(ours.integrated), ref.lufs, 0.1);
        EXPECT_NEAR(AmplitudeToDb(ours.range), ref.lra, 0.1);
        EXPECT_NEAR(AmplitudeToDb(ours.truePeakMax), ref.truePeakDb, 0.1);
    }
}

std::string RunCommand(const std::string& command)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        out += buffer;
    return out;
}

double SummaryValue(const std::string& text, const char* pattern)
{
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern)))
        return -1e9;
    return std::stod(m[1].str());
}

TEST(LoudnessReference, AgreesWithFfmpegOnProgrammeMaterial)
{
    const int32_t rate = 48000;
    for (const int32_t channels : {2, 6})
    {
        SCOPED_TRACE(channels);
        const std::vector<float> frames = loudnesstest::Programme(rate, channels, 24.0, 7 + channels);
        const std::string path = testing::TempDir() + "/loudness_reference_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(channels) + ".wav";
        ASSERT_TRUE(loudnesstest::WriteFloatWave(path, frames, rate, channels, nullptr));
        // ffmpeg reads a 6-channel float wave as 5.1 (L R C LFE Ls Rs).
        const std::string out =
            RunCommand("ffmpeg -hide_banner -nostats -i '" + path + "' -af ebur128=peak=true -f null - 2>&1");
        std::remove(path.c_str());
        const auto summary = out.find("Summary:");
        ASSERT_NE(summary, std::string::npos) << out;
        const std::string s = out.substr(summary);
        const LoudnessResults ours = loudnesstest::MeasureFrames(frames, rate, channels);
        // ffmpeg prints tenths: allow their rounding on top of the 0.1 agreement. Its range takes
        // a short-term value every 100 ms (ours every second, as the other reference does) and
        // bins them in tenths of an LU: another 0.1 LU apart on changing material.
        EXPECT_NEAR(PowerToLufs(ours.integrated), SummaryValue(s, R"(I:\s+(-?[0-9.]+) LUFS)"), 0.15);
        EXPECT_NEAR(AmplitudeToDb(ours.range), SummaryValue(s, R"(LRA:\s+(-?[0-9.]+) LU)"), 0.25);
        EXPECT_NEAR(AmplitudeToDb(ours.truePeakMax), SummaryValue(s, R"(Peak:\s+(-?[0-9.]+) dBFS)"), 0.15);
    }
}
} // namespace
} // namespace halmora
