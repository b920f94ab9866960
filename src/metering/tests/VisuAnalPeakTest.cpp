#include "metering/VisuAnalPeak.h"
#include "metering/VisuDataEngine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace halmora
{
namespace
{
uint32_t g_peakClock = 0;
uint32_t PeakTestClock() { return g_peakClock; }

// A recording engine feeding a peak analyser set up as the peak meter view sets it up.
struct PeakRig
{
    static constexpr int32_t kRate = 48000;
    CVisuDataEngine engine{2};
    VisuAnalPeak* analyser;
    VisuSettings settings;
    VisuMeterValues values[2];
    int64_t position = 0;

    explicit PeakRig(const PeakmeterAnalyzerParas& params = {}, bool surround = false)
    {
        engine.SetRingFormat(0, 2);
        analyser = surround ? new VisuAnalSurround(&engine) : new VisuAnalPeak(&engine);
        analyser->SetClock(&PeakTestClock);
        if (!surround) // the surround view never passes parameters
            analyser->SetPeakParams(&params);
        analyser->SetSampleRate(kRate);
        analyser->SetPeakFormat(VISU_ANA_CONTINUOUS, kRate / 10, 2);
        engine.RegisterAnalyzer(analyser, 0);
        analyser->Prepare(1);
    }
    // Feeds the frames (the same on both channels) and refreshes as a painter does.
    void Feed(const std::vector<float>& mono)
    {
        std::vector<float> frames;
        for (const float v : mono)
        {
            frames.push_back(v);
            frames.push_back(v);
        }
        // In blocks of the device's size: a longer block would first need a larger scratch buffer.
        for (size_t at = 0; at < mono.size(); at += 4800)
        {
            const auto n = static_cast<int32_t>(std::min<size_t>(4800, mono.size() - at));
            engine.Feed(false, false, frames.data() + 2 * at, kVisuFormatFloat, 2, n, 0, n, 0, position);
            position += n;
            Refresh();
        }
    }
    bool Refresh()
    {
        VisuAnalysisRequest request;
        request.settings = &settings;
        request.meterValues = values;
        request.meterCount = 2;
        analyser->Analyze();
        return analyser->GetResults(&request);
    }
};

std::vector<float> Sine(double seconds, double amplitude, double frequency = 1000.0, int32_t rate = 48000)
{
    std::vector<float> v(static_cast<size_t>(seconds * rate));
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate));
    return v;
}

TEST(VisuAnalPeak, FullScaleSineReadsOneAndItsRmsWithTheIecOffset)
{
    g_peakClock = 1000;
    PeakRig rig;
    rig.Feed(Sine(8, 1.0));
    EXPECT_NEAR(rig.values[0].level, 1.0f, 0.01f);
    EXPECT_NEAR(rig.values[0].rms, 1.0f, 0.02f);
    EXPECT_EQ(rig.values[0].iec, 1);
    EXPECT_TRUE(rig.analyser->DcFilterOn());

    PeakmeterAnalyzerParas plain;
    plain.m_b3dB_IEC = false;
    PeakRig without(plain);
    without.Feed(Sine(8, 1.0));
    EXPECT_NEAR(without.values[1].rms, 0.7071f, 0.015f);
    EXPECT_EQ(without.values[1].iec, 0);
}

TEST(VisuAnalPeak, ClipsCountWholeRunsLongerThanTheSetting)
{
    PeakmeterAnalyzerParas p;
    p.m_fDcCutOffFreq = 0.0f; // the samples as they are
    PeakRig rig(p);
    std::vector<float> v(4800, 0.0f);
    v[100] = 1.0f;                // a single full-scale sample: no clip
    v[200] = v[201] = 1.0f;       // two in a row: 2
    v[300] = v[301] = v[302] = -1.0f; // three: 3
    rig.Feed(v);
    rig.Feed(std::vector<float>(10, 0.0f)); // the engine holds the newest frame back
    EXPECT_EQ(rig.values[0].clipped, 5);
    // A reset without bit 0 keeps the clip count and the maximum since the last full reset.
    rig.analyser->Prepare(0);
    rig.Refresh();
    EXPECT_EQ(rig.values[0].clipped, 5);
    EXPECT_NEAR(rig.values[0].maxSinceReset, 1.0f, 1e-6f);
    rig.analyser->Prepare(1);
    rig.Refresh();
    EXPECT_EQ(rig.values[0].clipped, 0);
}

TEST(VisuAnalPeak, ReleaseHoldAndDecay)
{
    PeakmeterAnalyzerParas p;
    p.m_fDcCutOffFreq = 0.0f;
    g_peakClock = 10000;
    PeakRig rig(p);
    rig.settings.OsciPeakHoldDecayTime = 868; // 10 dB in 1 s
    rig.Feed(Sine(0.5, 0.5));
    EXPECT_NEAR(rig.values[0].heldPeak, 0.5f, 0.01f);
    // 1.5 s of silence: the envelope has fallen 20 dB; the held peak stays.
    for (int32_t i = 0; i < 15; ++i)
    {
        g_peakClock += 100;
        rig.Feed(std::vector<float>(4800, 0.0f));
    }
    EXPECT_NEAR(20 * std::log10(rig.analyser->States()[0].envelope / 0.5f), -20.0, 0.3);
    EXPECT_NEAR(rig.values[0].heldPeak, 0.5f, 0.01f);
    // Past the 2.5 s hold time it decays, 10 dB a second.
    g_peakClock += 2000; // 1 s beyond the hold time
    rig.Feed(std::vector<float>(4800, 0.0f));
    EXPECT_NEAR(20 * std::log10(rig.values[0].heldPeak / 0.5f), -10.0, 0.2);

    // Held for ever: it stays until a full reset.
    p.m_fPeakHoldTime = kPeakHoldForever;
    PeakRig forever(p);
    forever.Feed(Sine(0.5, 0.5));
    g_peakClock += 100000;
    forever.Feed(std::vector<float>(4800, 0.0f));
    EXPECT_NEAR(forever.values[0].heldPeak, 0.5f, 0.01f);
}

TEST(VisuAnalPeak, SurroundFiltersNothingAndOversamplersFollowTheRate)
{
    PeakRig surround({}, true);
    EXPECT_FALSE(surround.analyser->DcFilterOn());

    PeakmeterAnalyzerParas p;
    p.m_bInterSamplePeak = true;
    PeakRig rig(p);
    EXPECT_EQ(rig.analyser->OversamplerFactor(0), 4);
    rig.analyser->SetSampleRate(192000);
    rig.analyser->Prepare(1);
    EXPECT_EQ(rig.analyser->OversamplerFactor(0), 4); // kept from 192 kHz on
    // A sine at a quarter of the rate with its peaks between the samples reads its true peak.
    std::vector<float> v(4800);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(std::sin(M_PI / 2 * static_cast<double>(i) + M_PI / 4));
    PeakmeterAnalyzerParas tp;
    tp.m_bInterSamplePeak = true;
    tp.m_fDcCutOffFreq = 0.0f;
    PeakRig truePeak(tp);
    truePeak.Feed(v);
    EXPECT_NEAR(truePeak.values[0].level, 1.0f, 0.05f); // the samples alone peak at 0.707

    EXPECT_FLOAT_EQ(VisuTimeCoefficient(48000, 0, 9), 1.0f);
}
} // namespace
} // namespace halmora
