#include "metering/GatedLoudness.h"
#include "metering/LoudnessTypes.h"

#include <gtest/gtest.h>

namespace halmora
{
namespace
{
TEST(GatedLoudness, GatesAndPercentiles)
{
    std::vector<double> none;
    EXPECT_EQ(GatedMeanPower(none, -70, -10), 0.0);
    EXPECT_EQ(LoudnessRangeRatio(none, -70, -20, 0.95, 0.10), 0.0);

    std::vector<double> one = {0.01};
    EXPECT_DOUBLE_EQ(GatedMeanPower(one, -70, -10), 0.01);
    EXPECT_DOUBLE_EQ(LoudnessRangeRatio(one, -70, -20, 0.95, 0.10), 1.0);

    // The absolute gate compares without the 0.691 offset: 1e-7 passes -70, 9e-8 does not.
    std::vector<double> edge = {1e-7};
    EXPECT_DOUBLE_EQ(GatedMeanPower(edge, -70, -10), 1e-7);
    std::vector<double> below = {9e-8};
    EXPECT_EQ(GatedMeanPower(below, -70, -10), 0.0);

    std::vector<double> equal(10, 0.003);
    EXPECT_DOUBLE_EQ(LoudnessRangeRatio(equal, -70, -20, 0.95, 0.10), 1.0);

    // Negative powers count as silence and fall under the absolute gate.
    std::vector<double> negative = {-1.0, -0.5, 0.01};
    EXPECT_DOUBLE_EQ(LoudnessRangeRatio(negative, -70, -20, 0.95, 0.10), 1.0);

    // The relative gate leaves out what lies more than 10 LU below the gated mean.
    std::vector<double> quiet = {1e-1, 1e-1, 1e-4};
    EXPECT_DOUBLE_EQ(GatedMeanPower(quiet, -70, -10), 1e-1);
}

TEST(GatedLoudness, RangeOfTwoLevelsIsTheirDistance)
{
    // Half the blocks 10 dB below the other half: the 10th and 95th percentiles fall on either.
    std::vector<double> powers;
    for (int i = 0; i < 50; ++i)
    {
        powers.push_back(1e-3);
        powers.push_back(1e-2);
    }
    EXPECT_NEAR(AmplitudeToDb(LoudnessRangeRatio(powers, -70, -20, 0.95, 0.10)), 10.0, 1e-9);
}
} // namespace
} // namespace halmora
