#include "playback/UnitFades.h"

#include <gtest/gtest.h>

#include <vector>

using namespace halmora;

TEST(UnitFades, DeviceFadesTouchAtMost1024FramesInEveryFormat)
{
    constexpr int32_t kFrames = 1500;
    {
        std::vector<float> v(2 * kFrames, 1.0f);
        uint32_t flags = UNIT_FADE_IN_NEXT;
        FadeDeviceBuffer(&flags, kDeviceFloat, v.data(), kFrames);
        EXPECT_EQ(v[0], 0.0f);
        const double top = 16383.0 / 16384.0 * 65535.0 / 65536.0;
        EXPECT_NEAR(v[2 * 512 + 1], top / 2.0, 1e-7);
        EXPECT_NEAR(v[2 * 1023], top * 1023.0 / 1024.0, 1e-6);
        EXPECT_LT(v[2 * 1000], v[2 * 1001]);
        EXPECT_EQ(v[2 * 1024], 1.0f);
        EXPECT_EQ(flags, 0u);
    }
    {
        std::vector<int16_t> v(2 * kFrames, 20000);
        uint32_t flags = UNIT_STOP_REQUESTED;
        FadeDeviceBuffer(&flags, kDeviceInt16, v.data(), kFrames);
        EXPECT_EQ(v[2 * (kFrames - 1024) - 1], 20000);
        EXPECT_EQ(v[2 * (kFrames - 1024)], 19998); // 16383/16384 at scale 65535
        EXPECT_EQ(v[2 * kFrames - 1], 19) << "one step of 1024 above silence";
        EXPECT_EQ(flags, UNIT_FADE_IN_NEXT); // the next buffer fades in
    }
    {
        // Packed 24-bit: -1000 in every sample, fading in over a short buffer of 3 frames.
        std::vector<uint8_t> v;
        for (int32_t i = 0; i < 6; ++i)
            v.insert(v.end(), {0x18, 0xFC, 0xFF});
        uint32_t flags = UNIT_FADE_IN_NEXT;
        FadeDeviceBuffer(&flags, kDevicePacked24, v.data(), 3);
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[2], 0);
        const int32_t last = static_cast<int32_t>(v[15] << 8 | v[16] << 16 | v[17] << 24) >> 8;
        EXPECT_EQ(last, -666); // two thirds: the ramp reaches its end one frame after
    }
}
