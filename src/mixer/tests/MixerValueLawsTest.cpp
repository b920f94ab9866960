#include "mixer/model/MixerValueLaws.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halmora::mixer;

namespace
{
class MixerValueLaws : public ::testing::Test
{
protected:
    void TearDown() override { ResetMixerSkinRanges(); }
};

TEST_F(MixerValueLaws, InterpolateStopsAtTheTableEnd)
{
    const float xs[8] = {0.0f, 10.0f, 20.0f, -1.0f, 0.0f};
    const float ys[8] = {5.0f, 15.0f, 35.0f, -1.0f, 0.0f};
    EXPECT_FLOAT_EQ(Interpolate(-3.0f, xs, ys), 5.0f);
    EXPECT_FLOAT_EQ(Interpolate(15.0f, xs, ys), 25.0f);
    EXPECT_FLOAT_EQ(Interpolate(50.0f, xs, ys), 35.0f) << "beyond the last point the last value holds";
    EXPECT_FLOAT_EQ(Interpolate(7.0f, nullptr, ys), 7.0f);
}

// The default skin and the others, as (view kind, position, dB) both ways.
TEST_F(MixerValueLaws, FaderLawByBreakpoints)
{
    SetMixerSkinRange(1, 12.0f, -70.0f);
    SetMixerSkinRange(2, 6.0f, -90.0f);
    SetMixerSkinRange(-3, 12.0f, -70.0f);
    struct Case
    {
        int32_t kind;
        float position, db;
    } const cases[] = {
        {0, 90.0f / 110.0f, 0.0f}, {0, 1.0f, 6.0f},   {0, 0.0f, -100.0f}, {0, 0.5f / 110.0f, -70.0f},
        {0, 62.0f / 110.0f, -8.0f}, {1, 1.0f, 12.0f}, {1, 100.0f / 124.0f, 0.0f}, {2, 0.5f / 110.0f, -90.0f},
        {2, 5.0f / 110.0f, -70.0f}, {-3, 1.0f, 6.0f}, {-2, 1.0f, 6.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " position " << c.position);
        EXPECT_NEAR(FaderPosToDb(c.position, c.kind), c.db, 1e-4);
        EXPECT_NEAR(FaderDbToPos(c.db, c.kind), c.position, 1e-6);
    }
    EXPECT_NEAR(FaderPosToDb(1.0f, 0), 6.0f, 1e-6) << "never above the skin's top";
    EXPECT_FLOAT_EQ(FaderDbToPos(30.0f, 0), 1.0f);
}

TEST_F(MixerValueLaws, VolumeWordsAndGains)
{
    EXPECT_NEAR(VolumeWordToFaderPos(32767.0f, 0), 90.0f / 110.0f, 1e-6);
    EXPECT_FLOAT_EQ(VolumeWordToFaderPos(-32768.0f, 0), 0.0f);
    EXPECT_NEAR(FaderDbToVolumeWord(-0.05), 32390.8, 0.05);
    EXPECT_FLOAT_EQ(FaderDbToVolumeWord(-100.0), -32768.0f);
    EXPECT_FLOAT_EQ(DbToVolumeWord(-0.05), 32390.0f) << "the handlers' word is truncated";
    EXPECT_FLOAT_EQ(DbToVolumeWord(0.0), 32767.0f);
    EXPECT_FLOAT_EQ(DbToVolumeWord(-100.0), -32768.0f);
    EXPECT_FLOAT_EQ(DbToVolumeWord(-200.0), -32768.0f);
    EXPECT_NEAR(VolumeWordToDb(32767.0f), 0.0, 1e-9);
    EXPECT_EQ(VolumeWordToDb(-32768.0f), -96.0);
    EXPECT_NEAR(FaderPosToVolumeWord(90.0f / 110.0f, 0), 32767.0f, 0.05);
    EXPECT_FLOAT_EQ(GainWordToGainFaderPos(32767.0f), 0.5f);
    EXPECT_NEAR(GainWordToGainFaderPos(-32768.0f), -3.25f, 1e-6);
    EXPECT_NEAR(GainWordToGainFaderPos(DbToVolumeWord(12.0)), 1.0f, 1e-5);
}

TEST_F(MixerValueLaws, PanSoloLimiterAndStereoKnobs)
{
    EXPECT_EQ(PanPosToDisplay(0.5f, false), 0.0f);
    EXPECT_EQ(PanPosToDisplay(0.0f, false), -91.0f);
    EXPECT_EQ(PanPosToDisplay(1.0f, false), 91.0f);
    EXPECT_EQ(PanPosToDisplay(0.0f, true), -90.0f);
    EXPECT_NEAR(PanPosToDisplay(0.25f, false), -6.0206f, 1e-3);
    EXPECT_NEAR(PanPosToDisplay(0.75f, false), 6.0206f, 1e-3);
    for (float p : {0.1f, 0.25f, 0.5f, 0.8f, 0.95f})
    {
        EXPECT_NEAR(PanDisplayToPos(PanPosToDisplay(p, false), false), p, 1e-5) << p;
        EXPECT_NEAR(PanDisplayToPos(PanPosToDisplay(p, true), true), p, 1e-5) << p;
    }
    EXPECT_EQ(PanDisplayToPos(-91.0f, false), 0.0f);
    EXPECT_EQ(PanDisplayToPos(95.0f, true), 1.0f);
    EXPECT_FLOAT_EQ(SoloMonitorPosToDb(1.0f), 24.0f);
    EXPECT_FLOAT_EQ(SoloMonitorDbToPos(-24.0f), 0.0f);
    EXPECT_FLOAT_EQ(SoloMonitorGainToPos(0.0005f), SoloMonitorDbToPos(-90.0f));
    EXPECT_FLOAT_EQ(LimiterPosToDisplay(1.0f), 11.0f);
    EXPECT_FLOAT_EQ(LimiterDisplayToPos(6.0f), 0.5f);
    EXPECT_FLOAT_EQ(StereoPosToDisplay(0.5f), 100.0f);
    EXPECT_FLOAT_EQ(StereoDisplayToPos(50.0f), 0.25f);
}

TEST_F(MixerValueLaws, TypedVolumeText)
{
    struct Case
    {
        const char* text;
        VolumeTextResult::Kind kind;
        float position, word;
    } const cases[] = {
        {"3", VolumeTextResult::MoveFader, FaderDbToPos(3.0f, 0), 0.0f},
        {"20", VolumeTextResult::StoreWord, 1.0f, 622582.0f},
        {"6", VolumeTextResult::StoreWord, 1.0f, -static_cast<int32_t>(std::pow(10.0, 0.3) * -65535.0) - 32768.0f},
        {"50", VolumeTextResult::MoveFader, 1.0f, 0.0f},
        {"no number", VolumeTextResult::MoveFader, 90.0f / 110.0f, 0.0f},
        {"-200", VolumeTextResult::MoveFader, 0.0f, 0.0f},
        // Numbers "%lf" reads that are no level are taken as a text without a number; huge ones
        // as the ends of the travel.
        {"nan", VolumeTextResult::MoveFader, 90.0f / 110.0f, 0.0f},
        {"-NaN", VolumeTextResult::MoveFader, 90.0f / 110.0f, 0.0f},
        {"inf", VolumeTextResult::MoveFader, 90.0f / 110.0f, 0.0f},
        {"-infinity", VolumeTextResult::MoveFader, 90.0f / 110.0f, 0.0f},
        {"1e300", VolumeTextResult::MoveFader, 1.0f, 0.0f},
        {"-1e300", VolumeTextResult::MoveFader, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const VolumeTextResult r = ParseVolumeFaderText(c.text, 0);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_NEAR(r.position, c.position, 1e-6);
        if (c.kind == VolumeTextResult::StoreWord)
            EXPECT_EQ(r.word, c.word);
    }
    const SoloTextResult low = ParseSoloMonitorText("-30");
    EXPECT_EQ(low.kind, SoloTextResult::StoreGain);
    EXPECT_EQ(low.position, 0.0f);
    EXPECT_NEAR(low.gain, std::pow(10.0, -1.5), 1e-7);
    EXPECT_EQ(ParseSoloMonitorText("12").kind, SoloTextResult::MoveKnob);
    EXPECT_EQ(ParseSoloMonitorText("95").kind, SoloTextResult::Ignore);
    struct SoloCase
    {
        const char* text;
        SoloTextResult::Kind kind;
        float position, gain;
    } const soloCases[] = {
        {"nan", SoloTextResult::MoveKnob, 0.5f, 1.0f},
        {"inf", SoloTextResult::MoveKnob, 0.5f, 1.0f},
        {"-inf", SoloTextResult::MoveKnob, 0.5f, 1.0f},
        {"1e300", SoloTextResult::Ignore, 0.0f, 1.0f},
        {"-1e300", SoloTextResult::StoreGain, 0.0f, 0.0f},
    };
    for (const SoloCase& c : soloCases)
    {
        SCOPED_TRACE(c.text);
        const SoloTextResult r = ParseSoloMonitorText(c.text);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.gain, c.gain);
    }
}

// The main mixer's unity: the automation follow and the mixer's reset read it there.
TEST_F(MixerValueLaws, MainMixerViewUnity)
{
    EXPECT_NEAR(FaderDbToPos(0.0f, kMainMixerView), 90.0 / 110.0, 1e-6);
    EXPECT_NEAR(VolumeWordToFaderPos(32767.0f, kMainMixerView), 90.0 / 110.0, 1e-6);
    EXPECT_NEAR(FaderPosToVolumeWord(90.0f / 110.0f, kMainMixerView), 32767.0, 0.05);
}
} // namespace
