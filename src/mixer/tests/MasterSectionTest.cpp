#include "mixer/MasterSection.h"
#include "mixer/model/MixerValueLaws.h"

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "platform/base/ServiceTable.h"
#include "playback/MixerChannel.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace halmora::mixer;

namespace
{
TEST(MasterSection, NormalizeFromHeldPeaks)
{
    ProjektInfo p{};
    p.pi_Kind = PI_KIND_ZEZ;
    MixerChannel master{};
    halmora::InitMixerChannel(&master);
    p.pi_MasterChannel = &master;
    master.mc_Flags |= kMasterFadersLinked;
    double left = -6.0, right = -3.0;
    ASSERT_TRUE(NormalizeMaster(&p, &left, &right));
    EXPECT_EQ(left, -3.0) << "linked faders take the larger peak";
    const double g = std::pow(10.0, 3.0 / 20.0) * 0.99;
    EXPECT_NEAR(master.mc_Volume, 65535.0 * g - 32768.0 + 0.1, 0.01);
    EXPECT_NEAR(master.mc_Volume2, master.mc_Volume, 0.01) << "the missing right word follows the left";

    master.mc_Flags &= ~kMasterFadersLinked;
    master.mc_Volume = master.mc_Volume2 = 32767.0f;
    left = -6.0;
    right = -3.0;
    ASSERT_TRUE(NormalizeMaster(&p, &left, &right));
    EXPECT_NEAR(VolumeWordToDb(master.mc_Volume), 6.0 + 20.0 * std::log10(0.99), 1e-3);
    EXPECT_NEAR(VolumeWordToDb(master.mc_Volume2), 3.0 + 20.0 * std::log10(0.99), 1e-3);
}

TEST(MasterSection, VolumeOffsetSplitAndVcaIndex)
{
    MixerChannel c{};
    halmora::InitMixerChannel(&c);
    SampleInfo t{};
    t.si_MixerChannel = &c;
    EXPECT_EQ(GetTrackVolumeOffsetDb(&t), 0.0);
    c.mc_Volume2 = DbToVolumeWord(-6.0);
    EXPECT_NEAR(GetTrackVolumeOffsetDb(&t), -6.0, 1e-3);
    float l = 0, r = 0;
    SplitTrackVolume(&t, DbToVolumeWord(-2.0), &l, &r);
    EXPECT_NEAR(VolumeWordToDb(l), -2.0, 1e-3);
    EXPECT_NEAR(VolumeWordToDb(r), -8.0, 1e-3);
    c.mc_Volume2 = 32767.0f;
    c.mc_Volume = DbToVolumeWord(-4.0);
    SplitTrackVolume(&t, 32767.0f, &l, &r);
    EXPECT_NEAR(VolumeWordToDb(l), -4.0, 1e-3);
    EXPECT_FLOAT_EQ(r, 32767.0f);
    EXPECT_EQ(GetTrackVcaIndex(&t), -1);
    c.mc_VcaMaster = 3;
    EXPECT_EQ(GetTrackVcaIndex(&t), 2);
    EXPECT_EQ(GetTrackVcaIndex(nullptr), -1);
}
} // namespace
