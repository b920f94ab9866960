#include "tempo/StretchEntries.h"
#include "tempo/ResampleConverter.h"

#include "model/seams/EffectsServices.h"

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

TEST(StretchEntries, TimeFactorCurveFromTheObjectsEffectParameter)
{
    static float parameter = 0.0f;
    seams::EffectsServices effects{};
    effects.objectEffectParameter = [](PlayListEntry*, int32_t effect, int32_t index, float* value) {
        if (effect != 157 || index != 134 || parameter < 0.0f)
            return false;
        *value = parameter;
        return true;
    };
    const seams::ScopedInstall<seams::EffectsServices> installed(effects);
    auto* object = reinterpret_cast<PlayListEntry*>(&parameter); // only passed through
    int32_t value = -1;
    parameter = 8300.7f;
    EXPECT_TRUE(IsTimeFactorCurve(object, &value));
    EXPECT_EQ(value, 8300);
    parameter = 8299.0f;
    EXPECT_FALSE(IsTimeFactorCurve(object, &value));
    parameter = -1.0f; // no effect 157
    EXPECT_TRUE(IsTimeFactorCurve(object, &value));
    EXPECT_EQ(value, 0);
}
} // namespace
} // namespace halmora
