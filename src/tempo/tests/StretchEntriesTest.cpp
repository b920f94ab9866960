#include "tempo/StretchEntries.h"
#include "tempo/ResampleConverter.h"

#include "EffectTestKit.h"
#include "effects/ObjectEffectSettings.h"
#include "model/effectchains/EffectChainRelease.h"
#include "model/records/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

namespace halmora
{
namespace
{
TEST(StretchEntries, ModeRulesAndSmallQueries)
{
    EXPECT_FALSE(IsStretchModeAllowed(true, false, 6));
    EXPECT_TRUE(IsStretchModeAllowed(false, false, 6));
    EXPECT_FALSE(IsStretchModeAllowed(false, true, 8));
    EXPECT_TRUE(IsStretchModeAllowed(false, true, 9));
    EXPECT_TRUE(IsStretchModeAllowed(true, true, 12));
    const int32_t classes[] = {1, 3, 3, 3, 3, 3, 3, 4, 4, 1};
    for (int32_t mode = 0; mode < 10; ++mode)
        EXPECT_EQ(GetStretchModeClass(mode), classes[mode]) << mode;
    int32_t low = 0, high = 0;
    GetPitchCurveRange(&low, &high);
    EXPECT_EQ(low, -64);
    EXPECT_EQ(high, 64);
    EXPECT_EQ(MapStretchKind(17), 17);
}

TEST(StretchEntries, PitchRatioSnapsToOneJustBelowIt)
{
    SetOfflineProcessingFactor(0.995);
    EXPECT_EQ(OfflinePitchRatio(), 1.0);
    SetOfflineProcessingFactor(0.99);
    EXPECT_EQ(OfflinePitchRatio(), 0.99);
    SetOfflineProcessingFactor(1.0);
}

// The curve kind is parameter 134 of the object's effect 157.
TEST(StretchEntries, TimeFactorCurveFromTheObjectsEffectParameter)
{
    fxtest::EffectRecipe curve;
    curve.name = "stretch curve";
    curve.parameters = {{134, "Kind", 0.0f, 20000.0f, 0.0f, 0}};
    fxtest::RegisterTestEffect(157, curve);
    ProjektInfo project{};
    project.pi_Kind = PI_KIND_ZEZ;
    project.pi_SampleRate = 44100;
    SampleInfo source{};
    source.si_Flags = 0x2;
    PlayListEntry object{};
    object.ple_SI = &source;
    int32_t value = -1;
    EXPECT_TRUE(IsTimeFactorCurve(&object, &value)) << "no effect 157";
    EXPECT_EQ(value, 0);
    IAudioEffect* effect = FindOrCreateObjectChainEffect(&object, 157, true, &project);
    ASSERT_NE(effect, nullptr);
    effect->SetParameterValueById(134, 8300.7f, true);
    EXPECT_TRUE(IsTimeFactorCurve(&object, &value));
    EXPECT_EQ(value, 8300);
    effect->SetParameterValueById(134, 8299.0f, true);
    EXPECT_FALSE(IsTimeFactorCurve(&object, &value));
    EXPECT_EQ(value, 8299);
    EXPECT_FALSE(IsTimeFactorCurve(nullptr, &value));
    FreeObjectChains(&object);
    fxtest::UnregisterTestEffect(157);
}
} // namespace
} // namespace halmora
