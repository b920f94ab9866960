#include "dsp/DspFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace halmora
{
namespace
{
// Runs a Python snippet with scipy and returns its standard output.
std::string RunPython(const std::string& script)
{
    const std::string path = ::testing::TempDir() + "/dsp_scipy_reference.py";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file)
        return {};
    std::fputs(script.c_str(), file);
    std::fclose(file);
    FILE* pipe = popen((std::string(HALMORA_PYTHON) + " " + path + " 2>&1").c_str(), "r");
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::vector<double> Numbers(std::istringstream& line)
{
    std::vector<double> v;
    for (double x; line >> x;)
        v.push_back(x);
    return v;
}

std::vector<float> TestSignal(int32_t n)
{
    std::vector<float> x(static_cast<size_t>(n));
    uint32_t seed = 17;
    for (float& v : x)
    {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(static_cast<int32_t>(seed >> 8) - (1 << 23)) / (1 << 23);
    }
    return x;
}

// Designs of orders 1..8, low- and high-pass, against scipy.signal.butter; the float taps
// filtered through the direct-form object against scipy.signal.lfilter with the same taps.
TEST(DspFilters, ButterworthDesignAndFilteringEqualScipy)
{
    const double frequency = 0.1; // of the sample rate
    const int32_t length = 2000;
    const std::vector<float> x = TestSignal(length);
    std::ostringstream script;
    script.precision(17);
    script << "import numpy as np\nfrom scipy import signal\nx = np.array([";
    for (const float v : x)
        script << static_cast<double>(v) << ",";
    script << "])\n";
    for (int32_t order = 1; order <= 8; ++order)
        for (const char* kind : {"low", "high"})
            script << "b, a = signal.butter(" << order << ", " << 2 * frequency << ", '" << kind << "')\n"
                   << "print('B', *['%.17g' % v for v in b])\nprint('A', *['%.17g' % v for v in a])\n";
    const std::string text = script.str();
    // lfilter of every design with the float taps the object uses.
    std::ostringstream filterScript;
    filterScript.precision(17);
    for (int32_t order = 1; order <= 8; ++order)
        for (const char* kind : {"low", "high"})
        {
            std::vector<float> taps(static_cast<size_t>(2 * order + 2));
            (std::string(kind) == "low" ? DspDesignLowpass : DspDesignHighpass)(frequency, order, taps.data());
            filterScript << "bt = np.array([";
            for (int32_t j = 0; j <= order; ++j)
                filterScript << static_cast<double>(taps[static_cast<size_t>(j)]) << ",";
            filterScript << "])\nat = np.array([";
            for (int32_t j = 0; j <= order; ++j)
                filterScript << static_cast<double>(taps[static_cast<size_t>(order + 1 + j)]) << ",";
            filterScript << "])\nprint('Y', *['%.9g' % v for v in signal.lfilter(bt, at, x)])\n";
        }
    const std::string out = RunPython(text + filterScript.str());
    ASSERT_NE(out.find('B'), std::string::npos) << out;
    std::istringstream lines(out);
    std::vector<std::vector<double>> bs, as, ys;
    for (std::string line; std::getline(lines, line);)
    {
        std::istringstream in(line.substr(2));
        (line[0] == 'B' ? bs : line[0] == 'A' ? as : ys).push_back(Numbers(in));
    }
    ASSERT_EQ(bs.size(), 16u) << out;
    ASSERT_EQ(ys.size(), 16u) << out;
    size_t index = 0;
    for (int32_t order = 1; order <= 8; ++order)
        for (const bool high : {false, true})
        {
            std::vector<double> b(static_cast<size_t>(order) + 1), a(static_cast<size_t>(order) + 1);
            ASSERT_TRUE(DspDesignButterworth(frequency, order, high, b.data(), a.data()));
            for (int32_t j = 0; j <= order; ++j)
            {
                EXPECT_NEAR(b[static_cast<size_t>(j)], bs[index][static_cast<size_t>(j)], 1e-6) << order << high << j;
                EXPECT_NEAR(a[static_cast<size_t>(j)], as[index][static_cast<size_t>(j)], 1e-6) << order << high << j;
            }
            std::vector<float> taps(static_cast<size_t>(2 * order + 2));
            (high ? DspDesignHighpass : DspDesignLowpass)(frequency, order, taps.data());
            DspIIR iir;
            ASSERT_EQ(DspIIR_InitDirect(&iir, order, taps.data()), kDspStsNoErr);
            std::vector<float> y = x;
            DspIIR_Process(&iir, y.data(), length);
            for (int32_t i = 0; i < length; ++i)
                ASSERT_NEAR(y[static_cast<size_t>(i)], ys[index][static_cast<size_t>(i)], 1e-4) << order << high << i;
            ++index;
        }
}

TEST(DspFilters, FiltersWithoutTapsPassTheSignal)
{
    const std::vector<float> x = TestSignal(300);
    DspIIR direct, biquads;
    DspIIR_InitDirect(&direct, 4, nullptr);
    DspIIR_InitBiquads(&biquads, 3, nullptr);
    EXPECT_EQ(direct.tapLength, 10);
    EXPECT_EQ(biquads.tapLength, 18);
    std::vector<float> a = x, b = x;
    DspIIR_Process(&direct, a.data(), 300);
    DspIIR_ProcessTo(&biquads, x.data(), b.data(), 300);
    EXPECT_EQ(a, x);
    EXPECT_EQ(b, x);
    DspIIR_Free(&direct);
    DspIIR_Free(&direct);
    EXPECT_EQ(direct.status, kDspStsNullPtrErr);
    EXPECT_EQ(direct.taps, nullptr);
}

// New taps with reset restart from silence; without reset the delay line carries on.
TEST(DspFilters, SetTapsResetsTheDelayLineOnlyWhenAsked)
{
    float taps[6] = {0.5f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f}; // y = (x[n] + x[n-1]) / 2
    DspIIR iir;
    DspIIR_InitBiquads(&iir, 1, taps);
    float block[2] = {1.0f, 0.0f};
    DspIIR_Process(&iir, block, 1);
    DspIIR_SetTaps(&iir, taps, false);
    DspIIR_Process(&iir, block + 1, 1);
    EXPECT_FLOAT_EQ(block[1], 0.5f);
    float again[2] = {1.0f, 0.0f};
    DspIIR_Process(&iir, again, 1);
    DspIIR_SetTaps(&iir, taps, true);
    DspIIR_Process(&iir, again + 1, 1);
    EXPECT_FLOAT_EQ(again[1], 0.0f);
    EXPECT_GT(DspIIR_DelayPeak(&iir), -1.0);
}

TEST(DspFilters, FirFoldsTheTapsOverThePastInputs)
{
    const float taps[3] = {1.0f, 2.0f, 3.0f};
    DspFIR fir;
    DspFIR_Init(&fir, taps, 3, nullptr);
    float x[5] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    DspFIR_Process(&fir, x, 3);
    DspFIR_Process(&fir, x + 3, 2);
    const float expected[5] = {1.0f, 2.0f, 3.0f, 1.0f, 2.0f};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(x[i], expected[i]) << i;
}

TEST(DspFilters, PeaksDecibelsAndVectorRoutines)
{
    float value = 0.0f;
    int32_t index = -1;
    const float tie[2] = {0.5f, -0.5f};
    DspAbsPeak(tie, 2, &value, &index);
    EXPECT_EQ(value, 0.5f);
    EXPECT_EQ(index, 0);
    const float low[2] = {0.2f, -0.7f};
    DspAbsPeak(low, 2, &value, &index);
    EXPECT_EQ(value, -0.7f);
    EXPECT_EQ(index, 1);

    float levels[2] = {1.0f, 10.0f};
    DspToDecibels(levels, 2, 20.0f);
    EXPECT_NEAR(levels[0], 0.0f, 1e-6);
    EXPECT_NEAR(levels[1], 20.0f, 1e-5);

    const int16_t a[2] = {30000, -30000};
    int16_t b[2] = {10000, -10000};
    DspAdd16(a, b, 2);
    EXPECT_EQ(b[0], 32767);
    EXPECT_EQ(b[1], -32768);

    const float s1[3] = {1.0f, 2.0f, 3.0f};
    const float s2[4] = {0.0f, 1.0f, 0.0f, 0.0f};
    float r[3] = {};
    DspCrossCorr(s1, 3, s2, 4, r, 3, -1); // lags -1, 0, 1
    EXPECT_FLOAT_EQ(r[0], 3.0f);
    EXPECT_FLOAT_EQ(r[1], 2.0f);
    EXPECT_FLOAT_EQ(r[2], 1.0f);
    float mean = 0.0f;
    EXPECT_EQ(DspMean(s1, 3, &mean), kDspStsNoErr);
    EXPECT_FLOAT_EQ(mean, 2.0f);
    EXPECT_EQ(DspMean(s1, 0, &mean), kDspStsSizeErr);
}
} // namespace
} // namespace halmora
