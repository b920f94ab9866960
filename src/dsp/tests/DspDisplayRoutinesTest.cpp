// Note names, axis mapping, curve scaling, line clipping, effect-host routines and meters.
#include "dsp/DspHostRoutines.h"
#include "dsp/DspLevelMeters.h"
#include "dsp/DspNotes.h"
#include "model/base/seams/PlaybackServices.h"
#include "model/records/ProjektInfo.h"
#include "model/store/SampleStoreSeams.h"
#include "platform/gdi/Gdi.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace halmora
{
namespace
{
TEST(DspNotes, NotesOfFrequenciesAndBack)
{
    NoteInfo n;
    NoteInfo_FromFrequency(&n, 440.0, 440.0);
    EXPECT_EQ(n.letter, 'A');
    EXPECT_EQ(n.sharp, 0);
    EXPECT_EQ(n.octave, 3);
    EXPECT_EQ(n.semitone, 0);
    EXPECT_NEAR(n.cents, 0.0, 1e-9);
    NoteInfo_FromFrequency(&n, 466.16, 440.0);
    EXPECT_EQ(n.letter, 'A');
    EXPECT_EQ(n.sharp, 1);
    NoteInfo_FromFrequency(&n, 415.3, 440.0);
    EXPECT_EQ(n.note, 11);
    EXPECT_EQ(n.octave, 2);
    NoteInfo_FromNote(&n, 2, 11, 440.0);
    EXPECT_EQ(n.octave, 2);
    EXPECT_EQ(n.note, 11);
    EXPECT_EQ(n.semitone, -1);
    NoteInfo_FromFrequency(&n, 0.0, 440.0);
    EXPECT_EQ(n.note, -1);
    EXPECT_EQ(n.letter, 0);

    ::setenv("YQ_LANGUAGE", "de", 1); // German note names: H for B
    NoteInfo_FromNote(&n, 3, 2, 440.0);
    EXPECT_EQ(n.letter, 'H');
    ::unsetenv("YQ_LANGUAGE");
}

TEST(DspNotes, NoteNamesIncludingFarBelowTheReference)
{
    char text[32];
    int32_t cents = 99;
    DspFormatNoteName(text, sizeof text, 440.0, 440.0, kNoteNameWithCents, &cents);
    EXPECT_STREQ(text, " A3 0");
    EXPECT_EQ(cents, 0);
    DspFormatNoteName(text, sizeof text, 523.25, 440.0, 0, nullptr);
    EXPECT_STREQ(text, " C4");
    // 150 semitones below A3 is D#-9 (twelve and a half octaves down, counted at each C).
    DspFormatNoteName(text, sizeof text, 440.0 * std::pow(2.0, -150.0 / 12.0), 440.0, 0, nullptr);
    EXPECT_STREQ(text, "D#-9");
    DspFormatNoteName(text, sizeof text, -1.0, 440.0, 0, nullptr);
    EXPECT_STREQ(text, "");
}

TEST(DspNotes, AxisMappingLinearLogarithmicAndEmptyRanges)
{
    AxisMapping map;
    AxisMapping_Set(&map, 0.0, 50.0, 100.0, 10.0, 110.0); // middle in the middle: linear
    EXPECT_NEAR(AxisMapping_ToValue(&map, 60.0), 50.0, 1e-9);
    EXPECT_NEAR(AxisMapping_ToPosition(&map, 0.0), 10.0, 1e-9);
    EXPECT_NEAR(AxisMapping_ToPosition(&map, 100.0), 110.0, 1e-9);
    AxisMapping_Set(&map, 20.0, 1000.0, 20000.0, 0.0, 400.0); // logarithmic
    EXPECT_NEAR(AxisMapping_ToPosition(&map, AxisMapping_ToValue(&map, 123.0)), 123.0, 1e-6);
    EXPECT_GT(map.base, 1.0);
    EXPECT_NEAR(AxisMapping_ToPosition(&map, 20.0), 0.0, 1e-9);
    EXPECT_NEAR(AxisMapping_ToPosition(&map, 20000.0), 400.0, 1e-6);
    EXPECT_NEAR(AxisMapping_ToPosition(&map, 5.0), 0.0, 1e-9);
    for (const auto& bad : {std::array<double, 5>{0, 5, 10, 50, 50}, std::array<double, 5>{3, 3, 3, 0, 10},
                            std::array<double, 5>{0, 0, 10, 0, 10}})
    {
        AxisMapping_Set(&map, bad[0], bad[1], bad[2], bad[3], bad[4]);
        EXPECT_TRUE(std::isfinite(AxisMapping_ToValue(&map, bad[3] + 0.5)));
        EXPECT_TRUE(std::isfinite(AxisMapping_ToPosition(&map, bad[1])));
    }
}

TEST(DspNotes, CurveScalingAndItsCentredCase)
{
    EXPECT_DOUBLE_EQ(CurveToParam(0.0, 0.0, 10.0, 0.0, 100.0), 0.0);
    EXPECT_DOUBLE_EQ(ParamToCurve(5.0, 0.0, 10.0, 0.0, 100.0), 50.0);
    EXPECT_DOUBLE_EQ(CurveToParam(1.0, 5.0, 5.0, 0.0, 1.0), 0.0);
    // The single-precision pair is not each other's inverse in the centred case.
    const float curve = ParamToCurveF(0.9f, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(curve, 13107.0f);
    EXPECT_NE(CurveToParamF(curve, 0.0f, 1.0f, 0.0f, 0.0f), 0.9f);
}

TEST(DspNotes, LineClipping)
{
    const RECT r{0, 0, 100, 100};
    POINT a{}, b{};
    EXPECT_EQ(DspClipLine(&r, 10, 10, 90, 50, &a, &b), 1);
    EXPECT_EQ(a.x, 10);
    EXPECT_EQ(b.y, 50);
    EXPECT_EQ(DspClipLine(&r, -50, 50, 150, 50, &a, &b), 1);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(b.x, 100);
    EXPECT_EQ(DspClipLine(&r, 50, 50, 150, 50, &a, &b), 1);
    EXPECT_EQ(b.x, 100);
    EXPECT_EQ(DspClipLine(&r, -10, -10, -5, -20, &a, &b), 0);
}

TEST(DspHostRoutines, RateTags)
{
    for (const char* yes : {"Take#48kHz", "/a/b/Take#192kHz.wav", "x#1kHz"})
        EXPECT_TRUE(HasRateTag(yes)) << yes;
    for (const char* no : {"Take#1920kHz", "Take#48Hz", "", "Take#kHz", "/dir#48kHz/take.wav"})
        EXPECT_FALSE(HasRateTag(no)) << no;
    EXPECT_FALSE(HasRateTag(nullptr));
    char path[64] = "/songs/Song#44kHz.wav";
    EXPECT_TRUE(StripRateTag(path, true));
    EXPECT_STREQ(path, "/songs/Song#44kHz.wav");
    EXPECT_TRUE(StripRateTag(path, false));
    EXPECT_STREQ(path, "/songs/Song.wav");
    char other[64] = "/songs/Song#44kHz_x.wav";
    EXPECT_TRUE(StripRateTag(other, false));
    EXPECT_STREQ(other, "/songs/Song.wav");
    EXPECT_FALSE(StripRateTag(path, false));
}

TEST(DspHostRoutines, ValueRoutinesAndPlayRate)
{
    EXPECT_EQ(ConvertViewFlags(0x3F), 0x3F);
    EXPECT_EQ(ConvertViewFlags(1), 4);
    EXPECT_EQ(ConvertViewFlags(8), 1);
    EXPECT_EQ(ConvertViewFlags(0x40), 0);
    EXPECT_EQ(ValidateCharset(3), 1);
    EXPECT_EQ(ValidateCharset(204), 204);
    EXPECT_EQ(ValidateSubKind(11), 11);
    EXPECT_EQ(ValidateSubKind(12), 0);
    EXPECT_EQ(GetPlayProjektSampleRate(), 44100);
    static ProjektInfo playing{};
    playing.pi_SampleRate = 96000;
    {
        seams::PlaybackServices playback{};
        playback.playProjekt = [](uint32_t) { return &playing; };
        const seams::ScopedInstall<seams::PlaybackServices> installed(playback);
        EXPECT_EQ(GetPlayProjektSampleRate(), 96000);
    }
    SetProjektRangeLeft(&playing, 0, 5);
    SetProjektRangeRight(&playing, 0, 9);
    EXPECT_EQ(playing.pi_RangeInfo.ri_Left, 5);
    EXPECT_EQ(playing.pi_RangeInfo.ri_Right, 9);
}

TEST(DspHostRoutines, LineBreakForTheNextSettingsEntry)
{
    const std::string path = ::testing::TempDir() + "/dsp_linebreak_" + std::to_string(getpid()) + ".ini";
    std::remove(path.c_str());
    EXPECT_TRUE(AppendLineBreak(path.c_str()));
    EXPECT_TRUE(AppendLineBreak(path.c_str()));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(buffer, "\r\n\r\n");
    std::remove(path.c_str());
    EXPECT_FALSE(AppendLineBreak(""));
}

class DspMeterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "dsp_tests";
        static char* argv[] = {name, nullptr};
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
        dc_ = CreateCompatibleDC(nullptr);
        HDC screen = CreateCompatibleDC(nullptr);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = 40;
        bi.bmiHeader.biHeight = -140;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        DeleteDC(screen);
        old_ = SelectObject(dc_, bitmap_);
        meter_.x = 30;
        meter_.y = 120;
    }
    void TearDown() override
    {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    // Inner pixel of the meter at `percent` of its height above the bottom.
    COLORREF At(double percent) const
    {
        const int32_t h = 100;
        const int32_t top = meter_.y - h - 1;
        return GetPixel(dc_, meter_.x - 5, top + h + 1 - static_cast<int32_t>(h * percent / 100.0) - 1);
    }
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    DspLevelMeter meter_;
};

TEST_F(DspMeterTest, PeakMeterBarsAndPeakHold)
{
    const float block[4] = {0.1f, -0.5f, 0.25f, 0.0f}; // -6 dB
    float level = 0.0f;
    DspMeterFloatBlock(dc_, &meter_, block, 4, 0, &level);
    EXPECT_NEAR(level, -6.02f, 0.01f);
    EXPECT_EQ(At(30.0), RGB(0, 255, 0));   // inside the green bar (to 62 %)
    EXPECT_EQ(At(80.0), RGB(160, 160, 160));
    EXPECT_NEAR(meter_.peakHold, -6.02f, 0.01f);

    const float silent[4] = {};
    DspMeterFloatBlock(dc_, &meter_, silent, 4, 0, &level);
    EXPECT_TRUE(std::isinf(level));
    EXPECT_NEAR(meter_.peakHold, -6.02f, 0.01f); // the peak mark does not move
    EXPECT_NE(At(30.0), RGB(0, 255, 0));          // no bar

    const float over[2] = {2.0f, 0.0f};
    DspMeterFloatBlock(nullptr, &meter_, over, 2, kDspMeterClipAtZero | kDspMeterStoreOnly, &level);
    EXPECT_EQ(level, 0.0f);
    DspMeterFloatBlock(nullptr, &meter_, over, 2, kDspMeterStoreOnly, nullptr);
    EXPECT_EQ(DspLastMeterLevel(false), 2.0f);
    DspLevelMeter off;
    DspMeterFloatBlock(dc_, &off, over, 2, 0, nullptr); // x 0: off
    EXPECT_EQ(off.peakHold, -200.0f);
}

TEST_F(DspMeterTest, GainReductionStoresAndDraws)
{
    float stored = 0.0f;
    DspDrawGainReductionMeter(nullptr, &meter_, 10.0f, kDspMeterStoreOnly, &stored);
    EXPECT_EQ(stored, 20.0f);
    EXPECT_EQ(meter_.peakHold, 20.0f);
    DspDrawGainReductionMeter(dc_, &meter_, 0.0f, kDspMeterUseStored, &stored); // draws 2 x 10 %
    const int32_t h = 106;
    const int32_t top = meter_.y - h - 1;
    EXPECT_EQ(GetPixel(dc_, meter_.x - 5, top + h + 1 - static_cast<int32_t>(h * 0.60) - 1), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(dc_, meter_.x - 5, top + h + 1 - static_cast<int32_t>(h * 0.90) - 1), RGB(160, 160, 160));
}
} // namespace
} // namespace halmora
