#include "dsp/DspFFT.h"
#include "metering/VisuAnalFft.h"
#include "metering/VisuDataEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace halmora
{
namespace
{
class VisuAnalFftTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { DspFFTPool_Init(); }
    static void TearDownTestSuite() { DspFFTPool_Release(); }

    static constexpr int32_t kRate = 48000;
    static constexpr int32_t kSize = 2048;
    CVisuDataEngine engine{2};
    VisuAnalFft* fft = nullptr;
    VisuSettings settings;
    int64_t position = 0;

    void SetUp() override
    {
        engine.SetRingFormat(0, 2);
        fft = new VisuAnalFft(&engine);
        fft->SetSampleRate(kRate);
        fft->Configure(VISU_ANA_CONTINUOUS, kSize, 8, 1);
        engine.RegisterAnalyzer(fft, 0);
        settings.lOsciFftSmoothingId = 2; // Hann
    }
    // Stereo frames fed in device-sized blocks.
    void Feed(const std::vector<float>& frames)
    {
        for (size_t at = 0; at < frames.size() / 2; at += 1024)
        {
            const auto n = static_cast<int32_t>(std::min<size_t>(1024, frames.size() / 2 - at));
            engine.Feed(false, false, frames.data() + 2 * at, kVisuFormatFloat, 2, n, 0, n, 0, position);
            position += n;
        }
    }
    static std::vector<float> Stereo(int32_t frames, double left, double right, double frequency = 1000.0,
                                     double dc = 0.0)
    {
        std::vector<float> v;
        for (int32_t i = 0; i < frames; ++i)
        {
            const double s = std::sin(2 * M_PI * frequency * i / kRate);
            v.push_back(static_cast<float>(dc + left * s));
            v.push_back(static_cast<float>(dc + right * s));
        }
        return v;
    }
    // One refresh in raw mode: the averaged spectrum, empty when nothing came.
    std::vector<float> RawSpectrum()
    {
        std::vector<float> out(kSize / 2 + 1, -1.0f);
        VisuAnalysisRequest request;
        request.settings = &settings;
        request.spectrumOut = out.data();
        request.spectrumLength = static_cast<int32_t>(out.size());
        if (!fft->Analyze() || !fft->GetResults(&request))
            return {};
        return out;
    }
};

TEST_F(VisuAnalFftTest, RawSpectrumPeaksAtTheToneAndSideOfEqualChannelsIsSilent)
{
    // The settings reach the analyser through the first refresh.
    Feed(Stereo(kSize + 1, 0.5, 0.5));
    std::vector<float> spectrum = RawSpectrum();
    ASSERT_FALSE(spectrum.empty());
    const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
    EXPECT_TRUE(peak == 42 || peak == 43) << peak; // 1 kHz at 23.4 Hz a bin
    // Hann: a 0.5 sine's peak bin reads about 0.5 / 4 (a quarter of its amplitude at most).
    EXPECT_GT(spectrum[static_cast<size_t>(peak)], 0.08f);

    settings.OsciFlags = 3 << 8; // side
    VisuAnalysisRequest take;
    take.settings = &settings;
    fft->GetResults(&take);
    Feed(Stereo(kSize, 0.5, 0.5));
    spectrum = RawSpectrum();
    ASSERT_FALSE(spectrum.empty());
    EXPECT_EQ(*std::max_element(spectrum.begin(), spectrum.end()), 0.0f);

    // Nothing complete since the last refresh: false, the painter keeps its picture.
    EXPECT_TRUE(RawSpectrum().empty());
}

TEST_F(VisuAnalFftTest, OverlappingBlocksAreAveragedAndAnIncompleteOneWaits)
{
    settings.lOsciFftOverlap = 50;
    VisuAnalysisRequest take;
    take.settings = &settings;
    fft->GetResults(&take); // the overlap reaches the reader
    Feed(Stereo(4096 + 1, 0.5, 0.5));
    ASSERT_FALSE(RawSpectrum().empty());
    EXPECT_GE(fft->History().m_nFilled, 3);
    // 1000 more frames do not make a block; 1100 after them do.
    Feed(Stereo(1000, 0.5, 0.5));
    EXPECT_TRUE(RawSpectrum().empty());
    Feed(Stereo(1100, 0.5, 0.5));
    EXPECT_FALSE(RawSpectrum().empty());
}

TEST_F(VisuAnalFftTest, LargeDcIsDiscardedAndUnknownWindowsMeasureUnweighted)
{
    Feed(Stereo(kSize + 1, 0.0, 0.0, 1000.0, 30.0));
    EXPECT_TRUE(RawSpectrum().empty());

    fft->SetViewSettings(0, 7); // a window choice that does not exist
    fft->Configure(VISU_ANA_CONTINUOUS, kSize, 8, 1);
    for (const float w : fft->Window())
        ASSERT_EQ(w, 1.0f);
}

TEST_F(VisuAnalFftTest, BandsNarrowerThanABinTakeTheLevelBelowOrAreInterpolated)
{
    const std::vector<float> edges = {25, 30, 35, 60, 100, 1000, 5000, 24000};
    std::vector<VisuMeterValues> values(edges.size());
    const auto bands = [&](int32_t flags) {
        settings.OsciFlags = 0x10 | flags;
        VisuAnalysisRequest request;
        request.settings = &settings;
        request.meterValues = values.data();
        request.meterCount = static_cast<int32_t>(values.size());
        request.bandEdges = edges.data();
        request.sampleRate = kRate;
        fft->GetResults(&request); // takes the settings
        Feed(Stereo(kSize + 1, 0.5, 0.5, 40.0));
        EXPECT_TRUE(fft->Analyze());
        EXPECT_TRUE(fft->GetResults(&request));
        return fft->Bands();
    };
    std::vector<VisuAnalFft::BandState> b = bands(0);
    EXPECT_GT(b[0].level, 0.0f);
    EXPECT_EQ(b[1].level, b[0].level);
    EXPECT_EQ(b[2].level, b[0].level);
    EXPECT_EQ(b[1].group, b[0].group);
    EXPECT_EQ(b[2].group, b[0].group);
    EXPECT_GT(b[3].group, b[0].group);

    b = bands(0x400000);
    EXPECT_NE(b[1].group, b[0].group);
    EXPECT_NE(b[2].group, b[1].group);
    // Interpolated between the band closed at 23.4 Hz and the one closed after them.
    const float low = b[0].level, high = b[3].level;
    EXPECT_NEAR(b[1].level, low + (high - low) / 3, 1e-6f);
    EXPECT_NEAR(b[2].level, low + 2 * (high - low) / 3, 1e-6f);
}
} // namespace
} // namespace halmora
