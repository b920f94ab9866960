#include "metering/LoudnessSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halmora
{
namespace
{
LoudnessSettings Changed()
{
    LoudnessSettings s;
    s.meter.analyzer.names = {"Momentary", "ATSC A/85", "x"};
    s.meter.analyzer.bLRAMeasure = false;
    s.meter.analyzer.bIMeasure = false;
    s.meter.analyzer.bMMeasure = false;
    s.meter.analyzer.bSMeasure = false;
    s.meter.analyzer.bTruePeakMeasure = false;
    s.meter.analyzer.comparedFlag = true;
    s.meter.analyzer.historyMode = 3;
    s.meter.analyzer.integrationTimeMode = 1;
    s.meter.analyzer.fRelativeGateThres = -8.25f;
    s.meter.analyzer.fAbsoluteGateThres = -60.125f;
    s.meter.analyzer.fRelativeGateThresLra = -19.5f;
    s.meter.analyzer.fAbsoluteGateThresLra = -69.0f;
    s.meter.analyzer.fLowerPercentileLra = 11.0f;
    s.meter.analyzer.fUpperPercentileLra = 94.0f;
    s.meter.analyzer.fIntegrationTime = 401.0f;
    s.meter.analyzer.fShortIntegrationTime = 2999.0f;
    s.meter.analyzer.fHeadRoom = 1.1f;
    s.meter.analyzer.fClipThresHoldindB = -2.3f;
    s.meter.analyzer.luRef = -24.1f;
    s.meter.analyzer.isAbsolutScale = true;
    s.meter.integratedUpper = 0.7f;
    s.meter.integratedLower = -0.6f;
    s.meter.momentaryUpper = 7.5f;
    s.meter.momentaryLower = -1.5f;
    s.meter.shortTermUpper = 2.5f;
    s.meter.shortTermLower = -2.5f;
    s.meter.standard = "ATSC A/85 <&>";
    s.normalization.shortProgramDurationInSeconds = 12.5;
    s.normalization.lnpFlags = 0x1C0F;
    s.normalization.truePeakAction = 3;
    s.normalization.ofxCalculation = 2;
    s.normalization.lraTargetValue = 11.3;
    s.normalization.lraAction = 2;
    s.compressor.processingMode = 0;
    s.compressor.maximumGain = 9.75;
    s.compressor.limiterMaxMomentary = 4.5;
    s.compressor.releaseTimeInMilliseconds = -1.0;
    s.compressor.releaseAdaption = true;
    s.points = {{-5, 0.25f}, {0, 1.5f}, {123456789012LL, -3.0f}};
    s.meterPresetName = "Broadcast";
    return s;
}

TEST(LoudnessSettings, DefaultsAndStandards)
{
    const LoudnessSettings d;
    EXPECT_EQ(d.meter.analyzer.luRef, -23.0f);
    EXPECT_EQ(d.meter.analyzer.fClipThresHoldindB, -1.0f);
    EXPECT_EQ(d.meter.integratedLower, -1.0f);
    EXPECT_EQ(d.meter.integratedUpper, 1.0f);
    EXPECT_EQ(d.normalization.truePeakAction, 2);
    EXPECT_EQ(d.normalization.lnpFlags, 2);
    EXPECT_EQ(d.meter.analyzer.names[1], "EBU R128");

    EXPECT_TRUE(IsItuLoudnessPreset("my itu-r preset"));
    EXPECT_FALSE(IsItuLoudnessPreset("EBU R128"));
    struct Case
    {
        const char* name;
        float target, ceiling;
        int32_t mode;
    };
    for (const Case& c : {Case{"ebu r128 s1", -23, -1, 0}, Case{"ATSC A/85", -24, -2, 1}, Case{"ITU-R BS.1770", -24, -2, 1},
                          Case{"ARIB TR-B32", -23, -1, 0}, Case{"Cinema", -30, -5, 1}})
    {
        LoudnessMeterSettings m;
        m.analyzer.luRef = -30;
        m.analyzer.fClipThresHoldindB = -5;
        m.analyzer.integrationTimeMode = 1;
        m.momentaryUpper = 2;
        ApplyLoudnessStandard(c.name, &m);
        EXPECT_EQ(m.analyzer.luRef, c.target) << c.name;
        EXPECT_EQ(m.analyzer.fClipThresHoldindB, c.ceiling) << c.name;
        EXPECT_EQ(m.analyzer.integrationTimeMode, c.mode) << c.name;
        EXPECT_EQ(m.momentaryUpper, std::string(c.name) == "Cinema" ? 2.0f : 8.0f) << c.name;
    }
    LoudnessSettings s;
    s.normalization.lnpFlags = 0x82;
    ClearKeepObjectGain(&s);
    EXPECT_EQ(s.normalization.lnpFlags, 2);
    ClearKeepObjectGain(nullptr);
}

TEST(LoudnessSettings, XmlRoundTripKeepsEveryField)
{
    const LoudnessSettings s = Changed();
    const std::string xml = WriteLoudnessSettingsXml(s, true);
    LoudnessSettings back;
    ASSERT_TRUE(ReadLoudnessSettingsXml(xml, &back));
    EXPECT_TRUE(back == s) << xml;
    EXPECT_NE(xml.find("releaseAdaption=\"1\""), std::string::npos);
    EXPECT_NE(xml.find("encoding=\"UTF-8\""), std::string::npos);

    // The meter part alone: the normalisation parts stay as they were.
    LoudnessSettings meterOnly;
    ASSERT_TRUE(ReadLoudnessSettingsXml(WriteLoudnessSettingsXml(s, false), &meterOnly));
    EXPECT_TRUE(meterOnly.meter == s.meter);
    EXPECT_TRUE(meterOnly.normalization == LoudnessNormalizationParas{});
    EXPECT_TRUE(meterOnly.points.empty());

    LoudnessSettings untouched;
    EXPECT_FALSE(ReadLoudnessSettingsXml("<Other/>", &untouched));
    EXPECT_FALSE(ReadLoudnessSettingsXml("<Loudness", &untouched));
    EXPECT_TRUE(untouched == LoudnessSettings{});
}

TEST(LoudnessSettings, PresetsLoadTheCurrentNameAndTheNamedMeterPreset)
{
    std::filesystem::remove_all(LoudnessPresetFolder());
    SetCurrentLoudnessPresetName("Broadcast");
    // No files: the defaults.
    LoudnessSettings loaded;
    LoadLoudnessSettings(&loaded);
    EXPECT_TRUE(loaded == LoudnessSettings{});
    EXPECT_EQ(GetLoudnessPresetName(), "EBU R128");

    // The meter preset "Broadcast" and a normalisation preset that names "Other", whose
    // analyser parameters give way to those stored with the normalisation.
    LoudnessSettings meter;
    meter.meter.analyzer.luRef = -16.0f;
    meter.meter.standard = "Streaming";
    ASSERT_TRUE(SaveLoudnessMeterPreset(meter));
    EXPECT_EQ(GetLoudnessTarget(), -16.0);

    SetCurrentLoudnessPresetName("Other");
    LoudnessSettings other;
    other.meter.analyzer.luRef = -31.0f;
    other.meter.momentaryUpper = 5.0f;
    other.meter.standard = "ITU-R BS.1770";
    ASSERT_TRUE(SaveLoudnessMeterPreset(other));
    SetCurrentLoudnessPresetName("Broadcast");
    LoudnessSettings normalization = Changed();
    normalization.meterPresetName = "Other";
    normalization.meter.analyzer.luRef = -20.0f;
    ASSERT_TRUE(SaveLoudnessNormalizationPreset(normalization));
    LoadLoudnessSettings(&loaded);
    EXPECT_EQ(loaded.meter.analyzer.luRef, -20.0f);
    EXPECT_TRUE(loaded.normalization == normalization.normalization);
    EXPECT_EQ(loaded.points, normalization.points);
    EXPECT_EQ(GetCurrentLoudnessAnalyserParams().luRef, -16.0f); // the meter preset itself

    // A name that would leave the folder is not used.
    SetCurrentLoudnessPresetName("../escape");
    EXPECT_FALSE(SaveLoudnessMeterPreset(meter));
    EXPECT_FALSE(std::filesystem::exists(LoudnessPresetFolder() + "../escape.xml"));
    SetCurrentLoudnessPresetName("EBU R128");
    std::filesystem::remove_all(LoudnessPresetFolder());
}
// Texts the XML layer cannot give back as written (a NUL from "&#0;", control bytes, broken or
// surrogate UTF-8) are neither written nor read: the field keeps its value, and what is read
// writes and reads back unchanged. Printable UTF-8 goes through as it is.
TEST(LoudnessSettings, TextsThatCannotRoundTripAreNotStored)
{
    const std::string kept = LoudnessSettings{}.meter.standard;
    const std::string texts[] = {"EBU&#0;R128", "EBU &#x13;", "EBU \xED\xE5\x13!", "EBU &#xD800;", "EBU \xC0\xAF",
                                 "EBU \xF4\x90\x80\x80"};
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        const std::string xml = "<Loudness strProtectedNorm=\"" + text + "\" loudnessOsciPresetName=\"" + text +
                                "\"><LoudnessAnalyzerParas name0=\"" + text + "\"/></Loudness>";
        LoudnessSettings s;
        s.meterPresetName = "Before";
        ASSERT_TRUE(ReadLoudnessSettingsXml(xml, &s));
        EXPECT_EQ(s.meter.standard, kept);
        EXPECT_EQ(s.meterPresetName, "Before");
        EXPECT_EQ(s.meter.analyzer.names[0], LoudnessSettings{}.meter.analyzer.names[0]);
        const std::string written = WriteLoudnessSettingsXml(s, true);
        LoudnessSettings back;
        ASSERT_TRUE(ReadLoudnessSettingsXml(written, &back));
        EXPECT_EQ(WriteLoudnessSettingsXml(back, true), written);
    }

    // A value holding a NUL is left out rather than cut at it.
    LoudnessSettings nul;
    nul.meter.standard = std::string("ITU\0X", 5);
    nul.meterPresetName = std::string("A\0B", 3);
    const std::string written = WriteLoudnessSettingsXml(nul, true);
    EXPECT_EQ(written.find("strProtectedNorm"), std::string::npos);
    EXPECT_EQ(written.find("loudnessOsciPresetName"), std::string::npos);

    LoudnessSettings wide = Changed();
    wide.meter.standard = "\xC3\x84 \xE6\x97\xA5 \xF0\x9D\x84\x9E";
    wide.meter.analyzer.names[2] = "Gr\xC3\xB6\xC3\x9F" "e";
    LoudnessSettings back;
    ASSERT_TRUE(ReadLoudnessSettingsXml(WriteLoudnessSettingsXml(wide, true), &back));
    EXPECT_TRUE(back == wide);
}
} // namespace
} // namespace halmora
