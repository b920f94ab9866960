#include "TestEffects.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct ThreeParameters : CAudioEffect
{
    ThreeParameters() : CAudioEffect(0, 0)
    {
        for (int32_t id = 0; id < 3; ++id)
            AddCheckedParameter(id, "p", -1.0f, 1.0f, 0.0f, 0);
    }
    using CAudioEffect::AddCheckedParameter;
    int32_t changedWith = 0;
    int32_t ParameterChanged(int32_t id) override
    {
        changedWith = id;
        return 1;
    }
};
} // namespace

TEST(EffectParameters, CheckedAddAndRemove)
{
    ThreeParameters e;
    EXPECT_EQ(e.AddCheckedParameter(16400, "host", 0, 1, 0, 0), AE_ERR_RESERVED_ID);
    EXPECT_EQ(e.AddCheckedParameter(7, "bad", 0, 1, 2, 0), AE_ERR_RANGE);
    EXPECT_EQ(e.AddCheckedParameter(50, "a", 0, 1, 0, 0x20), 0);
    EXPECT_EQ(e.AddCheckedParameter(50, "b", 0, 1, 0, 0), AE_ERR_RESERVED_ID);
    EXPECT_EQ(e.RemoveParameter(16385), AE_ERR_RESERVED_ID);
    EXPECT_EQ(e.RemoveParameter(1), AE_ERR_FAILED); // not removable
    EXPECT_EQ(e.RemoveParameter(50), 0);
    EXPECT_EQ(e.GetParameterId(9), -1);
    EXPECT_STREQ(e.GetParameterName(9), "");
}

TEST(EffectPresets, MarkersMatchingAndApplying)
{
    ThreeParameters e;
    const float reset[] = {0.0f, 0.0f, 0.0f};
    const float loud[] = {1.0f, 0.5f, -0.5f};
    const std::string longName(70, 'x');
    EXPECT_EQ(e.AddPresetForAll(nullptr, reset, 3, 0), AE_ERR_NO_PRESET_NAME);
    EXPECT_EQ(e.AddPresetForAll("x", nullptr, 3, 0), AE_ERR_NO_PRESET_VALUES);
    ASSERT_EQ(e.AddPresetForAll("Reset", reset, 3, 0), 0);
    ASSERT_EQ(e.AddPresetForAll("--++Loud", loud, 3, 0), 0);
    ASSERT_EQ(e.AddPresetForAll(longName.c_str(), loud, 3, 0), 0);
    EXPECT_STREQ(e.GetPresetName(1, 0), "Loud");
    EXPECT_TRUE(e.GetPreset(1, 0)->dashFlag && e.GetPreset(1, 0)->plusFlag);
    EXPECT_EQ(std::string(e.GetPresetName(2, 0)), std::string(61, 'x') + "...");
    EXPECT_EQ(e.GetPreset(-2, 0), e.GetPreset(1, 0)); // the flagged preset

    EXPECT_EQ(e.FindMatchingPresetIndex(0), 0);
    EXPECT_EQ(e.ApplyPreset(-2, 0), 0);
    EXPECT_EQ(e.changedWith, 255);
    EXPECT_FLOAT_EQ(e.GetParameterValueById(2), -0.5f);
    EXPECT_TRUE(e.TestStateFlag(EFFECT_DEFAULT)); // preset 1 of list 0
    EXPECT_EQ(e.FindMatchingPresetIndex(0), 1);
    e.SetParameterValueById(1, 0.5000001f);
    EXPECT_EQ(e.FindMatchingPresetIndex(0), 1); // within the tolerance
    e.SetParameterValueById(1, 0.4f);
    EXPECT_EQ(e.FindMatchingPresetIndex(0), -1);
    const int32_t only[] = {0, 2};
    EXPECT_EQ(e.FindPresetByValues(only, 2, 0), 1);
    e.ApplyPreset(0, 0);
    EXPECT_TRUE(e.TestStateFlag(EFFECT_WAS_RESETED));
    EXPECT_FALSE(e.TestStateFlag(EFFECT_MODIFIED));
    EXPECT_FLOAT_EQ(e.SetPresetTolerance(2.0f), 0.000001f);
}

TEST(EffectStateBlob, RoundTripsParametersAndMode)
{
    ThreeParameters a;
    a.SetParameterValueById(0, 1.0f);
    a.SetParameterValueById(1, -1.0f);
    a.SetParameterValueById(2, 0.5f);
    a.SetModeBits(AE_MODE_BYPASS);
    int32_t n = 0;
    const int32_t* blob = a.GetStateBlob(&n);
    ASSERT_EQ(n, 11);
    EXPECT_EQ(static_cast<uint32_t>(blob[6]), 0x80000000u); // the maximum
    EXPECT_EQ(blob[8], 0);
    ThreeParameters b;
    EXPECT_EQ(b.SetStateBlob(blob, n), 0);
    EXPECT_TRUE(b.IsBypassed());
    for (int32_t id = 0; id < 3; ++id)
        EXPECT_FLOAT_EQ(b.GetParameterValueById(id), a.GetParameterValueById(id));
    EXPECT_EQ(b.SetStateBlob(nullptr, 5), AE_ERR_NULL);
    const int32_t shortBlob[] = {4, 3, 0, 0};
    EXPECT_EQ(b.SetStateBlob(shortBlob, 4), AE_ERR_FAILED);
}
